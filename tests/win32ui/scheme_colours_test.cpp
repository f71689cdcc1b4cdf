// Text on the backgrounds the program fixes (the interval field, the target
// field, the tooltips) must stay readable under a colour scheme whose text is
// white, as high-contrast schemes have it. The scheme goes into the user's
// registry before zephrant.exe starts, as the system keeps it; the text the
// program really draws, read off the screen, must stand out from its
// background by 4.5 : 1 at least.
//
// Usage: win32_scheme_tests ZEPHRANT_EXE

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/countdown.h"
#include "tests/support/contrast.h"
#include "tests/support/temp_folder.h"
#include "ui/win32/form_layout.h"
#include "ui/win32/win_handles.h"

namespace zephrant::testing {
namespace {

using namespace std::chrono_literals;

// The program under test, from the command line.
std::filesystem::path& ProgramPath() {
    // Built on first use and handed out by reference: main stores the path here before the tests
    // run, and SetUpTestSuite reads it to copy the program.
    static std::filesystem::path path;
    return path;
}

// Takes a COLORREF apart into red, green and blue, the order ContrastRatio is given; a COLORREF
// keeps red in its low byte.
double Contrast(COLORREF a, COLORREF b) {
    return ContrastRatio({GetRValue(a), GetGValue(a), GetBValue(a)},
                         {GetRValue(b), GetGValue(b), GetBValue(b)});
}

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
// Extent looks for pixels of exactly this value to find a selection, so it has to differ from the
// scheme's white text and black window colour. White on this purple is well above 4.5 : 1.
constexpr COLORREF kHighlight = RGB(0x80, 0x00, 0x80);

// Light text on black, as a high-contrast scheme has it.
const std::vector<std::pair<const wchar_t*, COLORREF>>& WhiteTextScheme() {
    // Static, because RegistryScheme keeps the name pointers until its destructor runs. The names
    // are the value names the system reads, "Hilight" with its odd spelling included; under
    // another spelling the entry would have no effect.
    static const std::vector<std::pair<const wchar_t*, COLORREF>> scheme = {
        {L"WindowText", kWhite},  {L"Window", kBlack},      {L"ButtonText", kWhite},
        {L"ButtonFace", kBlack},  {L"InfoText", kWhite},    {L"InfoWindow", kBlack},
        {L"Hilight", kHighlight}, {L"HilightText", kWhite},
    };
    return scheme;
}

struct CloseKey {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
using UniqueKey = std::unique_ptr<std::remove_pointer_t<HKEY>, CloseKey>;

// Writes the scheme into HKCU\Control Panel\Colors for as long as it lives,
// then puts back what was there.
class RegistryScheme {
  public:
    // Opens the key with read and write access, since the old values are fetched through the same
    // handle that writes the new ones. A failure leaves key_ null, which Opened() reports to the
    // fixture.
    RegistryScheme() {
        HKEY opened = nullptr;
        RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Colors", 0, nullptr, 0,
                        KEY_READ | KEY_WRITE, nullptr, &opened, nullptr);
        key_.reset(opened);
        for (const auto& [name, colour] : WhiteTextScheme()) {
            // The old value has to be read before the write on the next line, or the destructor
            // would put back the test's own colour.
            old_.emplace_back(name, Read(name));
            // Colours are stored as decimal text with single spaces: kHighlight, RGB(0x80, 0x00,
            // 0x80), becomes "128 0 128".
            Write(name, std::to_wstring(GetRValue(colour)) + L" " +
                            std::to_wstring(GetGValue(colour)) + L" " +
                            std::to_wstring(GetBValue(colour)));
        }
    }
    // Runs while key_ is still open, as members are destroyed after this body. Whoever owns the
    // object must let it go for the user's colours to return; the fixture does so in
    // TearDownTestSuite.
    ~RegistryScheme() {
        for (const auto& [name, value] : old_) {
            if (value) {
                Write(name, *value);
            } else {
                // The value did not exist before, so it is removed; writing an empty text instead
                // would leave an entry the user never had.
                RegDeleteValueW(key_.get(), name);
            }
        }
    }
    RegistryScheme(const RegistryScheme&) = delete;
    RegistryScheme& operator=(const RegistryScheme&) = delete;
    bool Opened() const { return key_ != nullptr; }

  private:
    // An empty optional stands for "no such value", which the destructor answers by deleting; an
    // existing but empty text comes back as an empty string and is written back as such.
    std::optional<std::wstring> Read(const wchar_t* name) const {
        wchar_t value[64] = {};
        // Counted in bytes, not characters: 64 wide characters make 128. RegGetValueW also sees to
        // the terminating null, which the std::wstring made below relies on.
        DWORD size = sizeof value;
        if (RegGetValueW(key_.get(), nullptr, name, RRF_RT_REG_SZ, nullptr, value, &size) !=
            ERROR_SUCCESS) {
            return std::nullopt;
        }
        return std::wstring(value);
    }
    void Write(const wchar_t* name, const std::wstring& value) const {
        // The size is in bytes and takes in the terminating null, as REG_SZ data needs: "255 255
        // 255" has 11 characters, so (11 + 1) * 2 = 24 bytes are written.
        RegSetValueExW(key_.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }

    UniqueKey key_;
    // Pairs each name with its former value. The pointers refer to literals in WhiteTextScheme and
    // are not owned.
    std::vector<std::pair<const wchar_t*, std::optional<std::wstring>>> old_;
};

// A context from GetDC goes back through ReleaseDC with the same window, here null for the whole
// screen, while one from CreateCompatibleDC is deleted. Two deleters keep the two kinds from being
// mixed up.
struct ReleaseScreenDc {
    void operator()(HDC dc) const { ReleaseDC(nullptr, dc); }
};
struct DeleteMemoryDc {
    void operator()(HDC dc) const { DeleteDC(dc); }
};
using ScreenDc = std::unique_ptr<std::remove_pointer_t<HDC>, ReleaseScreenDc>;
using MemoryDc = std::unique_ptr<std::remove_pointer_t<HDC>, DeleteMemoryDc>;

// The pixels on the screen over a control's client area.
class Capture {
  public:
    // Takes the picture once, at construction; later repaints do not show in it. Since it copies
    // the screen, a window lying over the control would be captured in its place.
    explicit Capture(HWND control) { Take(control); }

    // True when no picture could be made. A null control ends here too: its client rectangle stays
    // zero, so there is nothing to copy.
    bool Empty() const { return pixels_.empty(); }

    // Where pixels of exactly this colour lie; empty when none do.
    RECT Extent(COLORREF colour) const {
        // Starts inside out, so that the first match sets all four sides. With no match in a 100
        // by 20 control it stays {100, 20, 0, 0}, which IsEmpty recognises.
        RECT extent{width_, height_, 0, 0};
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                if (At(x, y) == colour) {
                    // Right and bottom are exclusive, hence the + 1: a single match at (4, 7)
                    // gives {4, 7, 5, 8}, one pixel wide and high.
                    extent = {std::min<LONG>(extent.left, x), std::min<LONG>(extent.top, y),
                              std::max<LONG>(extent.right, x + 1),
                              std::max<LONG>(extent.bottom, y + 1)};
                }
            }
        }
        return extent;
    }

    // The strongest contrast of a pixel in area against background: the
    // fully covered pixels of a glyph carry the text colour itself.
    double TextContrast(RECT area, COLORREF background) const {
        // 1.0 is the ratio of a colour to itself, the lowest there is, so an empty area or one
        // without text fails the 4.5 limit.
        double best = 1.0;
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x) {
                best = std::max(best, Contrast(At(x, y), background));
            }
        }
        return best;
    }
    RECT All() const { return {0, 0, width_, height_}; }

  private:
    // Rows follow one another without padding, as 32-bit pixels fill the bitmap's 4-byte row
    // alignment exactly. Callers keep x and y within width_ and height_, as there is no check
    // here.
    COLORREF At(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }

    void Take(HWND control) {
        RECT client{};
        GetClientRect(control, &client);
        POINT origin{0, 0};
        ClientToScreen(control, &origin);
        // A client rectangle starts at 0, 0, so right and bottom are its width and height; origin
        // holds where that corner lies on the screen.
        width_ = client.right;
        height_ = client.bottom;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width_;
        info.bmiHeader.biHeight = -height_;  // top-down rows
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        // Made before the memory context, so it is deleted after it.
        win32::UniqueBitmap bitmap(
            CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        if (!bitmap || bits == nullptr) {
            return;
        }
        const ScreenDc screen(GetDC(nullptr));
        const MemoryDc memory(CreateCompatibleDC(screen.get()));
        SelectObject(memory.get(), bitmap.get());
        BitBlt(memory.get(), 0, 0, width_, height_, screen.get(), origin.x, origin.y, SRCCOPY);
        // GDI may batch drawing calls, and the bits are read directly below, so the copy has to be
        // finished first.
        GdiFlush();
        // Points into memory that belongs to the bitmap and goes with it on return, which is why
        // the pixels are copied into pixels_.
        const auto* pixels = static_cast<const std::uint32_t*>(bits);
        // 0x00RRGGBB in the bitmap; COLORREF is 0x00BBGGRR.
        for (int i = 0; i < width_ * height_; ++i) {
            // For example 0x00FF8000 gives red 0xFF, green 0x80 and blue 0x00, which RGB packs as
            // 0x000080FF. Without the swap, comparisons with COLORREF constants would confuse red
            // and blue.
            const std::uint32_t p = pixels[i];
            pixels_.push_back(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
        }
    }

    int width_ = 0;
    int height_ = 0;
    std::vector<COLORREF> pixels_;
};

// Also true for the inside-out rectangle that Extent returns when the colour is absent.
bool IsEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

struct CloseHandleOf {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, CloseHandleOf>;

// The top-level windows of a process with the given class.
std::vector<HWND> WindowsOf(DWORD process, const wchar_t* className) {
    // The callback has no captures, as EnumWindows takes a plain function pointer, so its input
    // and result travel through this struct. EnumWindows returns after the last callback, so a
    // local object lives long enough.
    struct Search {
        DWORD process;
        const wchar_t* className;
        std::vector<HWND> found;
    } search{process, className, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            // Window class names are not case-sensitive, hence the comparison that ignores case.
            if (owner == s.process && lstrcmpiW(name, s.className) == 0) {
                s.found.push_back(window);
            }
            // TRUE keeps the enumeration going; one process can own several windows of a class, as
            // the tooltips show.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// zephrant.exe in a folder of its own, started under the scheme, running,
// with a target in its settings.
class ProgramUnderScheme : public ::testing::Test {
  protected:
    // Runs once for the suite, so the tests share one process and one window. The scheme is in
    // place before CreateProcessW, and the settings file is written before it too, next to the
    // copied program.
    static void SetUpTestSuite() {
        folder_ = std::make_unique<TempFolder>();
        scheme_ = std::make_unique<RegistryScheme>();
        ASSERT_TRUE(scheme_->Opened());
        const auto exe = folder_->Path() / "zephrant.exe";
        ASSERT_TRUE(std::filesystem::exists(ProgramPath())) << ProgramPath();
        std::filesystem::copy_file(ProgramPath(), exe);
        WriteFile(folder_->Path() / "settings.ini",
                  "[WindowState]\r\nLeft=100\r\nTop=100\r\n"
                  "[User]\r\nspnTime=60\r\nedtPath=C:\\windows\\notepad.exe\r\n"
                  "MakeNoise=0\r\n[Timer]\r\nEnabled=1\r\n");
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        // Quoted because the path may contain spaces, and kept in a variable because
        // CreateProcessW may write to the command line it is given.
        std::wstring command = L"\"" + exe.wstring() + L"\"";
        ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   folder_->Path().wstring().c_str(), &startup, &started));
        // The thread handle has no further use; the process handle is kept so that teardown can
        // wait for the end.
        CloseHandle(started.hThread);
        process_.reset(started.hProcess);
        processId_ = started.dwProcessId;
        // Up to 200 rounds of 50 ms, about 10 seconds. A window can exist before it is shown, so a
        // hidden one does not end the wait.
        for (int i = 0; i < 200 && main_ == nullptr; ++i) {
            for (HWND w : WindowsOf(processId_, L"ZephrantMainForm")) {
                if (IsWindowVisible(w)) {
                    main_ = w;
                }
            }
            std::this_thread::sleep_for(50ms);
        }
        ASSERT_NE(main_, nullptr) << "zephrant.exe showed no window";
        // Brings the window to the front, since Capture reads the screen and would pick up
        // whatever covers it; the pause gives it time to appear and paint.
        SetForegroundWindow(main_);
        std::this_thread::sleep_for(500ms);
    }

    static void TearDownTestSuite() {
        if (main_ != nullptr) {
            // Posted rather than sent, so a program that hangs cannot block the teardown; after 10
            // seconds of waiting it is terminated.
            PostMessageW(main_, WM_CLOSE, 0, 0);
        }
        if (process_ && WaitForSingleObject(process_.get(), 10000) != WAIT_OBJECT_0) {
            TerminateProcess(process_.get(), 1);
        }
        // The order matters: the process has to be gone before the folder is, because Windows does
        // not delete the file of a running program.
        process_.reset();
        main_ = nullptr;
        scheme_.reset();
        folder_.reset();
    }

    static HWND Control(win32::ControlId id) { return GetDlgItem(main_, id); }

    static void Repaint() {
        // RDW_UPDATENOW has the painting done before the call returns, and RDW_ALLCHILDREN takes
        // in the controls. The pause lets the screen, which is what gets captured, catch up.
        RedrawWindow(main_, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        std::this_thread::sleep_for(200ms);
    }

    // Contrast alone would not do: a field painted wholly black could stand out from the expected
    // background and pass. So the background colour itself must be found as well. A failed ASSERT
    // leaves this helper, not the calling test.
    static void ExpectReadable(win32::ControlId id, COLORREF background, const char* what) {
        Repaint();
        const Capture shot(Control(id));
        ASSERT_FALSE(shot.Empty()) << what;
        // The field keeps the colour that tells its state.
        EXPECT_FALSE(IsEmpty(shot.Extent(background))) << what;
        EXPECT_GE(shot.TextContrast(shot.All(), background), kReadableContrast) << what;
    }

    static void ExpectSelectionReadable(win32::ControlId id, const char* what) {
        // The dialog manager focuses the edit and selects its whole text.
        SendMessageW(main_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(id)), TRUE);
        // 0 and -1 select from the first character to the last, whatever the focus change did.
        SendMessageW(Control(id), EM_SETSEL, 0, -1);
        Repaint();
        const Capture shot(Control(id));
        // Contrast is measured inside the selection's rectangle, as the field's own background
        // around it could stand out from kHighlight and pass for text.
        const RECT selection = shot.Extent(kHighlight);
        ASSERT_FALSE(IsEmpty(selection)) << what << ": no selection drawn";
        EXPECT_GE(shot.TextContrast(selection, kHighlight), kReadableContrast) << what;
    }

    static std::unique_ptr<TempFolder> folder_;
    static std::unique_ptr<RegistryScheme> scheme_;
    static UniqueHandle process_;
    static DWORD processId_;
    static HWND main_;
};

std::unique_ptr<TempFolder> ProgramUnderScheme::folder_;
std::unique_ptr<RegistryScheme> ProgramUnderScheme::scheme_;
UniqueHandle ProgramUnderScheme::process_;
DWORD ProgramUnderScheme::processId_ = 0;
HWND ProgramUnderScheme::main_ = nullptr;

TEST_F(ProgramUnderScheme, FieldTextReadsRunningAndStopped) {
    ExpectReadable(win32::kIdInterval, kIntervalRunningColour, "interval, running");
    ExpectReadable(win32::kIdTarget, kTargetFieldColour, "target, running");
    // Sent as the button's own click notification would arrive. SendMessageW returns once the
    // program has handled it, so the stopped colour can be checked next.
    SendMessageW(main_, WM_COMMAND, MAKEWPARAM(win32::kIdStop, BN_CLICKED),
                 reinterpret_cast<LPARAM>(Control(win32::kIdStop)));
    ExpectReadable(win32::kIdInterval, kIntervalStoppedColour, "interval, stopped");
    ExpectReadable(win32::kIdTarget, kTargetFieldColour, "target, stopped");
    // Starts the countdown again, because the other tests of the suite use the same running
    // program.
    SendMessageW(main_, WM_COMMAND, MAKEWPARAM(win32::kIdStart, BN_CLICKED),
                 reinterpret_cast<LPARAM>(Control(win32::kIdStart)));
}

TEST_F(ProgramUnderScheme, SelectedTextInTheFieldsReads) {
    ExpectSelectionReadable(win32::kIdInterval, "interval");
    ExpectSelectionReadable(win32::kIdTarget, "target");
}

TEST_F(ProgramUnderScheme, TooltipTextReads) {
    // The window's own tooltips are the ones with the program's background.
    int checked = 0;
    for (HWND tip : WindowsOf(processId_, TOOLTIPS_CLASSW)) {
        // Colours are asked for by message, with no tooltip on display. Neither message passes a
        // pointer, so both work across the process boundary.
        const auto background = static_cast<COLORREF>(SendMessageW(tip, TTM_GETTIPBKCOLOR, 0, 0));
        if (background != kTooltipColour) {
            continue;
        }
        const auto text = static_cast<COLORREF>(SendMessageW(tip, TTM_GETTIPTEXTCOLOR, 0, 0));
        EXPECT_GE(Contrast(text, background), kReadableContrast);
        ++checked;
    }
    // Without this count the test would pass when no tooltip had the expected background and the
    // loop compared nothing.
    EXPECT_EQ(checked, 1);
}

}  // namespace
}  // namespace zephrant::testing

int main(int argc, char* argv[]) {
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has taken its own options out of argv by now, so the program's path must be
    // the one argument left.
    if (argc != 2) {
        return 2;
    }
    zephrant::testing::ProgramPath() = zephrant::testing::PathOfText(argv[1]);
    return RUN_ALL_TESTS();
}
