/*
 * Compares the dialog, menu and accelerator tables with values written out by hand, so a change to
 * a listed value has to be made on both sides. Dialogs are looked up by number and their controls
 * by id, except for static texts, which share one id and are searched by wording. Menu items are
 * reached by position and accelerators by key. The tests only read the tables and share no state,
 * so they can run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/templates.h"
#include "caloria_version.h"

namespace caloria {
namespace {

struct DialogCase {
    int id;
    const char* caption;
    int width, height;
    size_t controls;
};

TEST(DialogTemplates, CaptionSizeFontAndPlaceOfEveryDialog) {
    const DialogCase cases[] = {
        {118, "About", 147, 67, 4},
        {120, "Settings help", 341, 207, 17},
        {121, "Fixed size population", 211, 126, 8},
        {122, "Random size population", 194, 123, 7},
        {123, "Mixed size population", 198, 128, 18},
        {124, "Parameters", 280, 139, 17},
        {125, "Population choice", 180, 100, 7},
        {126, "Logging", 100, 100, 3},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.id);
        const DialogTemplate* t = findDialogTemplate(c.id);
        // Stops the whole test at the first missing dialog, since the lines below dereference the
        // pointer.
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->resourceId, c.id);
        EXPECT_STREQ(t->caption, c.caption);
        EXPECT_EQ(t->x, 120);
        EXPECT_EQ(t->y, 120);
        EXPECT_EQ(t->width, c.width);
        EXPECT_EQ(t->height, c.height);
        EXPECT_STREQ(t->fontName, "MS Sans Serif");
        EXPECT_EQ(t->pointSize, 10);
        EXPECT_EQ(t->weight, 800);
        EXPECT_EQ(t->controls.size(), c.controls);
    }
    // 119 lies in the gap between 118 and 120, so a lookup that counted from the first number, or
    // settled for the nearest one, would fail here.
    EXPECT_EQ(findDialogTemplate(119), nullptr);
    EXPECT_EQ(findDialogTemplate(0), nullptr);
}

struct ControlCase {
    int dialog;
    int id;
    ControlClass controlClass;
    const char* text;
    int x, y, width, height;
    // Style bits that have to be set; further bits in the control's style are not reported. With
    // 0, as for control 5021 of dialog 124, the style goes unchecked.
    uint32_t mustHave;
};

TEST(DialogTemplates, ControlsMatchTheirTables) {
    const ControlCase cases[] = {
        {126, 1, ControlClass::Button, "OK", 75, 80, 20, 14, StyleDefaultPushButton | StyleTabStop},
        {126, 3006, ControlClass::Button, "Auto-logging", 25, 40, 50, 14, StyleAutoCheckBox | StyleTabStop},
        {125, 1013, ControlClass::Button, "Saved state", 96, 55, 60, 8, StyleAutoRadioButton},
        {125, 1010, ControlClass::Button, "Fixed size", 20, 18, 47, 10, StyleAutoRadioButton | StyleGroup},
        {121, 9000, ControlClass::ComboBox, "", 6, 6, 90, 60, StyleDropDown},
        {121, 5002, ControlClass::Static, "Static", 145, 60, 19, 8, StyleCentered},
        {121, 1001, ControlClass::Edit, "", 57, 51, 40, 14, StyleBorder | StyleAutoHScroll | StyleTabStop},
        {122, 5001, ControlClass::Button, "Larger", 111, 34, 50, 14, StylePushButton | StyleTabStop},
        {122, 1, ControlClass::Button, "OK", 83, 102, 50, 14, StyleDefaultPushButton},
        {123, 1020, ControlClass::Edit, "", 106, 21, 40, 14, StyleBorder},
        {123, 1031, ControlClass::Button, ">", 174, 75, 9, 9, StylePushButton},
        {124, 5021, ControlClass::Static, "Static", 221, 57, 19, 8, 0},
        {124, 5012, ControlClass::Button, "Smaller", 81, 70, 50, 14, StylePushButton},
        {124, 1, ControlClass::Button, "OK", 147, 109, 50, 14, StyleDefaultPushButton},
        {120, 1, ControlClass::Button, "OK", 284, 186, 50, 14, StyleDefaultPushButton},
        {118, 1, ControlClass::Button, "OK", 90, 46, 50, 14, StyleDefaultPushButton},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.dialog) + "/" + std::to_string(c.id));
        // A row must name a dialog that exists, because the template is dereferenced at once; a
        // missing control is caught by the assertion that follows.
        const ControlTemplate* control = findControl(*findDialogTemplate(c.dialog), c.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->controlClass, c.controlClass);
        EXPECT_STREQ(control->text, c.text);
        EXPECT_EQ(control->x, c.x);
        EXPECT_EQ(control->y, c.y);
        EXPECT_EQ(control->width, c.width);
        EXPECT_EQ(control->height, c.height);
        // Comparing with the mask itself demands all of its bits. For the OK button of dialog 126
        // both the default button and the tab stop style must be there, where a test for nonzero
        // would accept either one.
        EXPECT_EQ(control->style & c.mustHave, c.mustHave);
    }
}

// Radio buttons and the list stay out of tab navigation.
TEST(DialogTemplates, RadioButtonsAndListTakeNoTabStop) {
    // The mustHave mask of the table test can demand bits but not forbid them, so the absence of a
    // tab stop is checked here on its own.
    for (int id : {1010, 1011, 1012, 1013}) {
        EXPECT_EQ(findControl(*findDialogTemplate(125), id)->style & StyleTabStop, 0u) << id;
    }
    EXPECT_EQ(findControl(*findDialogTemplate(121), 9000)->style & StyleTabStop, 0u);
}

// Static texts shared by id -1 are found by their text and place.
TEST(DialogTemplates, StaticTextsKeepTheirExactWording) {
    struct TextCase {
        int dialog;
        const char* text;
        int x, y, width, height;
    };
    const TextCase cases[] = {
        {120,
         "Conduction coefficient with other balls, ceiling and walls.  Larger numbers conduct less, smaller numbers "
         "more.",
         76, 75, 215, 18},
        {120, "{ 0.9300 <= ka <= 0.9999 }", 76, 124, 96, 8},
        {120, "{ 0.1 <= t <= 0.5 } seconds", 76, 170, 93, 8},
        {125, "Please choose a ", 96, 25, 54, 8},
        {123, "Medium", 74, 49, 30, 8},
        {124, "Added Heat", 151, 22, 39, 8},
        {118, "Caloria", 34, 7, 86, 8},
        {118, "Version " CALORIA_VERSION, 34, 17, 86, 8},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        const ControlTemplate* match = nullptr;
        for (const ControlTemplate& control : findDialogTemplate(c.dialog)->controls) {
            // The id is compared first, so only static controls have their text turned into a
            // string. The loop runs on after a hit and the last match wins: a wording used twice
            // in one dialog would have only its last place compared.
            if (control.id == staticId && std::string(control.text) == c.text) match = &control;
        }
        ASSERT_NE(match, nullptr);
        EXPECT_EQ(match->controlClass, ControlClass::Static);
        EXPECT_EQ(match->x, c.x);
        EXPECT_EQ(match->y, c.y);
        EXPECT_EQ(match->width, c.width);
        EXPECT_EQ(match->height, c.height);
    }
}

TEST(MenuTemplate, ItemsCommandsAndStates) {
    const auto& menu = mainMenuTemplate();
    // Has to come before the indexing below, which would read past the end of a shorter menu.
    ASSERT_EQ(menu.size(), 4u);
    EXPECT_STREQ(menu[0].title, "File");
    EXPECT_STREQ(menu[1].title, "&Parameters");
    EXPECT_STREQ(menu[2].title, "&View");
    EXPECT_STREQ(menu[3].title, "&Help");

    struct ItemCase {
        // Positions in the menu bar and within that menu, both from 0. Entries without text count
        // too: in the first menu Run is item 3 because such an entry holds position 2, so
        // inserting an item shifts the rows after it.
        size_t menu, item;
        const char* text;
        int command;
        bool grayed, checked;
    };
    const ItemCase cases[] = {
        {0, 0, "Save", 4010, false, false},
        {0, 1, "Statistics report\xE2\x80\xA6", 4011, false, false},  // UTF-8 ellipsis
        {0, 2, nullptr, 0, false, false},
        {0, 3, "Run", 4003, true, false},    {0, 4, "Pause", 4004, true, false},
        {0, 5, nullptr, 0, false, false},    {0, 6, "E&xit", 4001, false, false},
        {1, 0, "&Settings", 4007, false, true}, {2, 0, "&Statistics", 4020, false, false},
        {3, 0, "&Help", 4008, false, false},    {3, 1, "&About", 4002, false, false},
    };
    // The sizes add up to 7 + 1 + 1 + 2 = 11, the number of rows in the table, so an added item
    // fails here even though no row describes it.
    EXPECT_EQ(menu[0].items.size(), 7u);
    EXPECT_EQ(menu[1].items.size(), 1u);
    EXPECT_EQ(menu[2].items.size(), 1u);
    EXPECT_EQ(menu[3].items.size(), 2u);
    for (const ItemCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.menu) + "/" + std::to_string(c.item));
        ASSERT_LT(c.item, menu[c.menu].items.size());
        const MenuItemTemplate& item = menu[c.menu].items[c.item];
        // An entry without text must hold a null pointer; an empty string would not pass.
        if (c.text == nullptr) {
            EXPECT_EQ(item.text, nullptr);
        } else {
            EXPECT_STREQ(item.text, c.text);
        }
        EXPECT_EQ(item.command, c.command);
        EXPECT_EQ(item.grayed, c.grayed);
        EXPECT_EQ(item.checked, c.checked);
    }
}

TEST(AcceleratorTemplate, AltKeysSendTheMenuCommands) {
    const auto& table = acceleratorTemplate();
    // Together with the loop this rules out extra and repeated keys: four entries that must
    // include four different keys leave room for each just once.
    ASSERT_EQ(table.size(), 4u);
    // The numbers are those of the menu test above: 4002 for About, 4008 for Help, 4007 for
    // Settings and 4001 for Exit. Renumbering a command means changing both tests.
    const std::pair<char, int> expected[] = {{'A', 4002}, {'H', 4008}, {'S', 4007}, {'X', 4001}};
    for (const auto& [key, command] : expected) {
        // Without this flag a key missing from the table would pass unnoticed, since the command
        // is compared only on a match.
        bool found = false;
        for (const AcceleratorTemplate& a : table) {
            if (a.key == key) {
                EXPECT_EQ(a.command, command) << key;
                found = true;
            }
        }
        EXPECT_TRUE(found) << key;
    }
}

}  // namespace
}  // namespace caloria
