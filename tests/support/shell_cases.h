#pragma once
// The keys, menu items, accelerators and mouse buttons that both desktop
// shells must handle, one row each, with what each must do: open which
// dialog, toggle which flag, change the buoyancy by how much, write the
// report, open the statistics window, end the program. Each shell's test has
// a driver that does what a row says in the real window and reads what
// happened into a ShellObservation; shellCaseDifferences compares that with
// the row. The outcomes are written here, not taken from the program; the
// program's own tables (menu, accelerators) are read only to find commands
// that no row covers. Neither Qt nor the Windows headers are needed here.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace caloria {
struct RunState;
}

namespace caloria::test {

// Virtual-key codes of the keys the rows press (the letters are their
// capitals).
constexpr int vkDigit4 = 0x34;
constexpr int vkDigit6 = 0x36;
constexpr int vkKeypad4 = 0x64;
constexpr int vkKeypad5 = 0x65;
constexpr int vkKeypad6 = 0x66;
constexpr int vkF1 = 0x70;
constexpr int vkF2 = 0x71;
constexpr int vkF3 = 0x72;
constexpr int vkF4 = 0x73;
constexpr int vkF5 = 0x74;
constexpr int vkF6 = 0x75;
constexpr int vkF7 = 0x76;

enum class InputKind {
    Key,        // a key pressed in the main window
    MenuItem,   // an item picked from the main window's menu
    MouseClick, // a button pressed and released over the room
    CloseBox,   // the main window's close box
};
enum class Modifier { None, Shift, Alt };
enum class MouseButton { Left, Right, Middle };

struct ShellInput {
    InputKind kind = InputKind::Key;
    int key = 0;  // Key: virtual-key code
    Modifier modifier = Modifier::None;
    int autoRepeats = 0;  // Key: presses after the first, as auto-repeats of it
    std::string menu;  // MenuItem: the menu's title and the item's text, as shown (UTF-8)
    std::string item;
    MouseButton button = MouseButton::Left;  // MouseClick
};

// The settings the window has when the input comes. The output folder is a
// fresh one of the driver's, not made yet (the report makes it).
struct ShellStart {
    uint8_t screenFlag = 0;
    uint8_t smallFlag = 0;
    double buoyancy = 1.5;
};

enum class Ending {
    None,
    AtOnce,            // the process ends at once, the window left as it is (Q)
    ClosingTheWindow,  // the window goes, and the program with it (Exit)
};

// What a row's input must do. A setting left unset keeps its start value.
struct ShellOutcome {
    std::string dialog;   // caption of the modal dialog it opens over the main window; empty: none
    std::string console;  // all the console shows; "<folder>" stands for the output folder
    std::optional<uint8_t> screenFlag;
    std::optional<uint8_t> smallFlag;
    uint8_t saveRequested = 0;
    std::optional<double> buoyancy;
    bool repaint = false;     // the worker is asked for a full repaint
    bool report = false;      // Report.html written to the output folder and opened
    bool statistics = false;  // the statistics window is open afterwards
    bool emptiesOutputFolder = false;  // (a cancelled chooser)
    Ending ending = Ending::None;
};

struct ShellCase {
    std::string name;  // unique
    ShellInput input;
    ShellStart start;
    ShellOutcome expected;
    // False for a command of the program's menu or accelerator table that no
    // row covers: such a row fails in every shell until one is written.
    bool stated = true;
};

// Every row: the keys, the accelerators, the mouse, the close box, then one
// row per item of expectedMenuBar(), then a failing row for each command of
// the program's own tables that none of these covers.
const std::vector<ShellCase>& shellCases();

// name with every run of characters other than letters and digits made one
// underscore (a GoogleTest parameter name).
std::string shellCaseIdentifier(const ShellCase& shellCase);

// The main window's menu bar as it must be: titles, and items in order
// (text null for a separator), with their state and what picking each does.
struct ExpectedMenuItem {
    const char* text;
    bool enabled;
    bool checked;
    ShellOutcome picked;
};
struct ExpectedMenu {
    const char* title;
    std::vector<ExpectedMenuItem> items;
};
const std::vector<ExpectedMenu>& expectedMenuBar();

// What a driver saw after doing what a row says.
struct ShellObservation {
    // Empty when the input was made; else why it could not be (no such item).
    std::string undelivered;
    std::vector<std::string> dialogs;  // captions of the dialogs that opened, in order
    // Each dialog was modal, owned by the main window, which was disabled (or
    // blocked) while it was open.
    bool dialogsOverMainWindow = true;
    std::string console;  // all the console showed
    uint8_t screenFlag = 0;
    uint8_t smallFlag = 0;
    uint8_t saveRequested = 0;
    double buoyancy = 0.0;
    bool repaintAfterPress = false;  // the repaint was asked for after a button press, before its release
    bool repaint = false;            // repaintRequest is 0 at the end
    std::vector<std::string> pagesOpened;
    std::string outputFolder;       // as set when the input came, with its separator
    std::string outputFolderAfter;  // as it is at the end
    std::string reportPage;         // the content of Report.html in the output folder; empty: none
    bool statisticsOpen = false;
    int quits = 0;  // how often the program's quit ran
    // Whether the main window was destroyed; unknown where closing it is
    // itself the quit (Qt).
    std::optional<bool> windowClosed;
};

// Gives state the row's start settings and the output folder (with its
// separator).
void startShellCase(const ShellCase& shellCase, const std::string& outputFolder, RunState& state);

// Reads the settings, the request flags and the output folder of state into
// seen.
void observeSettings(const RunState& state, ShellObservation& seen);

// What differs between the row and the observation, one line each; empty
// when the shell did what the row says.
std::vector<std::string> shellCaseDifferences(const ShellCase& shellCase, const ShellObservation& seen);

// The lines joined, for a failure message.
std::string joinedLines(const std::vector<std::string>& lines);

}  // namespace caloria::test
