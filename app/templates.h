#pragma once
// Dialog templates, the menu and the accelerator table of the program, as data.
// Coordinates are dialog units; the Qt views convert them from the dialog font.
#include <cstdint>
#include <vector>

namespace caloria {

enum class ControlClass { Button, Static, Edit, ComboBox };

// Style bits of a control.
enum ControlStyle : uint32_t {
    StylePushButton = 1u << 0,
    StyleDefaultPushButton = 1u << 1,
    StyleAutoRadioButton = 1u << 2,
    StyleAutoCheckBox = 1u << 3,
    StyleSunkenEdge = 1u << 4,   // label with a sunken edge
    StyleCentered = 1u << 5,     // centred text
    StyleBorder = 1u << 6,       // bordered edit field
    StyleAutoHScroll = 1u << 7,  // edit field scrolls horizontally
    StyleDropDown = 1u << 8,     // combo box: drop-down list with an edit field
    StyleTabStop = 1u << 9,      // takes part in tab navigation
    StyleGroup = 1u << 10,       // first control of a group (radio buttons)
};

constexpr int staticId = -1;  // a static control that no code addresses

// The controls that code addresses, by id. Every id is written here once; the
// templates and the dialogs' logic both name it.
constexpr int idOk = 1;
constexpr int idCancel = 2;  // Escape and the close box

// Controls of "Logging".
constexpr int idCreateOpen = 3002;
constexpr int idAutoLogging = 3006;

// Controls of "Population choice".
constexpr int idFixedSize = 1010;
constexpr int idMixedSizes = 1011;
constexpr int idRandomSizes = 1012;
constexpr int idSavedState = 1013;

// Controls of "Fixed size population" and "Random size population".
constexpr int idBallCount = 1001;
constexpr int idRadiusLarger = 5001;
constexpr int idRadiusDisplay = 5002;
constexpr int idRadiusSmaller = 5003;
constexpr int idPresetList = 9000;  // Fixed only

// Controls of "Mixed size population".
constexpr int idSmallCount = 1002;
constexpr int idMediumCount = 1003;
constexpr int idLargeCount = 1004;
constexpr int idSmallRadius = 1020;
constexpr int idMediumRadius = 1021;
constexpr int idLargeRadius = 1022;
constexpr int idSmallUp = 1027;
constexpr int idSmallDown = 1028;
constexpr int idMediumUp = 1029;
constexpr int idMediumDown = 1030;
constexpr int idLargeUp = 1031;
constexpr int idLargeDown = 1032;

// Controls of "Parameters".
constexpr int idConductionLarger = 5005;
constexpr int idConductionValue = 5006;
constexpr int idConductionSmaller = 5007;
constexpr int idAmbientLarger = 5010;
constexpr int idAmbientValue = 5011;
constexpr int idAmbientSmaller = 5012;
constexpr int idAddedHeatLarger = 5015;
constexpr int idAddedHeatValue = 5016;
constexpr int idAddedHeatSmaller = 5017;
constexpr int idTimeLarger = 5020;
constexpr int idTimeValue = 5021;
constexpr int idTimeSmaller = 5022;


struct ControlTemplate {
    int id;
    ControlClass controlClass;
    const char* text;
    int x, y, width, height;
    uint32_t style;
};

struct DialogTemplate {
    int resourceId;
    const char* caption;
    int x, y, width, height;
    const char* fontName;
    int pointSize;
    int weight;
    std::vector<ControlTemplate> controls;
};

// Template ids.
constexpr int aboutTemplateId = 118;
constexpr int settingsHelpTemplateId = 120;
constexpr int fixedSizeTemplateId = 121;
constexpr int randomSizeTemplateId = 122;
constexpr int mixedSizeTemplateId = 123;
constexpr int parametersTemplateId = 124;
constexpr int populationChoiceTemplateId = 125;
constexpr int loggingTemplateId = 126;

// The template of the given id; null for an unknown id.
const DialogTemplate* findDialogTemplate(int resourceId);

// Every dialog template of the program.
const std::vector<DialogTemplate>& dialogTemplates();

// The control of the given id in dialog; null for an unknown id and for
// staticId, which many controls share.
const ControlTemplate* findControl(const DialogTemplate& dialog, int controlId);

constexpr int mainMenuResourceId = 103;
constexpr int acceleratorTableResourceId = 104;

// Menu 103.
struct MenuItemTemplate {
    const char* text;  // UTF-8; null for a separator
    int command;       // 0 for a separator
    bool grayed;
    bool checked;
};
struct MenuTemplate {
    const char* title;
    std::vector<MenuItemTemplate> items;
};
const std::vector<MenuTemplate>& mainMenuTemplate();

// Accelerator table 104: Alt + key.
struct AcceleratorTemplate {
    char key;  // upper-case letter
    int command;
    bool noInvert;  // the top-level menu is not highlighted when it fires
};
const std::vector<AcceleratorTemplate>& acceleratorTemplate();

// Menu and accelerator commands.
constexpr int commandExit = 4001;
constexpr int commandAbout = 4002;
constexpr int commandRun = 4003;
constexpr int commandPause = 4004;
constexpr int commandSettings = 4007;
constexpr int commandHelp = 4008;
constexpr int commandSave = 4010;
constexpr int commandReport = 4011;  // "Statistics report..."
constexpr int commandStatistics = 4020;  // View > "Statistics": the live statistics window

}  // namespace caloria
