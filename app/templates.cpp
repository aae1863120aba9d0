/*
 * Holds the program's dialogs, menu and accelerator keys as constant tables and looks dialogs and
 * controls up by id. Each table is built on the first call that asks for it and then shared,
 * unchanged, by later callers. For dialogs, buildTemplates lists the controls row by row, the
 * helper dialog() adds the font and position common to them, and findDialogTemplate followed by
 * findControl leads from a resource id to one control. What they return are pointers into the
 * tables, so callers neither free nor modify them.
 */
#include "app/templates.h"

#include <utility>

#include "caloria_version.h"

namespace caloria {

namespace {

// One font serves every dialog. Coordinates are in dialog units converted from this font, so
// changing its name or size also rescales every control, not just its text.
constexpr const char* dialogFont = "MS Sans Serif";
constexpr int dialogPointSize = 10;
constexpr int dialogWeight = 800;
// Shared start position: dialog() takes no x or y, so a dialog that needs its own place needs a
// change there.
constexpr int dialogX = 120;
constexpr int dialogY = 120;

// Default push buttons carry the push-button bit as well, so a view that only
// asks "is it a push button" still builds the right widget.
constexpr uint32_t okButton = StylePushButton | StyleDefaultPushButton | StyleTabStop;
// Differs from okButton only in the default bit: 1 + 512 = 513 here against 1 + 2 + 512 = 515
// there.
constexpr uint32_t pushButton = StylePushButton | StyleTabStop;
// Also used for the radius fields of the mixed dialog, not just for counts.
constexpr uint32_t countEdit = StyleBorder | StyleAutoHScroll | StyleTabStop;
// No bits at all, so a label with this style stays out of tab navigation.
constexpr uint32_t plain = 0;

// Short aliases for the class column of the control rows below, local to this unnamed namespace.
constexpr ControlClass B = ControlClass::Button;
constexpr ControlClass S = ControlClass::Static;
constexpr ControlClass E = ControlClass::Edit;
constexpr ControlClass C = ControlClass::ComboBox;

// Fills DialogTemplate by position, so the order must follow the struct's fields; swapped width
// and height would still compile. The caption is kept as a pointer, not copied, so it has to
// outlive the tables, as a string literal does.
DialogTemplate dialog(int id, const char* caption, int width, int height, std::vector<ControlTemplate> controls) {
    return DialogTemplate{id, caption, dialogX, dialogY, width, height, dialogFont, dialogPointSize, dialogWeight,
                          std::move(controls)};
}

// Each control row reads id, class, text, x, y, width, height, style. The four numbers are all
// int, so the compiler does not notice a wrong order. Ids other than staticId have to be unique
// within one dialog, since findControl stops at the first match, but different dialogs may reuse
// them.
std::vector<DialogTemplate> buildTemplates() {
    std::vector<DialogTemplate> t;

    // The version is joined to the text at compile time, so CALORIA_VERSION has to be a string
    // literal.
    t.push_back(dialog(aboutTemplateId, "About", 147, 67,
                       {
                           {staticId, S, "Caloria", 34, 7, 86, 8, plain},
                           {staticId, S, "Version " CALORIA_VERSION, 34, 17, 86, 8, plain},
                           {staticId, S, "(C) 2026 Caloria team", 34, 27, 86, 8, plain},
                           {idOk, B, "OK", 90, 46, 50, 14, okButton},
                       }));

    // The ranges in braces are plain text that nothing here ties to the limits in use, so both
    // have to be changed together. A two-line description is 18 high and its range follows
    // directly: conduction starts at 75 and 75 + 18 = 93, ambient at 106 and 106 + 18 = 124.
    t.push_back(dialog(
        settingsHelpTemplateId, "Settings help", 341, 207,
        {
            {idOk, B, "OK", 284, 186, 50, 14, okButton},
            {staticId, S, "# Balls", 23, 26, 26, 8, plain},
            {staticId, S, "Radius", 23, 49, 25, 8, plain},
            {staticId, S, "Conduction", 23, 74, 40, 8, plain},
            {staticId, S, "Ambient", 23, 108, 30, 8, plain},
            {staticId, S, "Added Heat", 23, 137, 43, 8, plain},
            {staticId, S, "Time", 23, 159, 20, 8, plain},
            {staticId, S, "Choose the number of balls in room.", 76, 26, 121, 19, plain},
            {staticId, S, "Choose the radius of the balls with respect to how many balls fill room.", 76, 49, 229, 18,
             plain},
            {staticId, S,
             "Conduction coefficient with other balls, ceiling and walls.  Larger numbers conduct less, smaller "
             "numbers more.",
             76, 75, 215, 18, plain},
            {staticId, S, "{ 0.9200 <= k <= 0.9999 }", 76, 93, 92, 8, plain},
            {staticId, S,
             "Heat exchange coefficient with the ambient air.  Larger numbers exchange less heat, smaller numbers "
             "more.",
             76, 106, 211, 18, plain},
            {staticId, S, "{ 0.9300 <= ka <= 0.9999 }", 76, 124, 96, 8, plain},
            {staticId, S, "Heat added to any ball inside the heating zones during each step.", 76, 137, 260, 8, plain},
            {staticId, S, "{ 0.500 <= heat <= 2.500 }", 76, 147, 105, 8, plain},
            {staticId, S, "Controls the time interval between steps.", 76, 160, 145, 10, plain},
            {staticId, S, "{ 0.1 <= t <= 0.5 } seconds", 76, 170, 93, 8, plain},
        }));

    // The radius readout is a static with an id of its own, so that findControl can reach it.
    t.push_back(dialog(fixedSizeTemplateId, "Fixed size population", 211, 126,
                       {
                           {idOk, B, "OK", 154, 104, 50, 14, okButton},
                           {idBallCount, E, "", 57, 51, 40, 14, countEdit},
                           {staticId, S, "# Balls", 23, 54, 22, 8, StyleSunkenEdge},
                           {idRadiusLarger, B, "Larger", 131, 37, 50, 14, pushButton},
                           {idRadiusDisplay, S, "Static", 145, 60, 19, 8, StyleCentered},
                           {idRadiusSmaller, B, "Smaller", 131, 74, 50, 14, pushButton},
                           {staticId, S, "Radius", 145, 22, 22, 8, StyleCentered},
                           {idPresetList, C, "", 6, 6, 90, 60, StyleDropDown},
                       }));

    // Reuses the ids of the fixed size dialog except idPresetList, so code serving both gets null
    // when it looks for the preset list here.
    t.push_back(dialog(randomSizeTemplateId, "Random size population", 194, 123,
                       {
                           {idOk, B, "OK", 83, 102, 50, 14, okButton},
                           {idBallCount, E, "", 57, 51, 40, 14, countEdit},
                           {staticId, S, "# Balls", 23, 54, 22, 8, StyleSunkenEdge},
                           {idRadiusLarger, B, "Larger", 111, 34, 50, 14, pushButton},
                           {idRadiusDisplay, S, "Static", 125, 57, 19, 8, StyleCentered},
                           {idRadiusSmaller, B, "Smaller", 111, 71, 50, 14, pushButton},
                           {staticId, S, "Radius", 125, 19, 22, 8, StyleCentered},
                       }));

    // One row per size: count, radius, then "<" for down and ">" for up. The ids run the other
    // way, up before down (1027, 1028), so go by the names, not the order. Unlike in the other two
    // population dialogs, the radius is an edit field.
    t.push_back(dialog(mixedSizeTemplateId, "Mixed size population", 198, 128,
                       {
                           {idSmallCount, E, "", 18, 23, 40, 14, countEdit},
                           {idMediumCount, E, "", 18, 49, 40, 14, countEdit},
                           {idLargeCount, E, "", 18, 75, 40, 14, countEdit},
                           {idSmallDown, B, "<", 158, 24, 9, 9, pushButton},
                           {idSmallUp, B, ">", 174, 24, 9, 9, pushButton},
                           {idMediumDown, B, "<", 158, 48, 9, 9, pushButton},
                           {idMediumUp, B, ">", 174, 48, 9, 9, pushButton},
                           {idLargeDown, B, "<", 158, 75, 9, 9, pushButton},
                           {idLargeUp, B, ">", 174, 75, 9, 9, pushButton},
                           {idOk, B, "OK", 79, 107, 50, 14, okButton},
                           {staticId, S, "# Balls", 24, 7, 25, 8, StyleSunkenEdge},
                           {staticId, S, "Small", 73, 23, 22, 8, plain},
                           {staticId, S, "Medium", 74, 49, 30, 8, plain},
                           {staticId, S, "Large", 75, 75, 22, 8, plain},
                           {idSmallRadius, E, "", 106, 21, 40, 14, countEdit},
                           {idMediumRadius, E, "", 106, 46, 40, 14, countEdit},
                           {idLargeRadius, E, "", 106, 73, 40, 14, countEdit},
                           {staticId, S, "Radius", 112, 7, 25, 8, plain},
                       }));

    // Four columns, each with Larger above the value and Smaller below it. The values carry their
    // own ids because findControl refuses staticId.
    t.push_back(dialog(parametersTemplateId, "Parameters", 280, 139,
                       {
                           {idOk, B, "OK", 147, 109, 50, 14, okButton},
                           {staticId, S, "Conduction", 24, 22, 37, 8, plain},
                           {idConductionLarger, B, "Larger", 17, 33, 50, 14, pushButton},
                           {idConductionValue, S, "Static", 28, 56, 30, 8, plain},
                           {idConductionSmaller, B, "Smaller", 17, 70, 50, 14, pushButton},
                           {staticId, S, "Ambient", 91, 22, 27, 8, plain},
                           {idAmbientLarger, B, "Larger", 81, 33, 50, 14, pushButton},
                           {idAmbientValue, S, "Static", 88, 56, 35, 8, plain},
                           {idAmbientSmaller, B, "Smaller", 81, 70, 50, 14, pushButton},
                           {staticId, S, "Added Heat", 151, 22, 39, 8, plain},
                           {idAddedHeatLarger, B, "Larger", 145, 33, 50, 14, pushButton},
                           {idAddedHeatValue, S, "Static", 160, 56, 19, 8, plain},
                           {idAddedHeatSmaller, B, "Smaller", 145, 70, 50, 14, pushButton},
                           {staticId, S, "Time", 225, 22, 16, 8, plain},
                           {idTimeLarger, B, "Larger", 209, 33, 50, 14, pushButton},
                           {idTimeValue, S, "Static", 221, 57, 19, 8, plain},
                           {idTimeSmaller, B, "Smaller", 209, 70, 50, 14, pushButton},
                       }));

    // The radio buttons form one group and are left out of tab navigation.
    t.push_back(dialog(populationChoiceTemplateId, "Population choice", 180, 100,
                       {
                           {idFixedSize, B, "Fixed size", 20, 18, 47, 10, StyleAutoRadioButton | StyleGroup},
                           {idMixedSizes, B, "Mixed sizes", 20, 37, 52, 10, StyleAutoRadioButton},
                           {idRandomSizes, B, "Random sizes", 20, 55, 59, 10, StyleAutoRadioButton},
                           {idSavedState, B, "Saved state", 96, 55, 60, 8, StyleAutoRadioButton},
                           {idOk, B, "OK", 62, 74, 50, 14, okButton},
                           {staticId, S, "Please choose a ", 96, 25, 54, 8, plain},
                           {staticId, S, "population type.", 96, 36, 54, 8, plain},
                       }));

    // The check box lacks the push-button bit, so a view testing that bit does not mistake it for
    // a button.
    t.push_back(dialog(loggingTemplateId, "Logging", 100, 100,
                       {
                           {idOk, B, "OK", 75, 80, 20, 14, okButton},
                           {idCreateOpen, B, "Create/Open", 25, 20, 50, 14, pushButton},
                           {idAutoLogging, B, "Auto-logging", 25, 40, 50, 14, StyleAutoCheckBox | StyleTabStop},
                       }));
    return t;
}

}  // namespace

// The static is initialised once, even if several threads make the first call together. The vector
// never changes afterwards, so pointers to its elements stay valid until the program's statics are
// destroyed.
const std::vector<DialogTemplate>& dialogTemplates() {
    static const std::vector<DialogTemplate> templates = buildTemplates();
    return templates;
}

// A linear scan in which the first match wins, so a second template with the same id would never
// be found.
const DialogTemplate* findDialogTemplate(int resourceId) {
    for (const DialogTemplate& t : dialogTemplates()) {
        if (t.resourceId == resourceId) return &t;
    }
    return nullptr;
}

// The result points into the dialog passed in and lives only as long as it does; with a temporary
// copy it would dangle. Asking for idCancel gives null for every template here, as none has such a
// control.
const ControlTemplate* findControl(const DialogTemplate& dialog, int controlId) {
    if (controlId == staticId) return nullptr;  // many statics share it
    for (const ControlTemplate& c : dialog.controls) {
        if (c.id == controlId) return &c;
    }
    return nullptr;
}

// Item fields are text, command, grayed, checked. These are starting states: Run and Pause begin
// grayed and Settings begins checked. The table is const, so later changes have to be kept
// elsewhere. Test an item's text for null before using it, because separators have none.
const std::vector<MenuTemplate>& mainMenuTemplate() {
    // An "&" marks the letter after it as the mnemonic. The bytes E2 80 A6 are the UTF-8 form of
    // the ellipsis character.
    static const std::vector<MenuTemplate> menu = {
        {"File",
         {
             {"Save", commandSave, false, false},
             {"Statistics report\xE2\x80\xA6", commandReport, false, false},
             {nullptr, 0, false, false},
             {"Run", commandRun, true, false},
             {"Pause", commandPause, true, false},
             {nullptr, 0, false, false},
             {"E&xit", commandExit, false, false},
         }},
        {"&Parameters", {{"&Settings", commandSettings, false, true}}},
        {"&View", {{"&Statistics", commandStatistics, false, false}}},
        {"&Help",
         {
             {"&Help", commandHelp, false, false},
             {"&About", commandAbout, false, false},
         }},
    };
    return menu;
}

// Alt+S opens Settings, not Save, which has no entry here. Only the About key sets noInvert.
const std::vector<AcceleratorTemplate>& acceleratorTemplate() {
    static const std::vector<AcceleratorTemplate> accelerators = {
        {'A', commandAbout, true},
        {'H', commandHelp, false},
        {'S', commandSettings, false},
        {'X', commandExit, false},
    };
    return accelerators;
}

}  // namespace caloria
