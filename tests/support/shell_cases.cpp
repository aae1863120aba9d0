/*
 * Builds the table of shell inputs with their expected outcomes, and compares a row with what a
 * driver observed. A row travels from shellCases to startShellCase, which puts its start settings
 * into the run state; the driver then makes the input, observeSettings copies the settings back,
 * and shellCaseDifferences lists the mismatches as text. The expected menu bar gives further rows,
 * and the program's own menu and accelerator tables are searched for commands without a row. The
 * tables are built on first use and then shared, unchanged, by all callers.
 */
#include "tests/support/shell_cases.h"

#include <cctype>
#include <cstdio>
#include <sstream>

#include "app/templates.h"
#include "loop/run_state.h"

namespace caloria::test {

namespace {

// autoRepeats counts the presses after the first, so 2 means three presses in all.
ShellInput key(int code, Modifier modifier = Modifier::None, int autoRepeats = 0) {
    ShellInput input;
    input.kind = InputKind::Key;
    input.key = code;
    input.modifier = modifier;
    input.autoRepeats = autoRepeats;
    return input;
}

ShellInput alt(char letter) { return key(letter, Modifier::Alt); }

ShellInput click(MouseButton button) {
    ShellInput input;
    input.kind = InputKind::MouseClick;
    input.button = button;
    return input;
}

ShellInput closeBox() {
    ShellInput input;
    input.kind = InputKind::CloseBox;
    return input;
}

ShellStart start(uint8_t screenFlag, uint8_t smallFlag, double buoyancy) {
    return ShellStart{screenFlag, smallFlag, buoyancy};
}
// The defaults of ShellStart: both flags 0 and buoyancy 1.5, which is why one U is expected to
// give 2.0 and one D 1.0.
const ShellStart fresh{};

// Outcomes, one helper for each kind of effect.
ShellOutcome nothing() { return {}; }
// A flag toggled (P, F) to after, told on the console by line.
ShellOutcome toggled(std::optional<uint8_t> ShellOutcome::*flag, uint8_t after, const char* line) {
    // flag is a pointer to a member of ShellOutcome, so the same code serves screenFlag and
    // smallFlag. The other one stays unset, which means it must keep its start value.
    ShellOutcome o;
    o.*flag = after;
    o.console = line;
    return o;
}
ShellOutcome screenFlag(uint8_t after, const char* line) { return toggled(&ShellOutcome::screenFlag, after, line); }
ShellOutcome smallFlag(uint8_t after, const char* line) { return toggled(&ShellOutcome::smallFlag, after, line); }
ShellOutcome save() {
    ShellOutcome o;
    // The row expects only the request flag and the console line, not a saved file.
    o.saveRequested = 1;
    o.console = "Save current state of system\n";
    return o;
}
ShellOutcome buoyancy(double after, const char* lines) {
    ShellOutcome o;
    o.buoyancy = after;
    o.console = lines;
    return o;
}
ShellOutcome dialog(const char* caption) {
    ShellOutcome o;
    o.dialog = caption;
    return o;
}
ShellOutcome chooser() {
    ShellOutcome o = dialog("Save As");
    // The chooser is expected to be cancelled, which leaves the output folder as an empty string.
    o.emptiesOutputFolder = true;
    return o;
}
ShellOutcome report() {
    ShellOutcome o;
    o.report = true;
    // "<folder>" is a placeholder, since the driver's folder is not known here;
    // shellCaseDifferences puts the observed folder in its place before comparing.
    o.console = "Statistics report written to <folder>Report.html\n";
    return o;
}
ShellOutcome statistics(bool open) {
    ShellOutcome o;
    o.statistics = open;
    return o;
}
ShellOutcome ends(Ending ending) {
    ShellOutcome o;
    o.ending = ending;
    return o;
}
ShellOutcome repaint() {
    ShellOutcome o;
    o.repaint = true;
    return o;
}

ShellCase menuCase(const ExpectedMenu& menu, const ExpectedMenuItem& item) {
    ShellInput input;
    input.kind = InputKind::MenuItem;
    input.menu = menu.title;
    input.item = item.text;
    // The title and text are used as they stand, with any & in them, so a name reads like "&Help >
    // &About". Every menu row begins from the fresh settings.
    return ShellCase{std::string(menu.title) + " > " + item.text, input, fresh, item.picked};
}

ShellCase unstated(const std::string& name) {
    ShellCase c;
    c.name = name + " (no row)";
    // The input keeps its defaults, a plain key, so this row does not count as covering a menu
    // item or an accelerator. With stated false, shellCaseDifferences fails it before it looks at
    // the input or the outcome.
    c.stated = false;
    return c;
}

std::vector<ShellCase> makeShellCases() {
    // Each row is name, input, start and expected outcome. A held key acts once for each press: D
    // with 3 repeats goes from 1.5 through 1.0, 0.5 and 1.0 to 0.5, one console line each, and P
    // with 2 repeats toggles three times and ends on.
    std::vector<ShellCase> cases = {
        // Periodic outputs on and off; F1 and keypad 6 are P and F.
        {"P", key('P'), fresh, screenFlag(1, "screenFlag is TRUE\n")},
        {"P when on", key('P'), start(1, 0, 1.5), screenFlag(0, "screenFlag is FALSE\n")},
        {"F1 is P", key(vkF1), fresh, screenFlag(1, "screenFlag is TRUE\n")},
        {"F1 when on", key(vkF1), start(1, 0, 1.5), screenFlag(0, "screenFlag is FALSE\n")},
        {"shifted P", key('P', Modifier::Shift), fresh, screenFlag(1, "screenFlag is TRUE\n")},
        {"P held", key('P', Modifier::None, 2), fresh,
         screenFlag(1, "screenFlag is TRUE\nscreenFlag is FALSE\nscreenFlag is TRUE\n")},
        {"F", key('F'), fresh, smallFlag(1, "smallFlag is TRUE\n")},
        {"keypad 6 is F", key(vkKeypad6), fresh, smallFlag(1, "smallFlag is TRUE\n")},
        {"keypad 6 when on", key(vkKeypad6), start(0, 1, 1.5), smallFlag(0, "smallFlag is FALSE\n")},
        // Save.
        {"S", key('S'), fresh, save()},
        {"F4 is S", key(vkF4), fresh, save()},
        // Buoyancy by 0.5; D never leaves it at 0 or below.
        {"U", key('U'), fresh, buoyancy(2.0, " 2.0\n")},
        {"F6 is U", key(vkF6), fresh, buoyancy(2.0, " 2.0\n")},
        {"U from 2.0", key('U'), start(0, 0, 2.0), buoyancy(2.5, " 2.5\n")},
        {"U held", key('U', Modifier::None, 2), fresh, buoyancy(3.0, " 2.0\n 2.5\n 3.0\n")},
        {"D", key('D'), fresh, buoyancy(1.0, " 1.0\n")},
        {"keypad 4 is D", key(vkKeypad4), fresh, buoyancy(1.0, " 1.0\n")},
        {"keypad 4 from 2.5", key(vkKeypad4), start(0, 0, 2.5), buoyancy(2.0, " 2.0\n")},
        {"D from 1.0", key('D'), start(0, 0, 1.0), buoyancy(0.5, " 0.5\n")},
        {"D from 0.5 gives 1.0", key('D'), start(0, 0, 0.5), buoyancy(1.0, " 1.0\n")},
        {"D held", key('D', Modifier::None, 3), fresh, buoyancy(0.5, " 1.0\n 0.5\n 1.0\n 0.5\n")},
        // The statistics report and the statistics window.
        {"R", key('R'), fresh, report()},
        {"F3 is R", key(vkF3), fresh, report()},
        {"V", key('V'), fresh, statistics(true)},
        {"F7 is V", key(vkF7), fresh, statistics(true)},
        {"V held opens and closes", key('V', Modifier::None, 1), fresh, statistics(false)},
        // Quit at once.
        {"Q", key('Q'), fresh, ends(Ending::AtOnce)},
        {"F2 is Q", key(vkF2), fresh, ends(Ending::AtOnce)},
        // Neighbours of the command keys that must do nothing.
        {"Z", key('Z'), fresh, nothing()},
        {"digit 4", key(vkDigit4), fresh, nothing()},
        {"digit 6", key(vkDigit6), fresh, nothing()},
        {"F5", key(vkF5), fresh, nothing()},
        {"keypad 5", key(vkKeypad5), fresh, nothing()},
        // The accelerators, translated before the menus' own mnemonics (the
        // "&Help" menu's is H too); with Alt held a key is no command key.
        {"Alt+A", alt('A'), fresh, dialog("About")},
        {"Alt+H", alt('H'), fresh, dialog("Settings help")},
        {"Alt+S", alt('S'), fresh, dialog("Parameters")},
        {"Alt+X", alt('X'), fresh, ends(Ending::ClosingTheWindow)},
        {"Alt+U", alt('U'), fresh, nothing()},
        {"Alt+F", alt('F'), fresh, nothing()},
        {"Alt+R", alt('R'), fresh, nothing()},
        // The mouse: a release of the left button asks for a full repaint.
        {"left click", click(MouseButton::Left), fresh, repaint()},
        {"right click", click(MouseButton::Right), fresh, nothing()},
        {"middle click", click(MouseButton::Middle), fresh, nothing()},
        {"close box", closeBox(), fresh, ends(Ending::ClosingTheWindow)},
    };
    // These rows must be in place before the search below, or every command of the program's menu
    // would seem uncovered.
    for (const ExpectedMenu& menu : expectedMenuBar()) {
        for (const ExpectedMenuItem& item : menu.items) {
            if (item.text != nullptr) cases.push_back(menuCase(menu, item));
        }
    }

    // The program's own tables: a command that no row covers is a row that
    // fails.
    for (const MenuTemplate& menu : mainMenuTemplate()) {
        for (const MenuItemTemplate& item : menu.items) {
            // A separator has no text and no command, so it needs no row.
            if (item.text == nullptr) continue;
            bool covered = false;
            for (const ShellCase& c : cases) {
                // Both title and text must match exactly, so an item renamed in the program alone
                // appears as a command without a row.
                covered = covered || (c.input.kind == InputKind::MenuItem && c.input.menu == menu.title &&
                                      c.input.item == item.text);
            }
            // Added after the loop over cases has ended, because growing the vector inside it
            // could invalidate the loop's iterators.
            if (!covered) cases.push_back(unstated(std::string(menu.title) + " > " + item.text));
        }
    }
    for (const AcceleratorTemplate& accelerator : acceleratorTemplate()) {
        bool covered = false;
        for (const ShellCase& c : cases) {
            // Only the Alt rows count: the plain S row does not cover Alt+S. A row that expects
            // nothing, such as Alt+U, covers its key too.
            covered = covered || (c.input.kind == InputKind::Key && c.input.modifier == Modifier::Alt &&
                                  c.input.key == accelerator.key);
        }
        if (!covered) cases.push_back(unstated(std::string("Alt+") + accelerator.key));
    }
    return cases;
}

// Line ends are shown as \n, so each difference stays on one line and a missing line end can be
// seen.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// An empty list gives {} and a list holding one empty text gives {""}, so the two compare as
// different.
std::string joined(const std::vector<std::string>& texts) {
    std::string out = "{";
    for (size_t i = 0; i < texts.size(); ++i) out += (i > 0 ? ", " : "") + quoted(texts[i]);
    return out + "}";
}

std::string replaced(std::string text, const std::string& what, const std::string& by) {
    // The search goes on after the inserted text, so an occurrence of what inside by is not
    // replaced again.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + by.size())) {
        text.replace(at, what.size(), by);
    }
    return text;
}

size_t occurrencesOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

}  // namespace

const std::vector<ExpectedMenu>& expectedMenuBar() {
    // Each item gives its text, enabled, checked and the outcome of picking it. The Save item is
    // expected to open the chooser, unlike the S key, which sets the save request.
    static const std::vector<ExpectedMenu> menus = {
        {"File",
         {{"Save", true, false, chooser()},
          {"Statistics report\xE2\x80\xA6", true, false, report()},
          {nullptr, true, false, {}},
          // Grayed; their command, were it sent, does nothing.
          {"Run", false, false, nothing()},
          {"Pause", false, false, nothing()},
          {nullptr, true, false, {}},
          {"E&xit", true, false, ends(Ending::ClosingTheWindow)}}},
        // The check mark stays whatever is chosen.
        {"&Parameters", {{"&Settings", true, true, dialog("Parameters")}}},
        {"&View", {{"&Statistics", true, false, statistics(true)}}},
        {"&Help", {{"&Help", true, false, dialog("Settings help")}, {"&About", true, false, dialog("About")}}},
    };
    return menus;
}

const std::vector<ShellCase>& shellCases() {
    // Built on the first call, as is the menu bar it draws on, so neither depends on the order in
    // which files initialise their globals.
    static const std::vector<ShellCase> cases = makeShellCases();
    return cases;
}

std::string shellCaseIdentifier(const ShellCase& shellCase) {
    std::string id;
    bool gap = false;
    for (char c : shellCase.name) {
        // The cast is needed because isalnum is undefined for negative char values. The limit of
        // 0x80 keeps out the bytes of non-ASCII UTF-8 characters, whatever the locale says of
        // them.
        if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80) {
            // The underscore is written only when another letter or digit follows, so none stands
            // at either end: "D from 0.5 gives 1.0" becomes D_from_0_5_gives_1_0.
            if (gap && !id.empty()) id += '_';
            id += c;
            gap = false;
        } else {
            gap = true;
        }
    }
    return id;
}

void startShellCase(const ShellCase& shellCase, const std::string& outputFolder, RunState& state) {
    // Only these four settings are written; the save and repaint requests stay as the caller has
    // them.
    state.logFolder.set(outputFolder);
    state.screenFlag = shellCase.start.screenFlag;
    state.smallFlag = shellCase.start.smallFlag;
    state.buoyancyFactor = shellCase.start.buoyancy;
}

void observeSettings(const RunState& state, ShellObservation& seen) {
    seen.screenFlag = state.screenFlag.get();
    seen.smallFlag = state.smallFlag.get();
    seen.saveRequested = state.saveRequested.get();
    seen.buoyancy = state.buoyancyFactor.get();
    // The sense is inverted: a repaintRequest of 0 means that a repaint has been asked for.
    seen.repaint = state.repaintRequest.get() == 0;
    // Goes into outputFolderAfter; outputFolder, which the comparison also needs, is for the
    // driver to fill.
    seen.outputFolderAfter = state.logFolder.get();
}

std::vector<std::string> shellCaseDifferences(const ShellCase& shellCase, const ShellObservation& seen) {
    // Comes first, as such a row has no real input. Either early return gives a single line,
    // without differences that would only follow from it.
    if (!shellCase.stated) return {"no row says what this command of the program must do"};
    if (!seen.undelivered.empty()) return {"not made: " + seen.undelivered};
    const ShellOutcome& want = shellCase.expected;
    const ShellStart& from = shellCase.start;
    std::vector<std::string> out;
    // Values are compared as the text that would be reported, so each kind needs a form that shows
    // every difference that matters.
    auto differ = [&out](const char* what, const std::string& wanted, const std::string& got) {
        if (wanted != got) out.push_back(std::string(what) + ": wanted " + wanted + ", got " + got);
    };
    auto number = [](double value) {
        char text[32];
        // Seventeen significant digits tell any two different doubles apart, so buoyancy is
        // compared exactly, with no tolerance. The longest such text has 24 characters and fits
        // the buffer.
        std::snprintf(text, sizeof text, "%.17g", value);
        return std::string(text);
    };
    auto flag = [](int value) { return std::to_string(value); };
    auto yes = [](bool value) { return std::string(value ? "yes" : "no"); };

    // An empty caption must become an empty list, not a list of one empty text, to match a run in
    // which no dialog opened.
    differ("dialogs", joined(want.dialog.empty() ? std::vector<std::string>{} : std::vector<std::string>{want.dialog}),
           joined(seen.dialogs));
    // With no dialog open the flag says nothing, so it is looked at only when there was one.
    if (!seen.dialogs.empty() && !seen.dialogsOverMainWindow) {
        out.push_back("a dialog was not modal over the main window");
    }
    differ("console", quoted(replaced(want.console, "<folder>", seen.outputFolder)), quoted(seen.console));
    // An outcome left unset falls back to the start value, so each row also checks that settings
    // it does not mention stayed put: U from the fresh settings still wants screenFlag 0.
    differ("screenFlag", flag(want.screenFlag.value_or(from.screenFlag)), flag(seen.screenFlag));
    differ("smallFlag", flag(want.smallFlag.value_or(from.smallFlag)), flag(seen.smallFlag));
    differ("saveRequested", flag(want.saveRequested), flag(seen.saveRequested));
    differ("buoyancy", number(want.buoyancy.value_or(from.buoyancy)), number(seen.buoyancy));
    // Wanted is "no" for every row: even the left click may ask for its repaint only on release.
    differ("repaint asked for by a button press alone", yes(false), yes(seen.repaintAfterPress));
    differ("repaint asked for", yes(want.repaint), yes(seen.repaint));

    // The folder already ends with its separator, so the file name is simply appended.
    const std::string reportPath = seen.outputFolder + "Report.html";
    differ("pages opened", joined(want.report ? std::vector<std::string>{reportPath} : std::vector<std::string>{}),
           joined(seen.pagesOpened));
    differ("report written", yes(want.report), yes(!seen.reportPage.empty()));
    // The content is checked only when a page was both expected and found, so a missing one gives
    // no further differences about its parts. The rfind from position 0 can match only at the very
    // start of the page.
    if (want.report && !seen.reportPage.empty()) {
        // A whole page with the room's picture and the report's seven charts.
        differ("report begins as a page", yes(true), yes(seen.reportPage.rfind("<!DOCTYPE html>", 0) == 0));
        differ("report shows the room", yes(true),
               yes(seen.reportPage.find("data:image/png;base64,") != std::string::npos));
        differ("report's charts", "7", std::to_string(occurrencesOf(seen.reportPage, "<svg ")));
    }
    differ("statistics window open", yes(want.statistics), yes(seen.statisticsOpen));
    // Unless the row is a cancelled chooser, the folder must end as it was when the input came.
    differ("output folder", quoted(want.emptiesOutputFolder ? std::string() : seen.outputFolder),
           quoted(seen.outputFolderAfter));

    // Where the window's closing is itself the quit, only that the program
    // ends can be told.
    const bool closed = seen.windowClosed.value_or(false);
    // Where the closing can be seen, the two endings are told apart: AtOnce wants one quit and the
    // window not closed, ClosingTheWindow wants no quit and the window closed.
    if (seen.windowClosed.has_value()) {
        differ("quit ran", flag(want.ending == Ending::AtOnce ? 1 : 0), flag(seen.quits));
        differ("main window closed", yes(want.ending == Ending::ClosingTheWindow), yes(closed));
    } else {
        // Here both endings want exactly one quit, so a quit that runs twice is a difference too.
        differ("quit ran", flag(want.ending == Ending::None ? 0 : 1), flag(seen.quits));
    }
    return out;
}

std::string joinedLines(const std::vector<std::string>& lines) {
    std::ostringstream out;
    // Every line gets a line end, the last one included; an empty list gives empty text.
    for (const std::string& line : lines) out << line << '\n';
    return out.str();
}

}  // namespace caloria::test
