// The Windows shell with real windows: the dialogs, menu and accelerators as
// the program file carries them, the keys, menu items, accelerators and
// mouse buttons of the shell cases (tests/support/shell_cases.h) through the
// window procedure and the program's message loop, the dialog views over
// dialog windows, the chooser's set-up and the blit of the window surface.
#include <windows.h>

#include <cderr.h>
#include <commdlg.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "loop/run_state.h"
#include "caloria_version.h"
#include "io/start_folder.h"
#include "io/system_path.h"
#include "io/state_file.h"
#include "loop/loop.h"
#include "scenes/scenes.h"
#include "sim/contact_search.h"
#include "sim/state.h"
#include "tests/support/fakes.h"
#include "tests/support/files.h"
#include "tests/support/shell_cases.h"
#include "app/dialogs.h"
#include "render/surface.h"
#include "app/templates.h"
#include "ui/win32/desktop_host.h"
#include "ui/win32/dialog_runner.h"
#include "ui/win32/main_window.h"
#include "ui/win32/resource_script.h"
#include "ui/win32/shell_services.h"
#include "ui/win32/statistics_window.h"

namespace caloria::win32 {
namespace {

using caloria::test::RecordingConsole;
using caloria::test::InputKind;
using caloria::test::Modifier;
using caloria::test::MouseButton;
using caloria::test::joinedLines;
using caloria::test::observeSettings;
using caloria::test::startShellCase;
using caloria::test::shellCaseDifferences;
using caloria::test::shellCaseIdentifier;
using caloria::test::shellCases;
using caloria::test::ShellCase;
using caloria::test::ShellInput;
using caloria::test::ShellObservation;

HINSTANCE module() { return GetModuleHandleA(nullptr); }

std::string windowText(HWND window) {
    char buffer[512] = {};
    GetWindowTextA(window, buffer, sizeof buffer);
    return buffer;
}

std::string className(HWND window) {
    char buffer[64] = {};
    GetClassNameA(window, buffer, sizeof buffer);
    return buffer;
}

// A top-level window of this process with the given caption, waited for up
// to a few seconds; null when none appears.
HWND waitForWindow(const char* caption) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        HWND found = nullptr;
        while ((found = FindWindowExA(nullptr, found, nullptr, caption)) != nullptr) {
            DWORD process = 0;
            GetWindowThreadProcessId(found, &process);
            if (process == GetCurrentProcessId() && IsWindowVisible(found)) return found;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return nullptr;
}

void click(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// The visible message boxes and other dialog-class windows of this process
// with the given caption.
std::vector<HWND> dialogWindows(const char* caption) {
    std::vector<HWND> found;
    HWND window = nullptr;
    while ((window = FindWindowExA(nullptr, window, "#32770", caption)) != nullptr) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId() && IsWindowVisible(window)) found.push_back(window);
    }
    return found;
}

std::string currentDirectory() {
    char buffer[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, buffer);
    return buffer;
}

// The width the control's text takes on one line in its own font.
int textWidthInControl(HWND control) {
    char text[256] = {};
    const int length = GetWindowTextA(control, text, sizeof text);
    const HDC dc = GetDC(control);
    const HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    RECT box{0, 0, 0, 0};
    DrawTextA(dc, text, length, &box, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
    return box.right - box.left;
}

int lineHeightInControl(HWND control) {
    const HDC dc = GetDC(control);
    const HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
    return metrics.tmHeight;
}

// The first character the single-line edit field of a drop-down shows.
int firstVisibleCharacter(HWND combo) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    if (!GetComboBoxInfo(combo, &info)) return -1;
    return static_cast<int>(SendMessageA(info.hwndItem, EM_GETFIRSTVISIBLELINE, 0, 0));
}

// Serves this thread's messages until done is set.
void pumpUntil(const std::atomic<bool>& done) {
    while (!done.load()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
}

// ------------------------------------------------------------ resources

TEST(Win32Resources, EveryDialogIsBuiltAsItsTemplateSays) {
    for (const DialogTemplate& t : dialogTemplates()) {
        SCOPED_TRACE(t.caption);
        const HWND dialog = CreateDialogParamA(module(), MAKEINTRESOURCEA(t.resourceId), nullptr, dialogProcedure, 0);
        ASSERT_NE(dialog, nullptr) << "error " << GetLastError();
        EXPECT_EQ(windowText(dialog), t.caption);

        // Close box only: no minimize or maximize box, no sizing border.
        const LONG style = GetWindowLongA(dialog, GWL_STYLE);
        EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_POPUP), WS_CAPTION | WS_SYSMENU | WS_POPUP);
        EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);

        // The controls come in template order, whatever their ids.
        HWND control = GetWindow(dialog, GW_CHILD);
        for (const ControlTemplate& c : t.controls) {
            SCOPED_TRACE(c.text);
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(GetDlgCtrlID(control) & 0xFFFF, c.id & 0xFFFF);
            EXPECT_STRCASEEQ(className(control).c_str(), controlClassName(c.controlClass));
            if (c.controlClass != ControlClass::ComboBox) {
                EXPECT_EQ(windowText(control), c.text);
            }

            DWORD expected = controlStyle(c);
            const DWORD actual = static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE));
            if (c.controlClass == ControlClass::Edit) {
                // The dialog manager draws an edit field's border as a sunken
                // client edge.
                const DWORD extended = static_cast<DWORD>(GetWindowLongA(control, GWL_EXSTYLE));
                EXPECT_TRUE((actual & WS_BORDER) || (extended & WS_EX_CLIENTEDGE));
                expected &= ~static_cast<DWORD>(WS_BORDER);
            }
            // A combo box hands its scroll bar on to its list.
            if (c.controlClass == ControlClass::ComboBox) expected &= ~static_cast<DWORD>(WS_VSCROLL);
            EXPECT_EQ(actual & expected, expected);
            EXPECT_EQ((actual & WS_TABSTOP) != 0, (c.style & StyleTabStop) != 0);

            // Place and size are each scaled from dialog units.
            RECT place{c.x, c.y, c.x, c.y};
            RECT size{0, 0, c.width, c.height};
            MapDialogRect(dialog, &place);
            MapDialogRect(dialog, &size);
            RECT placed;
            GetWindowRect(control, &placed);
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&placed), 2);
            EXPECT_EQ(placed.left, place.left);
            EXPECT_EQ(placed.top, place.top);
            EXPECT_EQ(placed.right - placed.left, size.right);
            // A drop-down's window is its edit field; the height given
            // includes the list.
            if (c.controlClass != ControlClass::ComboBox) {
                EXPECT_EQ(placed.bottom - placed.top, size.bottom);
            }
            control = GetWindow(control, GW_HWNDNEXT);
        }
        EXPECT_EQ(control, nullptr) << "a control the template does not have";
        DestroyWindow(dialog);
    }
}

// Every label shows its whole text on one line, in its own place and size
// (the test above checks those): "# Balls" is wider than its field in the
// dialog's bold font.
TEST(Win32Resources, EveryLabelShowsItsWholeText) {
    for (const DialogTemplate& t : dialogTemplates()) {
        SCOPED_TRACE(t.caption);
        const HWND dialog = CreateDialogParamA(module(), MAKEINTRESOURCEA(t.resourceId), nullptr, dialogProcedure, 0);
        ASSERT_NE(dialog, nullptr);
        for (HWND control = GetWindow(dialog, GW_CHILD); control != nullptr;
             control = GetWindow(control, GW_HWNDNEXT)) {
            if (className(control) != "Static" || windowText(control).empty()) continue;
            SCOPED_TRACE(windowText(control));
            RECT client;
            GetClientRect(control, &client);
            // Labels with room for two lines or more wrap by design.
            if (client.bottom >= 2 * lineHeightInControl(control)) continue;
            EXPECT_LE(textWidthInControl(control), client.right);
        }
        DestroyWindow(dialog);
    }
}

// Where the dialog font is wider than the template counted on (as the bold
// MS Sans Serif of Windows is for "# Balls"), the label gets a font in which
// its text fits, in its own place and size.
TEST(Win32Resources, ALabelTooNarrowForItsTextGetsAFontThatFits) {
    const HWND dialog =
        CreateDialogParamA(module(), MAKEINTRESOURCEA(fixedSizeTemplateId), nullptr, dialogProcedure, 0);
    ASSERT_NE(dialog, nullptr);
    HWND label = nullptr;
    for (HWND control = GetWindow(dialog, GW_CHILD); control != nullptr; control = GetWindow(control, GW_HWNDNEXT)) {
        if (windowText(control) == "# Balls") label = control;
    }
    ASSERT_NE(label, nullptr);
    const HFONT wide = CreateFontA(-15, 0, 0, 0, FW_HEAVY, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
    SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(wide), FALSE);
    RECT client, before, after;
    GetClientRect(label, &client);
    GetWindowRect(label, &before);
    ASSERT_GT(textWidthInControl(label), client.right) << "the text fits: nothing to mend";

    fitLabels(dialog);
    GetWindowRect(label, &after);
    EXPECT_LE(textWidthInControl(label), client.right);
    EXPECT_NE(reinterpret_cast<HFONT>(SendMessageA(label, WM_GETFONT, 0, 0)), wide);
    EXPECT_TRUE(EqualRect(&before, &after));
    EXPECT_EQ(windowText(label), "# Balls");
    DestroyWindow(dialog);
    DeleteObject(wide);
}

// The menu as the shells' table says it must be, with the command ids of
// the program's own table.
TEST(Win32Resources, MenuHoldsTheTableItems) {
    const HMENU menu = LoadMenuA(module(), MAKEINTRESOURCEA(mainMenuResourceId));
    ASSERT_NE(menu, nullptr);
    const auto& expected = test::expectedMenuBar();
    const auto& table = mainMenuTemplate();
    ASSERT_EQ(GetMenuItemCount(menu), static_cast<int>(expected.size()));
    ASSERT_EQ(table.size(), expected.size());
    for (size_t m = 0; m < expected.size(); ++m) {
        char title[64] = {};
        GetMenuStringA(menu, static_cast<UINT>(m), title, sizeof title, MF_BYPOSITION);
        EXPECT_STREQ(title, expected[m].title);
        const HMENU popup = GetSubMenu(menu, static_cast<int>(m));
        ASSERT_NE(popup, nullptr);
        ASSERT_EQ(GetMenuItemCount(popup), static_cast<int>(expected[m].items.size()));
        ASSERT_EQ(table[m].items.size(), expected[m].items.size());
        for (size_t i = 0; i < expected[m].items.size(); ++i) {
            const test::ExpectedMenuItem& item = expected[m].items[i];
            // The tables hold UTF-8, the resources UTF-16.
            wchar_t text[64] = {};
            MENUITEMINFOW info{};
            info.cbSize = sizeof info;
            info.fMask = MIIM_ID | MIIM_STATE | MIIM_FTYPE | MIIM_STRING;
            info.dwTypeData = text;
            info.cch = sizeof text / sizeof text[0];
            ASSERT_TRUE(GetMenuItemInfoW(popup, static_cast<UINT>(i), TRUE, &info));
            if (item.text == nullptr) {
                EXPECT_TRUE(info.fType & MFT_SEPARATOR);
                continue;
            }
            SCOPED_TRACE(item.text);
            wchar_t wanted[64] = {};
            ASSERT_GT(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, item.text, -1, wanted, 64), 0);
            EXPECT_STREQ(text, wanted);
            EXPECT_EQ(static_cast<int>(info.wID), table[m].items[i].command);
            EXPECT_EQ((info.fState & MFS_GRAYED) != 0, !item.enabled);
            EXPECT_EQ((info.fState & MFS_CHECKED) != 0, item.checked);
        }
    }
    DestroyMenu(menu);
}

TEST(Win32Resources, AcceleratorsAreAltLetters) {
    const HACCEL table = LoadAcceleratorsA(module(), MAKEINTRESOURCEA(acceleratorTableResourceId));
    ASSERT_NE(table, nullptr);
    ACCEL entries[16];
    const int count = CopyAcceleratorTableA(table, entries, 16);
    const auto& expected = acceleratorTemplate();
    ASSERT_EQ(count, static_cast<int>(expected.size()));
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(expected[i].key);
        EXPECT_EQ(entries[i].fVirt & (FVIRTKEY | FALT | FSHIFT | FCONTROL), FVIRTKEY | FALT);
        EXPECT_EQ((entries[i].fVirt & FNOINVERT) != 0, expected[i].noInvert);
        EXPECT_EQ(entries[i].key, expected[i].key);
        EXPECT_EQ(entries[i].cmd, expected[i].command);
    }
}

TEST(Win32Resources, ProgramFileCarriesItsIconsAndManifest) {
    for (int id : {100, 101, 102}) {
        SCOPED_TRACE(id);
        EXPECT_NE(FindResourceA(module(), MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(14)), nullptr);  // RT_GROUP_ICON
        // 16 x 16 and 32 x 32, 16 colours each.
        for (int size : {16, 32}) {
            const HANDLE icon = LoadImageA(module(), MAKEINTRESOURCEA(id), IMAGE_ICON, size, size, 0);
            EXPECT_NE(icon, nullptr);
            if (icon != nullptr) DestroyIcon(static_cast<HICON>(icon));
        }
    }
    const HRSRC found = FindResourceA(module(), MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));  // RT_MANIFEST
    ASSERT_NE(found, nullptr);
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module(), found)));
    const std::string manifest(bytes, SizeofResource(module(), found));
    EXPECT_NE(manifest.find("level=\"asInvoker\" uiAccess=\"false\""), std::string::npos);
    EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
}

// Both program files are started with a manifest: as invoker, on the same
// systems, and with paths longer than MAX_PATH where the system allows them.
TEST(Win32Resources, ProgramFilesCarryAManifestWithTheirSystemsAndLongPaths) {
    for (const char* file : {CALORIA_DESKTOP_PROGRAM, CALORIA_BATCH}) {
        SCOPED_TRACE(file);
        const HMODULE program = LoadLibraryExA(file, nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(program, nullptr);
        const HRSRC found = FindResourceA(program, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));  // RT_MANIFEST
        ASSERT_NE(found, nullptr);
        const auto* bytes = static_cast<const char*>(LockResource(LoadResource(program, found)));
        const std::string manifest(bytes, SizeofResource(program, found));
        for (const char* part : {"level=\"asInvoker\" uiAccess=\"false\"", ">true</longPathAware>",
                                 "{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
                                 "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
                                 "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", "version=\"" CALORIA_VERSION ".0\""}) {
            EXPECT_NE(manifest.find(part), std::string::npos) << part;
        }
        FreeLibrary(program);
    }
}

// Windows shows these in a program file's properties.
TEST(Win32Resources, ProgramFilesCarryTheirVersion) {
    struct Case {
        const char* file;
        const char* description;
    };
    for (const Case& c : {Case{CALORIA_DESKTOP_PROGRAM, "Caloria"}, Case{CALORIA_BATCH, "Caloria batch runner"}}) {
        SCOPED_TRACE(c.file);
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeA(c.file, &ignored);
        ASSERT_GT(size, 0u);
        std::string data(size, '\0');
        ASSERT_TRUE(GetFileVersionInfoA(c.file, 0, size, data.data()));
        auto text = [&](const char* name) {
            const std::string key = std::string("\\StringFileInfo\\040904b0\\") + name;
            char* value = nullptr;
            UINT length = 0;
            if (!VerQueryValueA(data.data(), key.c_str(), reinterpret_cast<void**>(&value), &length)) return std::string();
            return std::string(value);
        };
        EXPECT_EQ(text("ProductName"), "Caloria");
        EXPECT_EQ(text("ProductVersion"), CALORIA_VERSION);
        EXPECT_EQ(text("FileVersion"), CALORIA_VERSION);
        EXPECT_EQ(text("CompanyName"), "Caloria team");
        EXPECT_EQ(text("FileDescription"), c.description);
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
        EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
        EXPECT_EQ(fixed->dwProductVersionMS, static_cast<DWORD>(MAKELONG(CALORIA_VERSION_MINOR, CALORIA_VERSION_MAJOR)));
        EXPECT_EQ(fixed->dwProductVersionLS, static_cast<DWORD>(MAKELONG(0, CALORIA_VERSION_PATCH)));
    }
}

// The manifest declares the program aware of the display's scale: per
// monitor (v2) where the system knows it, else the system's scale.
TEST(Win32Resources, ManifestDeclaresDpiAwareness) {
    const HRSRC found = FindResourceA(module(), MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));  // RT_MANIFEST
    ASSERT_NE(found, nullptr);
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module(), found)));
    const std::string manifest(bytes, SizeofResource(module(), found));
    EXPECT_NE(manifest.find(">PerMonitorV2, System</dpiAwareness>"), std::string::npos);
    EXPECT_NE(manifest.find(">true</dpiAware>"), std::string::npos);
    EXPECT_NE(manifest.find("version=\"" CALORIA_VERSION ".0\""), std::string::npos);
    // This test program carries the same manifest: the system took it.
    using GetContext = HANDLE(WINAPI*)();
    using AwarenessOf = int(WINAPI*)(HANDLE);
    const HMODULE user32 = GetModuleHandleA("user32.dll");
    const auto context = reinterpret_cast<GetContext>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetThreadDpiAwarenessContext")));
    const auto awareness = reinterpret_cast<AwarenessOf>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
    if (context == nullptr || awareness == nullptr) GTEST_SKIP() << "no DPI awareness contexts on this system";
    EXPECT_NE(awareness(context()), 0);  // 0 is unaware
}

// ------------------------------------------------------------ main window

class Win32MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(MainWindow::registerClass(module()));
        window = std::make_unique<MainWindow>(*state, host, console, services, [this] { ++quits; });
        // No test starts a browser: a report is only noted as opened.
        window->setReportOpener([this](const std::string& path) {
            opened.push_back(path);
            return true;
        });
        handle = window->create(module());
        ASSERT_NE(handle, nullptr);
        services.setMainWindow(handle);
        host.setMainWindow(handle);
    }
    void TearDown() override {
        if (IsWindow(handle)) DestroyWindow(handle);
        // Drop the quit message the destruction posted.
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    std::unique_ptr<RunState> state = std::make_unique<RunState>();
    RecordingConsole console;
    ShellServices services{*state, console, nullptr};
    DesktopHost host{*state, console, services};
    std::unique_ptr<MainWindow> window;
    HWND handle = nullptr;
    int quits = 0;
    std::vector<std::string> opened;
};

TEST_F(Win32MainWindowTest, ShowsTheWholeSurfaceAndHasNoSizingBorder) {
    RECT client;
    GetClientRect(handle, &client);
    EXPECT_EQ(client.right, 1210);
    EXPECT_EQ(client.bottom, 700);
    RECT outer;
    GetWindowRect(handle, &outer);
    EXPECT_EQ(outer.left, 10);
    EXPECT_EQ(outer.top, 0);
    const LONG style = GetWindowLongA(handle, GWL_STYLE);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & (WS_MAXIMIZEBOX | WS_THICKFRAME));
    EXPECT_EQ(windowText(handle), "Caloria");
    EXPECT_NE(GetMenu(handle), nullptr);
    EXPECT_TRUE(GetClassLongA(handle, GCL_STYLE) & CS_OWNDC);
}

// At any scale of the display the room keeps its pixels: with
// CALORIA_TEST_DPI set (scripts/test-windows sets the system's scale to 150 %
// and runs this test again), the system must report that scale, so the check
// of the client area is made at it.
TEST_F(Win32MainWindowTest, ClientAreaKeepsItsPixelsAtTheSystemScale) {
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    if (const char* expected = std::getenv("CALORIA_TEST_DPI")) {
        EXPECT_EQ(dpi, std::atoi(expected));
    }
    RECT client;
    GetClientRect(handle, &client);
    EXPECT_EQ(client.right, 1210) << "at " << dpi << " dpi";
    EXPECT_EQ(client.bottom, 700) << "at " << dpi << " dpi";
}

// "E&xit" closes the worker's handle as the window goes (the thread runs
// on), and the message loop ends with 0.
TEST_F(Win32MainWindowTest, ExitClosesTheWorkersHandleAndEndsTheLoopWithZero) {
    const HANDLE worker = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    window->setWorkerThread(worker);
    SendMessageA(handle, WM_COMMAND, commandExit, 0);
    EXPECT_FALSE(IsWindow(handle));
    DWORD flags = 0;
    EXPECT_FALSE(GetHandleInformation(worker, &flags));
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 0u);
    EXPECT_EQ(quits, 0);
}

TEST_F(Win32MainWindowTest, ParametersFromTheMenuChangeTheStateAtOnce) {
    const double heat = state->addedHeat.get();
    std::string shown;
    std::thread user([&] {
        const HWND dialog = waitForWindow("Parameters");
        if (dialog == nullptr) return;
        char text[32] = {};
        GetDlgItemTextA(dialog, idAddedHeatValue, text, sizeof text);
        shown = text;
        click(dialog, idAddedHeatLarger);
        GetDlgItemTextA(dialog, idAddedHeatValue, text, sizeof text);
        shown += std::string("|") + text;
        click(dialog, idOk);
    });
    SendMessageA(handle, WM_COMMAND, commandSettings, 0);
    user.join();
    EXPECT_EQ(shown, "1.275|1.276");
    EXPECT_EQ(state->addedHeat.get(), 0.001 + heat);
    EXPECT_EQ(console.output, settingsLine(*state));
}

TEST_F(Win32MainWindowTest, StartupDialogRunsOnTheWorkerOwnedByTheMainWindow) {
    ShowWindow(handle, SW_SHOWNOACTIVATE);
    std::atomic<bool> done{false};
    bool ownerDisabled = false;
    HWND owner = nullptr;
    std::thread worker([&] {
        std::thread user([&] {
            const HWND dialog = waitForWindow("Population choice");
            if (dialog == nullptr) return;
            ownerDisabled = !IsWindowEnabled(handle);
            owner = GetWindow(dialog, GW_OWNER);
            click(dialog, idMixedSizes);
            click(dialog, idOk);
        });
        host.runStartupDialog(StartupDialog::PopulationChoice);
        user.join();
        done = true;
    });
    pumpUntil(done);
    worker.join();
    EXPECT_EQ(owner, handle);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(handle));
    EXPECT_EQ(state->populationType, PopulationType::Mixed);
}

// Outputs switched off for want of disk space: the console lines, and one
// message box above the main window however often the worker tells it while
// the box is open; the worker is not held up by it.
TEST_F(Win32MainWindowTest, DiskSpaceShowsOneMessageBox) {
    std::atomic<bool> done{false};
    size_t boxes = 0;
    std::string text;
    std::thread user([&] {
        for (int i = 0; i < 400 && dialogWindows("Caloria").empty(); ++i) Sleep(25);
        Sleep(500);  // time for a second box to show, were there one
        const std::vector<HWND> shown = dialogWindows("Caloria");
        boxes = shown.size();
        if (!shown.empty()) {
            for (HWND child = GetWindow(shown[0], GW_CHILD); child != nullptr;
                 child = GetWindow(child, GW_HWNDNEXT)) {
                text += windowText(child) + "|";
            }
            PostMessageA(shown[0], WM_COMMAND, IDOK, 0);
        }
        done = true;
    });
    for (const char* kind : {"Snapshots", "Frame logs"}) {
        StepResult step;
        step.switchedOffReasons = std::string(kind) + " switched off: no room\n";
        step.switchedOffLines = "a key is FALSE\n" + step.switchedOffReasons;
        reportStep(host, step);
    }
    pumpUntil(done);
    user.join();
    EXPECT_EQ(console.output, "a key is FALSE\nSnapshots switched off: no room\n"
                              "a key is FALSE\nFrame logs switched off: no room\n");
    EXPECT_EQ(boxes, 1u);
    EXPECT_NE(text.find("Snapshots switched off: no room"), std::string::npos) << text;
    // Nothing more waits to be shown.
    std::atomic<bool> settled{false};
    std::thread waiter([&] {
        Sleep(300);
        settled = true;
    });
    pumpUntil(settled);
    waiter.join();
    EXPECT_TRUE(dialogWindows("Caloria").empty());
}

TEST_F(Win32MainWindowTest, PaintReplacesTheWindowSurfaceByTheBackBuffer) {
    host.drawOnBackBufferAlone().drawDisc(100, 100, 140, 140, 0x0000FF00u);
    host.drawOnWindowAlone().fillBlack(0, 0, 1210, 700);
    ShowWindow(handle, SW_SHOWNOACTIVATE);
    InvalidateRect(handle, nullptr, FALSE);
    UpdateWindow(handle);
    EXPECT_EQ(host.window().pixel(120, 120), 0x0000FF00u);
}

// ------------------------------------------------------------ shell cases

// Answers every dialog of this process that comes up while it runs with
// Cancel, as Escape would, noting its caption and whether it was modal over
// owner (owned by it, which was disabled meanwhile).
class DialogAnswerer {
public:
    explicit DialogAnswerer(HWND owner) : owner_(owner), thread_([this] { run(); }) {}
    ~DialogAnswerer() { finish(); }
    // Stops answering; captions and overOwner are read after it.
    void finish() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

    std::vector<std::string> captions;
    bool overOwner = true;

private:
    void run() {
        std::vector<HWND> answered;
        while (!stop_) {
            HWND dialog = nullptr;
            while ((dialog = FindWindowExA(nullptr, dialog, "#32770", nullptr)) != nullptr) {
                DWORD process = 0;
                GetWindowThreadProcessId(dialog, &process);
                if (process != GetCurrentProcessId() || !IsWindowVisible(dialog)) continue;
                bool seen = false;
                for (HWND done : answered) seen = seen || done == dialog;
                if (seen) continue;
                answered.push_back(dialog);
                captions.push_back(windowText(dialog));
                overOwner = overOwner && GetWindow(dialog, GW_OWNER) == owner_ && !IsWindowEnabled(owner_);
                PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            }
            Sleep(10);
        }
    }

    HWND owner_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Each row of the shell cases, made in the real window: its messages posted
// and served by the program's own message loop (accelerators first).
class Win32ShellCaseTest : public Win32MainWindowTest, public ::testing::WithParamInterface<size_t> {
protected:
    ShellObservation drive(const ShellCase& shellCase) {
        ShellObservation seen;
        const std::filesystem::path folder = scratch.path() / "not made yet";
        seen.outputFolder = folder.string() + "\\";
        startShellCase(shellCase, seen.outputFolder, *state);

        DialogAnswerer answerer(handle);
        const ShellInput& input = shellCase.input;
        switch (input.kind) {
            case InputKind::Key: {
                BYTE keys[256];
                GetKeyboardState(keys);
                const BYTE held = input.modifier == Modifier::Alt ? VK_MENU : VK_SHIFT;
                if (input.modifier != Modifier::None) {
                    keys[held] = 0x80;
                    SetKeyboardState(keys);
                }
                // With Alt held the system sends a system key; bit 29 tells
                // Alt, bit 30 an auto-repeat.
                const UINT message = input.modifier == Modifier::Alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
                const LPARAM alt = input.modifier == Modifier::Alt ? LPARAM(1) << 29 : 0;
                PostMessageA(handle, message, static_cast<WPARAM>(input.key), alt | 1);
                for (int i = 0; i < input.autoRepeats; ++i) {
                    PostMessageA(handle, message, static_cast<WPARAM>(input.key), alt | (LPARAM(1) << 30) | 1);
                }
                serveMessages();
                keys[held] = 0;
                SetKeyboardState(keys);
                break;
            }
            case InputKind::MenuItem: {
                const UINT command = menuCommand(input.menu, input.item);
                if (command == 0) {
                    seen.undelivered = "no item " + input.item + " in the menu " + input.menu;
                    break;
                }
                // What the system sends when the item is picked.
                PostMessageA(handle, WM_COMMAND, MAKEWPARAM(command, 0), 0);
                serveMessages();
                break;
            }
            case InputKind::MouseClick: {
                const UINT down = input.button == MouseButton::Left    ? WM_LBUTTONDOWN
                                  : input.button == MouseButton::Right ? WM_RBUTTONDOWN
                                                                       : WM_MBUTTONDOWN;
                // Each button's up message follows its down message.
                PostMessageA(handle, down, 0, MAKELPARAM(600, 300));
                serveMessages();
                seen.repaintAfterPress = state->repaintRequest.get() == 0;
                PostMessageA(handle, down + 1, 0, MAKELPARAM(600, 300));
                serveMessages();
                break;
            }
            case InputKind::CloseBox:
                PostMessageA(handle, WM_SYSCOMMAND, SC_CLOSE, 0);
                serveMessages();
                break;
        }
        answerer.finish();

        seen.dialogs = answerer.captions;
        seen.dialogsOverMainWindow = answerer.overOwner;
        seen.console = console.output;
        observeSettings(*state, seen);
        seen.pagesOpened = opened;
        seen.reportPage = test::readFile(folder / "Report.html");
        seen.statisticsOpen = window->statisticsWindow() != nullptr && window->statisticsWindow()->isOpen();
        seen.quits = quits;
        seen.windowClosed = !IsWindow(handle);
        return seen;
    }

    // Serves the posted messages as the program's loop does, until none is
    // left or the loop's end is asked for.
    void serveMessages() {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) return;
            loopMessage(message, accelerators);
        }
    }

    // The command of the item with that text in the main window's menu of
    // that title, as the window holds it; 0 for none.
    UINT menuCommand(const std::string& title, const std::string& text) const {
        const HMENU bar = GetMenu(handle);
        for (int m = 0; m < GetMenuItemCount(bar); ++m) {
            if (menuText(bar, m) != wideText(title)) continue;
            const HMENU popup = GetSubMenu(bar, m);
            for (int i = 0; i < GetMenuItemCount(popup); ++i) {
                if (menuText(popup, i) == wideText(text)) return GetMenuItemID(popup, i);
            }
        }
        return 0;
    }
    static std::wstring menuText(HMENU menu, int position) {
        wchar_t text[64] = {};
        GetMenuStringW(menu, static_cast<UINT>(position), text, 64, MF_BYPOSITION);
        return text;
    }

    const test::ScratchFolder scratch{"shell-case"};
    const HACCEL accelerators = LoadAcceleratorsA(module(), MAKEINTRESOURCEA(acceleratorTableResourceId));
};

TEST_P(Win32ShellCaseTest, DoesWhatItsRowSays) {
    const ShellCase& shellCase = shellCases()[GetParam()];
    const ShellObservation seen = drive(shellCase);
    const std::vector<std::string> differences = shellCaseDifferences(shellCase, seen);
    EXPECT_TRUE(differences.empty()) << joinedLines(differences);
    // The main window takes input again once a dialog has gone.
    if (IsWindow(handle)) {
        EXPECT_TRUE(IsWindowEnabled(handle));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, Win32ShellCaseTest, ::testing::Range<size_t>(0, shellCases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return shellCaseIdentifier(shellCases()[info.param]);
                         });

// ------------------------------------------------------------ dialog views

class Win32DialogTest : public ::testing::Test {
protected:
    // Runs logic's dialog modally on this thread while user acts on it from
    // another; returns what the dialog ended with.
    INT_PTR run(DialogLogic& logic, const std::function<void(HWND)>& user) {
        std::thread acting([&] {
            const HWND dialog = waitForWindow(logic.dialogTemplate().caption);
            if (dialog != nullptr) user(dialog);
        });
        const INT_PTR result = runDialog(nullptr, logic.dialogTemplate().resourceId, logic);
        acting.join();
        return result;
    }

    std::unique_ptr<RunState> state = std::make_unique<RunState>();
    RecordingConsole console;
    caloria::test::FakeServices services;
};

TEST_F(Win32DialogTest, FixedSizeListShowsTheRowsAndAChoiceAppliesItsRow) {
    FixedSizeDialog logic(*state);
    int entries = 0;
    std::string entry14, count, radius;
    const INT_PTR result = run(logic, [&](HWND dialog) {
        const HWND list = GetDlgItem(dialog, idPresetList);
        entries = static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0));
        char text[64] = {};
        SendMessageA(list, CB_GETLBTEXT, 14, reinterpret_cast<LPARAM>(text));
        entry14 = text;
        // What choosing an entry with the mouse sends.
        SendMessageA(list, CB_SETCURSEL, 14, 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(idPresetList, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        GetDlgItemTextA(dialog, idBallCount, text, sizeof text);
        count = text;
        GetDlgItemTextA(dialog, idRadiusDisplay, text, sizeof text);
        radius = text;
        click(dialog, idOk);
    });
    EXPECT_EQ(result, idOk);
    EXPECT_EQ(entries, 17);
    EXPECT_EQ(entry14, "Balls = 8000 radius = 4.2");
    EXPECT_EQ(count, "8000");
    EXPECT_EQ(radius, "4.1");
    EXPECT_EQ(state->ballCount, 8000);
    EXPECT_EQ(state->ballRadius, 4.1);
}

// The preset list's field is narrower than its texts: it shows their start,
// where the count is, when the dialog opens and after a choice.
TEST_F(Win32DialogTest, FixedSizeListShowsTheStartOfItsText) {
    FixedSizeDialog logic(*state);
    int atOpen = -1, scrolled = -1, afterChoice = -1;
    std::string shown;
    run(logic, [&](HWND dialog) {
        const HWND list = GetDlgItem(dialog, idPresetList);
        atOpen = firstVisibleCharacter(list);
        // A larger font than the dialog's, so that no text fits the field
        // whatever the platform's own font.
        const HFONT large = CreateFontA(-28, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
        SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(large), TRUE);
        SendMessageA(list, CB_SETCURSEL, 14, 0);
        // Where a platform's combo box may leave the caret after a choice:
        // behind the text, with the field scrolled to its end.
        COMBOBOXINFO info{};
        info.cbSize = sizeof info;
        GetComboBoxInfo(list, &info);
        SendMessageA(info.hwndItem, EM_SETSEL, 40, 40);
        SendMessageA(info.hwndItem, EM_SCROLLCARET, 0, 0);
        scrolled = firstVisibleCharacter(list);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(idPresetList, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(idPresetList, CBN_CLOSEUP), reinterpret_cast<LPARAM>(list));
        shown = windowText(list);
        Sleep(300);
        afterChoice = firstVisibleCharacter(list);
        click(dialog, idOk);
        DeleteObject(large);
    });
    EXPECT_EQ(shown, "Balls = 8000 radius = 4.2");
    EXPECT_GT(scrolled, 0) << "the field was not scrolled: nothing to show";
    EXPECT_EQ(atOpen, 0);
    EXPECT_EQ(afterChoice, 0);
}

// Closed, the preset list shows each entry whole, at any scale of the display
// (scripts/test-windows runs this again at 150 %), with an average character
// to spare for a font that draws a little wider, and within the dialog; so
// does its open list.
TEST_F(Win32DialogTest, FixedSizeListShowsEveryEntryWhole) {
    FixedSizeDialog logic(*state);
    std::vector<std::string> cut;
    int entries = 0;
    bool inside = false;
    run(logic, [&](HWND dialog) {
        const HWND list = GetDlgItem(dialog, idPresetList);
        entries = static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0));
        COMBOBOXINFO info{};
        info.cbSize = sizeof info;
        GetComboBoxInfo(list, &info);
        const int dropped = static_cast<int>(SendMessageA(list, CB_GETDROPPEDWIDTH, 0, 0));
        RECT field;
        GetClientRect(info.hwndItem, &field);
        const LRESULT margins = SendMessageA(info.hwndItem, EM_GETMARGINS, 0, 0);
        const int shown = field.right - LOWORD(margins) - HIWORD(margins);
        const HDC dc = GetDC(info.hwndItem);
        const HGDIOBJ previous =
            SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(info.hwndItem, WM_GETFONT, 0, 0)));
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc, &metrics);
        for (int i = 0; i < entries; ++i) {
            SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            const std::string text = windowText(info.hwndItem);
            SIZE size{};
            GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
            // Where the field draws its last character, and that character's end.
            const LRESULT last = SendMessageA(info.hwndItem, EM_POSFROMCHAR, text.size() - 1, 0);
            SIZE lastSize{};
            GetTextExtentPoint32A(dc, text.c_str() + text.size() - 1, 1, &lastSize);
            const int lastEnd = static_cast<short>(LOWORD(last)) + lastSize.cx;
            if (firstVisibleCharacter(list) != 0 || lastEnd > field.right - HIWORD(margins) ||
                size.cx + metrics.tmAveCharWidth > shown || size.cx > dropped) {
                cut.push_back(text + ": " + std::to_string(size.cx) + " pixels, ends at " + std::to_string(lastEnd) +
                              ", the field shows " + std::to_string(shown));
            }
        }
        SelectObject(dc, previous);
        ReleaseDC(info.hwndItem, dc);
        RECT face, client;
        GetWindowRect(list, &face);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&face), 2);
        GetClientRect(dialog, &client);
        inside = face.left >= 0 && face.right <= client.right;
        click(dialog, idOk);
    });
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    if (const char* expected = std::getenv("CALORIA_TEST_DPI")) {
        EXPECT_EQ(dpi, std::atoi(expected));
    }
    EXPECT_EQ(entries, 17);
    EXPECT_TRUE(cut.empty()) << "at " << dpi << " dpi: " << cut.front();
    EXPECT_TRUE(inside);
}

TEST_F(Win32DialogTest, RandomSizeReadsTheTypedCount) {
    RandomSizeDialog logic(*state, console);
    const INT_PTR result = run(logic, [&](HWND dialog) {
        SetDlgItemTextA(dialog, idBallCount, "12abc");
        click(dialog, idOk);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(state->ballCount, 12);
}

TEST_F(Win32DialogTest, AutoLoggingCheckBoxTogglesTheSnapshots) {
    LoggingDialog logic(*state, console, services);
    bool checkedAfterFirst = false;
    const INT_PTR result = run(logic, [&](HWND dialog) {
        click(dialog, idAutoLogging);
        checkedAfterFirst = IsDlgButtonChecked(dialog, idAutoLogging) == BST_CHECKED;
        click(dialog, idAutoLogging);
        click(dialog, idAutoLogging);
        // Escape and the close box send Cancel.
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(result, idCancel);
    EXPECT_TRUE(checkedAfterFirst);
    EXPECT_EQ(state->screenFlag, 1);
    EXPECT_EQ(console.output, "full path::> \nfull path::> \n");
}

// ------------------------------------------------------------ chooser

TEST(Win32Chooser, IsSetUpWithTheTwoFiltersTheOverwriteQuestionAndTheCurrentFolderKept) {
    std::vector<wchar_t> path(chooserPathCapacity), title(chooserPathCapacity);
    OPENFILENAMEW dialog;
    setUpFolderDialog(dialog, nullptr, path.data(), title.data(), chooserPathCapacity);
    const wchar_t filters[] = L"Data Files (*.DAT)\0*.dat\0All Files (*.*)\0*.*\0";
    EXPECT_EQ(std::memcmp(dialog.lpstrFilter, filters, sizeof filters), 0);
    EXPECT_EQ(dialog.nFilterIndex, 0u);
    EXPECT_EQ(dialog.Flags, static_cast<DWORD>(OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR));
    EXPECT_EQ(std::wstring(dialog.lpstrDefExt), L"bmp");
    EXPECT_EQ(dialog.lpstrFile, path.data());
    // The longest path the wide functions take.
    EXPECT_EQ(dialog.nMaxFile, 32768u);
    EXPECT_EQ(dialog.lpstrFileTitle, title.data());
    EXPECT_EQ(dialog.nMaxFileTitle, 32768u);
    EXPECT_EQ(dialog.lStructSize, sizeof(OPENFILENAMEW));
}

TEST(Win32Chooser, AFailureIsToldByItsCodeAndMeaning) {
    struct Case {
        DWORD error;
        const char* text;
    };
    const Case cases[] = {
        {FNERR_BUFFERTOOSMALL, "error 0x3003: the path chosen is longer than the chooser can return"},
        {FNERR_INVALIDFILENAME, "error 0x3002: the file name is not valid"},
        {CDERR_MEMALLOCFAILURE, "error 0x0009: there was not enough memory"},
        {CDERR_DIALOGFAILURE, "error 0xFFFF: the dialog could not be shown"},
    };
    for (const Case& c : cases) EXPECT_EQ(chooserFailureText(c.error), c.text);
}

TEST(Win32Chooser, CancelLeavesTheOutputFolderEmpty) {
    auto state = std::make_unique<RunState>();
    RecordingConsole console;
    state->logFolder.set("C:\\before\\");
    ShellServices services(*state, console, nullptr);
    std::thread user([] {
        const HWND chooser = waitForWindow("Save As");
        if (chooser != nullptr) PostMessageA(chooser, WM_COMMAND, IDCANCEL, 0);
    });
    services.chooseLogFolder();
    user.join();
    EXPECT_EQ(state->logFolder.get(), "");
    EXPECT_EQ(services.lastChosenPath(), "");
    // A cancel is no failure.
    EXPECT_TRUE(console.problems.empty());
}

// The chooser's file name field: a combo box in newer templates, an edit
// field in older ones.
HWND chooserNameField(HWND chooser) {
    if (const HWND combo = GetDlgItem(chooser, 0x47c)) return combo;  // cmb13
    return GetDlgItem(chooser, 0x480);                                // edt1
}

// Types a name (UTF-8) in the running chooser and presses its OK button.
void typeInChooser(HWND chooser, const std::string& name) {
    SetWindowTextW(chooserNameField(chooser), wideText(name).c_str());
    PostMessageA(chooser, WM_COMMAND, IDOK, 0);
}

// The folder the running chooser shows, as the system reports its current
// folder while the user browses; empty when it does not get there in time.
bool waitForChooserFolder(HWND chooser, const std::string& folder) {
    std::wstring wanted = wideText(folder);
    if (!wanted.empty() && wanted.back() == L'\\') wanted.pop_back();
    for (int i = 0; i < 200; ++i) {
        wchar_t shown[MAX_PATH] = {};
        // CDM_GETFOLDERPATH: the folder the dialog is in.
        SendMessageW(chooser, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(shown));
        if (lstrcmpiW(shown, wanted.c_str()) == 0) return true;
        Sleep(25);
    }
    return false;
}

bool fileExists(const std::string& path) {
    return GetFileAttributesW(systemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Browsing in the chooser moves no current folder, and after a cancel every
// output goes to the start folder: state file, frame logs and the statistics
// report alike, the report named on the console by its whole path.
TEST_F(Win32MainWindowTest, AfterABrowseAndCancelTheReportGoesToTheStartFolder) {
    const std::string before = currentDirectory();
    const test::ScratchFolder scratch("start");
    const std::string start = scratch.path().string() + "\\";
    const std::string browsed = start + "browsed\\";
    CreateDirectoryA(browsed.c_str(), nullptr);
    ASSERT_TRUE(SetCurrentDirectoryA(start.c_str()));
    anchorToStartFolder(*state);

    bool browsedThere = false;
    std::string currentWhileBrowsing;
    std::thread canceller([&] {
        const HWND chooser = waitForWindow("Save As");
        if (chooser == nullptr) return;
        typeInChooser(chooser, browsed);
        browsedThere = waitForChooserFolder(chooser, browsed);
        PostMessageA(chooser, WM_COMMAND, IDCANCEL, 0);
    });
    services.chooseLogFolder();
    canceller.join();
    EXPECT_TRUE(browsedThere) << "the chooser did not browse";
    EXPECT_STRCASEEQ(currentDirectory().c_str(), scratch.path().string().c_str());
    EXPECT_EQ(state->logFolder.get(), "");
    EXPECT_EQ(state->logFolder.resolved(), start);
    EXPECT_EQ(state->stateFileName, start + "State.dat");
    char name[512];
    ASSERT_TRUE(state->logFolder.compose(name, sizeof name, "Screen#", 0, ".dat"));
    EXPECT_EQ(std::string(name), start + "Screen#0.dat");

    // Even were the current folder moved by something else, R writes to
    // the start folder.
    ASSERT_TRUE(SetCurrentDirectoryA(browsed.c_str()));
    EXPECT_EQ(SendMessageA(handle, WM_KEYDOWN, 'R', 0), 0);
    EXPECT_EQ(console.output, "Statistics report written to " + start + "Report.html\n");
    EXPECT_TRUE(fileExists(start + "Report.html"));
    EXPECT_FALSE(fileExists(browsed + "Report.html"));
    SetCurrentDirectoryA(before.c_str());
}

// Folders of any script and of any length: the chooser returns them whole,
// and the frame logs, the snapshots and the report are written there.
TEST_F(Win32MainWindowTest, AChosenFolderOfAnyNameAndLengthGetsEveryOutput) {
    const test::ScratchFolder scratch("chosen");
    std::string deep = scratch.path().string() + "\\";
    // 127 characters or more with the file name, as the old buffer refused,
    // and a folder name in Cyrillic.
    for (int level = 0; level < 3; ++level) deep += "folder" + std::to_string(level) + "_xyz_" + std::string(30, 'd') + "\\";
    struct Case {
        std::string folder;
    };
    const Case cases[] = {{scratch.path().string() + "\\Данные\\"}, {deep + "Simulations 2026-12-17\\"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        ASSERT_EQ(createFolders(c.folder), 0);
        console.output.clear();
        console.problems.clear();
        std::thread user([&] {
            const HWND chooser = waitForWindow("Save As");
            if (chooser != nullptr) typeInChooser(chooser, c.folder + "run.dat");
        });
        services.chooseLogFolder();
        user.join();
        ASSERT_STRCASEEQ(state->logFolder.get().c_str(), c.folder.c_str());
        EXPECT_STRCASEEQ(services.lastChosenPath().c_str(), (c.folder + "run.dat").c_str());
        EXPECT_TRUE(console.problems.empty());

        // A step that writes a frame log and a snapshot there.
        state->smallFlag = 1;
        state->screenFlag = 1;
        state->frameCounter = 0;
        state->fileSequence = 0;
        if (state->balls.first == nullptr) test::fixedPreset(*state, 0, 2);
        const std::unique_ptr<ContactSearch> search = makeContactSearch(true);
        StepResult step = runStep(*state, host, *search, true);
        reportStep(host, step);
        EXPECT_EQ(step.unwrittenFiles, 0);
        EXPECT_TRUE(console.problems.empty()) << console.problems.front();
        EXPECT_TRUE(fileExists(state->logFolder.get() + "Screen#0.dat"));
        EXPECT_TRUE(fileExists(state->logFolder.get() + "Screen#1.dat"));
        EXPECT_EQ(SendMessageA(handle, WM_KEYDOWN, VK_F3, 0), 0);
        const std::string report = state->logFolder.get() + "Report.html";
        EXPECT_EQ(console.output, "Statistics report written to " + report + "\n");
        EXPECT_TRUE(fileExists(report));
        ASSERT_FALSE(opened.empty());
        EXPECT_EQ(opened.back(), report);
    }
}

// A chooser that fails (its buffer too small for the path typed, here a
// small one) says so in a message box and on the console, and the outputs
// go where they go after a cancel.
TEST(Win32Chooser, AFailureIsSaidInAMessageBoxAndOnTheConsole) {
    auto state = std::make_unique<RunState>();
    anchorToFolder(*state, "C:\\start\\");
    RecordingConsole console;
    ShellServices services(*state, console, nullptr, 40);
    std::string boxText;
    std::thread user([&] {
        const HWND chooser = waitForWindow("Save As");
        if (chooser == nullptr) return;
        typeInChooser(chooser, "C:\\a folder whose path is longer than forty characters\\run.dat");
        for (int i = 0; i < 400 && dialogWindows("Output folder").empty(); ++i) Sleep(25);
        const std::vector<HWND> boxes = dialogWindows("Output folder");
        if (boxes.empty()) {
            // Not closed by the failure: end the chooser so the test ends.
            if (IsWindow(chooser)) PostMessageA(chooser, WM_COMMAND, IDCANCEL, 0);
            return;
        }
        for (HWND child = GetWindow(boxes[0], GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
            boxText += windowText(child) + "|";
        }
        PostMessageA(boxes[0], WM_COMMAND, IDOK, 0);
    });
    services.chooseLogFolder();
    user.join();
    const std::string said =
        "The output folder could not be chosen (error 0x3003: the path chosen is longer than the chooser can "
        "return).";
    EXPECT_NE(boxText.find(said), std::string::npos) << boxText;
    ASSERT_EQ(console.problems.size(), 1u);
    EXPECT_EQ(console.problems[0], said + " Output files go to C:\\start\\ as after a cancel.");
    EXPECT_EQ(state->logFolder.get(), "");
    EXPECT_EQ(services.lastChosenPath(), "");
}

// ------------------------------------------------------------ presenting

TEST(Win32Present, BlitsTheSurfaceColoursUnchanged) {
    Surface surface(16, 8);
    Surface::Lock(surface).drawDisc(0, 0, 8, 8, 0x000000FFu);   // red
    Surface::Lock(surface).drawDisc(8, 0, 16, 8, 0x00FF8000u);  // blue with some green

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 16;
    info.bmiHeader.biHeight = -8;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HDC dc = CreateCompatibleDC(nullptr);
    const HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    const HGDIOBJ previous = SelectObject(dc, bitmap);
    ScreenCopy copy(surface);
    ASSERT_TRUE(presentSurface(dc, copy, false));
    GdiFlush();
    const auto* pixels = static_cast<const uint8_t*>(bits);
    // The device bitmap holds B, G, R in memory.
    auto at = [&](int x, int y) { return pixels + 4 * (y * 16 + x); };
    EXPECT_EQ(at(4, 4)[2], 0xFF);
    EXPECT_EQ(at(4, 4)[1], 0x00);
    EXPECT_EQ(at(4, 4)[0], 0x00);
    EXPECT_EQ(at(12, 4)[2], 0x00);
    EXPECT_EQ(at(12, 4)[1], 0x80);
    EXPECT_EQ(at(12, 4)[0], 0xFF);
    // The outline stays black.
    EXPECT_EQ(at(0, 4)[0] | at(0, 4)[1] | at(0, 4)[2], 0);

    // Then only what changed goes out, to its own place.
    std::memset(bits, 0x55, 16 * 8 * 4);
    Surface::Lock(surface).drawDisc(10, 3, 14, 7, 0x0000FF00u);  // green
    ASSERT_TRUE(presentSurface(dc, copy, false));
    GdiFlush();
    EXPECT_EQ(at(12, 5)[1], 0xFF);
    EXPECT_EQ(at(12, 5)[0] | at(12, 5)[2], 0);
    EXPECT_EQ(at(4, 4)[2], 0x55) << "a pixel outside the change was written";
    EXPECT_EQ(at(12, 1)[2], 0x55) << "a pixel outside the change was written";
    // A paint shows all of it.
    ASSERT_TRUE(presentSurface(dc, copy, true));
    GdiFlush();
    EXPECT_EQ(at(4, 4)[2], 0xFF);
    EXPECT_EQ(at(12, 1)[0], 0xFF);
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

}  // namespace
}  // namespace caloria::win32
