// Windows services of the stand-in: bitmaps, drawing, the window list and
// messages, processes, modules, the shell, the clipboard and drag and drop.
#include "UiFixture.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "ui/Wnd.h"
#include "win/CodePage.h"
#include "win/WinBitmap.h"
#include "win/WinFile.h"
#include "win/WinGdi.h"
#include "ui/File.h"
#include "win/WinProcess.h"
#include "win/WinShell.h"
#include "win/TextCodec.h"
#include "win/CommandLine.h"
#include "win/ShellState.h"
#include "win/Dib.h"
#include "win/GdiSurface.h"
#include "win/WindowRecords.h"

namespace {

// Builds a 5 by 3 image whose neighbouring pixels differ, so swapped rows or columns show up. Up
// to 8 bits the pixels are palette indexes: with two entries, pixel (3,1) gets (3 + 2) % 2 = 1.
// The width of 5 also forces row padding at 24 bits, where 15 bytes are stored as 16.
win::Dib Pattern(int bits, bool topDown) {
    win::Dib d(5, 3, bits, topDown);
    if (bits <= 8) {
        auto& pal = d.palette();
        for (std::size_t i = 0; i < pal.size(); ++i) {
            // Green is 255 - i, so no two of up to 256 entries share a colour and a wrong index
            // cannot pass as the right one. Blue and red wrap at 256: entry 37 has blue 259,
            // stored as 3.
            pal[i] =
                RGBQUAD{static_cast<BYTE>(i * 7), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 3), 0};
        }
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                d.setIndex(x, y, (x + 2 * y) % static_cast<int>(pal.size()));
            }
        }
    } else {
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                d.setPixel(x, y, RGB(x * 40, y * 80, 200));
            }
        }
    }
    return d;
}

// A view, not a copy: the string must outlive the span and must not be resized while it is in use.
std::span<const std::uint8_t> Bytes(const std::string& s) {
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

// Overwrites four bytes in little-endian order, as BMP headers store them: 257 becomes 01 01 00
// 00. The string must already reach at + 4 bytes, since nothing here grows it.
void Put32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

} // namespace

TEST_F(UiTest, BmpRoundTripsEveryDepthAndOrder) {
    for (int bits : {1, 4, 8, 24, 32}) {
        for (bool topDown : {false, true}) {
            const win::Dib src = Pattern(bits, topDown);
            const std::string file = win::WriteBmp(src);
            win::Dib back;
            ASSERT_EQ(win::ReadBmp(Bytes(file), back), win::BmpError::None) << bits << topDown;
            EXPECT_EQ(back.bitCount(), bits);
            EXPECT_EQ(back.topDown(), topDown);
            EXPECT_EQ(back.palette().size(), src.palette().size());
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < 5; ++x) {
                    // pixel() is compared as a colour, so for palette depths this checks the index
                    // and the table entry together.
                    EXPECT_EQ(back.pixel(x, y), src.pixel(x, y)) << bits << " " << x << "," << y;
                }
            }
        }
    }
    // Bottom-up rows are stored last row first: the first stored byte is the bottom-left pixel.
    win::Dib bu(2, 2, 24, false);
    // In a two-row image y = 1 is the bottom row, so this pixel has to come first in the stored
    // data.
    bu.setPixel(0, 1, RGB(1, 2, 3));
    const std::string f = win::WriteBmp(bu);
    // Pixel data starts after the 14-byte file header and the 40-byte info header, as 24 bits need
    // no colour table. Bytes run blue, green, red, so RGB(1, 2, 3) is stored as 3, 2, 1.
    EXPECT_EQ(static_cast<unsigned char>(f[54]), 3);
    EXPECT_EQ(static_cast<unsigned char>(f[56]), 1);
    // Through a file on a Windows path.
    ASSERT_EQ(win::WriteBmpFile(L"C:\\defbuton.bmp", Pattern(8, false)), win::BmpError::None);
    win::Dib again;
    // The different case must still find the file written above, as Windows paths ignore case.
    EXPECT_EQ(win::ReadBmpFile(L"c:\\DEFBUTON.BMP", again), win::BmpError::None);
    EXPECT_EQ(win::ReadBmpFile(L"C:\\missing.bmp", again), win::BmpError::CannotOpen);
}

TEST_F(UiTest, BmpRejectsDamagedHeaders) {
    const std::string good = win::WriteBmp(Pattern(8, false));
    using E = win::BmpError;
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        E expected;
    };
    // Each entry breaks one header field, addressed by its byte offset in the file, or cuts the
    // data. The table starts at byte 54, so a pixel offset of 60 would overlap it. An 8-bit row of
    // 5 pixels is padded to 8 bytes, so cutting 3 bytes removes only padding, and that still
    // counts as truncated.
    const std::vector<Case> cases = {
        {"truncated header", [](std::string& s) { s.resize(20); }, E::TooShort},
        {"signature", [](std::string& s) { s[0] = 'X'; }, E::BadSignature},
        {"header size", [](std::string& s) { Put32(s, 14, 41); }, E::BadHeaderSize},
        {"zero width", [](std::string& s) { Put32(s, 18, 0); }, E::BadDimensions},
        {"huge height", [](std::string& s) { Put32(s, 22, 0x7FFFFFFF); }, E::BadDimensions},
        {"planes", [](std::string& s) { s[26] = 2; }, E::BadPlanes},
        {"16 bits", [](std::string& s) { s[28] = 16; }, E::BadBitCount},
        {"compressed", [](std::string& s) { Put32(s, 30, 1); }, E::BadCompression},
        {"colour count", [](std::string& s) { Put32(s, 46, 257); }, E::BadPalette},
        {"offset past the end", [](std::string& s) { Put32(s, 10, 0x00FFFFFF); }, E::BadOffset},
        {"offset inside the table", [](std::string& s) { Put32(s, 10, 60); }, E::BadPalette},
        {"pixels cut", [](std::string& s) { s.resize(s.size() - 3); }, E::TruncatedPixels},
    };
    for (const Case& c : cases) {
        // Damage is done to a fresh copy, so one case cannot hide or cause the error of the next.
        std::string bad = good;
        c.damage(bad);
        win::Dib out;
        EXPECT_EQ(win::ReadBmp(Bytes(bad), out), c.expected) << c.what;
        // A failed read must leave the image empty, so a caller never sees a half-filled one.
        EXPECT_TRUE(out.empty()) << c.what;
    }
}

TEST_F(UiTest, DrawingBlitsStretchesFramesAndPng) {
    HDC screen = GetDC(nullptr);
    HDC src = CreateCompatibleDC(screen);
    HBITMAP sb = CreateCompatibleBitmap(screen, 4, 4);
    SelectObject(src, sb);
    const RECT all{0, 0, 4, 4};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(src, &all, red);
    SetPixel(src, 0, 0, RGB(0, 0, 255));
    HDC dst = CreateCompatibleDC(screen);
    HBITMAP db = CreateCompatibleBitmap(screen, 8, 8);
    SelectObject(dst, db);
    // Doubling 4 by 4 to 8 by 8 maps target pixel (x, y) to source (x / 2, y / 2): (1,1) reads the
    // blue corner, (2,2) reads the red pixel (1,1).
    EXPECT_TRUE(StretchBlt(dst, 0, 0, 8, 8, src, 0, 0, 4, 4, SRCCOPY));
    EXPECT_EQ(GetPixel(dst, 1, 1), RGB(0, 0, 255)); // the corner pixel doubled
    EXPECT_EQ(GetPixel(dst, 2, 2), RGB(255, 0, 0));
    // NOTSRCCOPY inverts each channel, so the blue corner (0, 0, 255) arrives at (4,4) as yellow
    // (255, 255, 0).
    EXPECT_TRUE(BitBlt(dst, 4, 4, 4, 4, src, 0, 0, NOTSRCCOPY));
    EXPECT_EQ(GetPixel(dst, 4, 4), RGB(255, 255, 0));
    // Raised and pushed frames: light and dark edges swap.
    RECT r{0, 0, 8, 8};
    DrawFrameControl(dst, &r, DFC_BUTTON, DFCS_BUTTONPUSH);
    const COLORREF raisedTop = GetPixel(dst, 3, 0);
    // The call writes the content area back into r, as the check of r.left below shows. Without
    // this reset the second frame could start from a shrunken rectangle and miss the pixel at
    // (3,0).
    r = RECT{0, 0, 8, 8};
    DrawFrameControl(dst, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED);
    EXPECT_NE(GetPixel(dst, 3, 0), raisedTop);
    EXPECT_EQ(GetPixel(dst, 3, 0), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(r.left, 3); // content area moved in and down by one
    const std::string png = win::EncodePng(*win::BitmapOf(db));
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // The 8-byte signature is followed by a 4-byte chunk length, so the first chunk type is at 12.
    // The closing chunk is length, type and checksum of 4 bytes each, which puts its type 8 bytes
    // before the end.
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
    EXPECT_FALSE(DeleteObject(db)); // still selected
    // Deleting the DC releases its bitmap, which is why the same DeleteObject call that just
    // failed succeeds afterwards.
    DeleteDC(dst);
    EXPECT_TRUE(DeleteObject(db));
    DeleteDC(src);
    DeleteObject(sb);
    DeleteObject(red);
    ReleaseDC(nullptr, screen);
}

// A memory DC gives back the bitmap it had for the first one selected into
// it; selecting that back lets the selected bitmap go, and the DC draws on
// the one selected next.
TEST_F(UiTest, SelectingTheOldBitmapBackReleasesTheSelectedOne) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP first = CreateCompatibleBitmap(dc, 4, 4);
    HBITMAP second = CreateCompatibleBitmap(dc, 4, 4);
    // Keep this handle: it is the DC's initial bitmap, and selecting it again is how the test
    // frees first and later second.
    HGDIOBJ old = SelectObject(dc, first);
    ASSERT_NE(old, nullptr);
    SetPixel(dc, 1, 1, RGB(255, 0, 0));
    // SelectObject returns what it replaces, so getting first back proves that it was still
    // selected until now and may be deleted from here on.
    EXPECT_EQ(SelectObject(dc, old), first);
    EXPECT_TRUE(DeleteObject(first));
    EXPECT_TRUE(DeleteObject(old)); // a stock object: nothing is deleted
    // Getting old back shows that the DeleteObject call on it left it selected in the DC.
    EXPECT_EQ(SelectObject(dc, second), old);
    SetPixel(dc, 2, 2, RGB(0, 0, 255));
    EXPECT_EQ(win::BitmapOf(second)->pixel(2, 2), RGB(0, 0, 255));
    // second has to leave the DC before it can be deleted.
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(second));
    DeleteDC(dc);
}

namespace {

// Keeps the text and sender of the latest WM_COPYDATA for the test to inspect. The text is copied
// because the sender's buffer is only valid during the message.
class Receiver : public CWnd {
public:
    std::wstring received;
    HWND from = nullptr;
    BOOL OnCopyData(CWnd* sender, COPYDATASTRUCT* cds) override {
        from = sender ? sender->m_hWnd : nullptr;
        const auto* units = static_cast<const char16_t*>(cds->lpData);
        // cbData counts bytes and a UTF-16 unit takes two, so 24 bytes give 12 units. The length
        // comes from cbData alone; no terminator is needed.
        received = win::Utf16ToWide(std::u16string(units, cds->cbData / 2));
        // Only tag 7 is accepted, though the text is recorded for other tags too. The result
        // becomes the return value of SendMessageW.
        return cds->dwData == 7 ? TRUE : FALSE;
    }
};

LRESULT RawProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    return DefWindowProcW(h, msg, wp, lp);
}

// Where CollectTitles puts its results. It must point to a live vector before EnumWindows runs,
// because the callback does not check it.
std::vector<std::wstring>* gTitles = nullptr;
BOOL CollectTitles(HWND h, LPARAM) {
    wchar_t buf[512];
    GetWindowTextW(h, buf, 512);
    gTitles->push_back(buf);
    // TRUE keeps the enumeration going; FALSE would stop it after the first window.
    return TRUE;
}

} // namespace

// A child's window rectangle is in screen coordinates; a pop-up's rectangle
// is its own whatever its owner. Timers whose time has come fire when asked.
int gTimerCalls = 0;
// The count is global and outlives a test, so a test sets it to zero before starting its timers.
void CountTimer(HWND, UINT, std::uintptr_t, DWORD) {
    ++gTimerCalls;
}

TEST_F(UiTest, ChildRectanglesAndDueTimers) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = RawProc;
    wc.lpszClassName = L"CrvnFrame";
    RegisterClassW(&wc);
    HWND frame = CreateWindowExW(0, L"CrvnFrame", L"Frame", WS_OVERLAPPED | WS_CAPTION, 100, 50, 300, 200,
                                 nullptr, nullptr, nullptr, nullptr);
    HWND child =
        CreateWindowExW(0, L"CrvnFrame", L"", WS_CHILD, 10, 20, 30, 10, frame, nullptr, nullptr, nullptr);
    HWND popup =
        CreateWindowExW(0, L"CrvnFrame", L"", WS_POPUP, 5, 6, 50, 40, frame, nullptr, nullptr, nullptr);
    ASSERT_TRUE(frame && child && popup);
    POINT origin{0, 0};
    ClientToScreen(frame, &origin);
    EXPECT_NE(origin.y, 50); // below the caption
    RECT r{};
    GetWindowRect(child, &r);
    // The child was placed at (10, 20) with size 30 by 10 inside the frame's client area, so its
    // screen edges are the client origin plus 10, 20, 40 and 30.
    EXPECT_EQ(std::vector<LONG>({r.left, r.top, r.right, r.bottom}),
              std::vector<LONG>({origin.x + 10, origin.y + 20, origin.x + 40, origin.y + 30}));
    GetWindowRect(popup, &r);
    // Although frame is passed as its owner, the pop-up's position is not offset by it: 5 + 50 =
    // 55 and 6 + 40 = 46.
    EXPECT_EQ(std::vector<LONG>({r.left, r.top, r.right, r.bottom}), std::vector<LONG>({5, 6, 55, 46}));
    POINT p{0, 0};
    ClientToScreen(popup, &p);
    // Without caption or border the client area starts at the window's own corner.
    EXPECT_EQ(std::vector<LONG>({p.x, p.y}), std::vector<LONG>({5, 6}));

    gTimerCalls = 0;
    // An interval of 0 is due at once, while 600000 ms is ten minutes away, so exactly one of the
    // two timers fires.
    SetTimer(child, 9, 0, CountTimer);
    SetTimer(child, 10, 600000, CountTimer);
    EXPECT_EQ(win::FireDueTimers(), 1);
    EXPECT_EQ(gTimerCalls, 1);
    // With timer 9 gone only the ten-minute one is left, so the next call finds nothing due.
    KillTimer(child, 9);
    EXPECT_EQ(win::FireDueTimers(), 0);
    DestroyWindow(frame);
}

TEST_F(UiTest, WindowListAndCopyData) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = RawProc;
    wc.lpszClassName = L"CrvnSender";
    RegisterClassW(&wc);
    HWND sender = CreateWindowExW(0, L"CrvnSender", L"Sender", WS_OVERLAPPED, 10, 10, 100, 50, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(sender, nullptr);
    Receiver rx;
    ASSERT_TRUE(rx.CreateEx(0, nullptr, L"CV2007 Menu (Mechanik)", WS_OVERLAPPED | WS_VISIBLE,
                            RECT{0, 0, 200, 100}, nullptr, 0));
    const std::u16string text = u"cv 1 2 Welle";
    // The size is given in bytes: 12 units make 24. The cast is needed because lpData is not
    // const; the receiver only reads through it.
    COPYDATASTRUCT cds{7, static_cast<DWORD>(text.size() * 2), const_cast<char16_t*>(text.data())};
    EXPECT_EQ(SendMessageW(rx.m_hWnd, WM_COPYDATA, reinterpret_cast<WPARAM>(sender),
                           reinterpret_cast<LPARAM>(&cds)),
              TRUE);
    EXPECT_EQ(rx.received, L"cv 1 2 Welle");
    EXPECT_EQ(rx.from, sender);
    // Any tag but 7 makes OnCopyData return FALSE, which shows that the handler's answer, not a
    // fixed value, reaches the sender.
    cds.dwData = 8;
    EXPECT_EQ(SendMessageW(rx.m_hWnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), FALSE);

    // Z-order: the newest window is on top; a topmost one stays above.
    std::vector<std::wstring> titles;
    gTitles = &titles;
    EnumWindows(CollectTitles, 0);
    // An exact list is possible because UiTest::SetUp empties the window list, leaving just the
    // two windows made here.
    EXPECT_EQ(titles, (std::vector<std::wstring>{L"CV2007 Menu (Mechanik)", L"Sender"}));
    // Only the z-order changes: the two flags make the call ignore the zero position and size.
    SetWindowPos(sender, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(rx.m_hWnd);
    titles.clear();
    EnumWindows(CollectTitles, 0);
    // Bringing rx to the foreground does not lift it over a topmost window.
    EXPECT_EQ(titles.front(), L"Sender");
    // Now both windows are topmost, and the one raised last comes first.
    rx.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    titles.clear();
    EnumWindows(CollectTitles, 0);
    EXPECT_EQ(titles.front(), L"CV2007 Menu (Mechanik)");
    EXPECT_EQ(CWnd::FindWindow(nullptr, L"Sender")->m_hWnd, sender);
    // titles is local to this test, so the global must not keep pointing at it.
    gTitles = nullptr;

    // Show states and rectangles.
    ShowWindow(rx.m_hWnd, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(rx.m_hWnd));
    ShowWindow(rx.m_hWnd, SW_RESTORE);
    EXPECT_FALSE(IsIconic(rx.m_hWnd));
    MoveWindow(rx.m_hWnd, 5, 6, 300, 200, TRUE);
    RECT r{};
    GetWindowRect(rx.m_hWnd, &r);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.bottom, 206);
    // SWP_NOSIZE discards the zero size, so the width stays 300, and SWP_NOZORDER discards the
    // null insert-after handle.
    SetWindowPos(rx.m_hWnd, nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    GetWindowRect(rx.m_hWnd, &r);
    EXPECT_EQ(r.right - r.left, 300);
    wchar_t small[5];
    // The limit of 5 includes the terminator, so four characters fit, and the returned length
    // leaves the terminator out.
    EXPECT_EQ(GetWindowTextW(rx.m_hWnd, small, 5), 4);
    EXPECT_STREQ(small, L"CV20");

    // Timers fire when the driver says so.
    rx.SetTimer(144, 500);
    // FireTimer does not wait for the 500 ms to pass; it fails only when the window has no such
    // timer, as after KillTimer.
    EXPECT_TRUE(win::FireTimer(rx.m_hWnd, 144));
    rx.KillTimer(144);
    EXPECT_FALSE(win::FireTimer(rx.m_hWnd, 144));
    DestroyWindow(sender);
    EXPECT_FALSE(IsWindow(sender));
    // Windows refuses to unregister a class that still has windows, so sender is destroyed first.
    UnregisterClassW(L"CrvnSender", nullptr);
}

TEST_F(UiTest, ChildProcessRunsAndIsWaitedFor) {
    const std::string out = (m_root / "child-out.txt").string();
    // The child gets the output path, the exit code to return and two arguments that test quoting:
    // one with a space, and a\"b, which must arrive as a"b.
    std::wstring cmd = L"ui_child_program.exe \"" + win::Utf8ToWide(out) + L"\" 7 \"two words\" a\\\"b";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    // No application name is passed, so the program comes from the first word of the command line.
    // CreateProcessW wants that line writable, hence data() on a non-const string.
    ASSERT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, L"C:\\", &si, &pi));
    // The wait must come first: a running process has no final exit code yet, and its output may
    // be incomplete.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_TRUE(CloseHandle(pi.hThread));
    EXPECT_TRUE(CloseHandle(pi.hProcess));
    // Closing a handle twice must be reported as a failure.
    EXPECT_FALSE(CloseHandle(pi.hProcess));
    std::ifstream in(out);
    std::stringstream lines;
    lines << in.rdbuf();
    // The child writes its arguments one per line, starting with its own name, so the whole
    // argument list can be compared as text.
    EXPECT_EQ(lines.str(), "ui_child_program.exe\n" + out + "\n7\ntwo words\na\"b\n");

    wchar_t missing[] = L"no_such_program.exe";
    EXPECT_FALSE(CreateProcessW(nullptr, missing, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // Command lines split by the platform's rules.
    const std::vector<std::pair<std::wstring, std::vector<std::wstring>>> cases = {
        {L"\"C:\\Program Files\\x.exe\" a b", {L"C:\\Program Files\\x.exe", L"a", L"b"}},
        {L"x \"a b\" c", {L"x", L"a b", L"c"}},
        {L"x a\\\\\\\"b", {L"x", L"a\\\"b"}},
        {L"x a\\\\\"b c\"", {L"x", L"a\\b c"}},
        {L"x a\\b", {L"x", L"a\\b"}},
        {L"x \"a\"\"b\"", {L"x", L"a\"b"}},
        {L"  ", {}},
    };
    // Backslashes are special only before a quote. Three and a quote give one backslash and a
    // literal quote; two and a quote give one backslash and open a quoted part; one before b stays
    // as it is. A doubled quote inside quotes yields one quote, and a blank line yields no
    // arguments.
    for (const auto& [line, expected] : cases) {
        EXPECT_EQ(win::SplitCommandLine(line), expected) << win::WideToUtf8(line);
    }
    int n = 0;
    LPWSTR* argv = CommandLineToArgvW(L"prog \"a b\"", &n);
    ASSERT_NE(argv, nullptr);
    EXPECT_EQ(n, 2);
    EXPECT_STREQ(argv[1], L"a b");
    // The array and its strings are one allocation, so a single LocalFree releases them all.
    LocalFree(argv);
}

namespace {
// The event handle arrives as the thread's parameter and must stay open until SetEvent has run.
// The short sleep gives the main thread time to start waiting, and 5 becomes the exit code.
DWORD SetLater(LPVOID p) {
    Sleep(20);
    SetEvent(static_cast<HANDLE>(p));
    return 5;
}
} // namespace

TEST_F(UiTest, EventsThreadsAndModules) {
    HANDLE ev = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // The event starts unsignalled and a timeout of 0 only polls, so this returns at once.
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
    HANDLE th = CreateThread(nullptr, 0, SetLater, ev, 0, nullptr);
    // A successful wait consumes the signal of an auto-reset event, which is why the same wait
    // times out right after.
    EXPECT_EQ(WaitForSingleObject(ev, 30000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT); // auto-reset
    // The thread has to end before its exit code means anything and before the event it uses is
    // closed.
    EXPECT_EQ(WaitForSingleObject(th, 30000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(th, &code));
    EXPECT_EQ(code, 5u);
    CloseHandle(th);
    CloseHandle(ev);

    wchar_t path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(GetModuleHandleW(nullptr), path, MAX_PATH), 0u);
    EXPECT_NE(std::wstring(path).find(L"host_ui_tests"), std::wstring::npos);
    HMODULE ui = GetModuleHandleW(L"libhost_ui.so");
    ASSERT_NE(ui, nullptr);
    ASSERT_GT(GetModuleFileNameW(ui, path, MAX_PATH), 0u);
    EXPECT_NE(std::wstring(path).find(L"libhost_ui.so"), std::wstring::npos);
    // Unlike GetModuleHandleW, LoadLibraryW adds a reference to the module, so it needs the
    // FreeLibrary below.
    HMODULE again = LoadLibraryW(L"libhost_ui.so");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetProcAddress(again, "no_such_function"), nullptr);
    EXPECT_TRUE(FreeLibrary(again));
    EXPECT_EQ(LoadLibraryW(L"C:\\nothing.dll"), nullptr);
}

TEST_F(UiTest, ShellFoldersLinksClipboardAndDrop) {
    win::ResetShellForTests();
    // ShellExecute: a handler, a record, a missing file.
    FILE* f = _wfopen(L"C:\\doc.pdf", L"wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    std::wstring opened;
    // The extension is matched without regard to case, as .PDF handles doc.pdf. The handler writes
    // to opened by reference, so it may only run while this test's locals exist.
    win::RegisterShellHandler(L".PDF", [&](const win::ShellRequest& r) {
        opened = r.file;
        return true;
    });
    // ShellExecuteW packs its status into a handle type: values above 32 mean success, smaller
    // ones are error codes, hence the casts to an integer.
    EXPECT_GT(
        reinterpret_cast<std::intptr_t>(ShellExecuteW(nullptr, L"open", L"C:\\doc.pdf", nullptr, nullptr, 1)),
        32);
    EXPECT_EQ(opened, L"C:\\doc.pdf");
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(
                  ShellExecuteW(nullptr, L"open", L"C:\\none.txt", nullptr, nullptr, 1)),
              SE_ERR_PNF);
    EXPECT_GT(reinterpret_cast<std::intptr_t>(
                  ShellExecuteW(nullptr, nullptr, L"https://example.invalid/help", nullptr, nullptr, 1)),
              32);
    // The newest request is at the back of the record, so this is the address just opened.
    EXPECT_EQ(win::ShellRequests().back().file, L"https://example.invalid/help");

    // Special folders and a shell link in the common programs folder.
    wchar_t folder[MAX_PATH];
    // The final TRUE asks for the folder to be created. The links below depend on that, because
    // saving one into a missing folder fails.
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, folder, CSIDL_COMMON_PROGRAMS, TRUE));
    EXPECT_STREQ(folder, L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs");
    EXPECT_NE(GetFileAttributesW(folder), INVALID_FILE_ATTRIBUTES);
    win::ShellLink link;
    link.path = L"C:\\Program Files\\Corvane\\cvhost.exe";
    link.arguments = L"/CRVN Mechanik";
    link.workingDirectory = L"C:\\Program Files\\Corvane\\";
    link.iconLocation = L"C:\\Program Files\\Corvane\\cv.ico";
    link.iconIndex = 2;
    link.description = L"Corvane 2024\nMechanik";
    const std::wstring lnk = std::wstring(folder) + L"\\Corvane 2024.lnk";
    ASSERT_TRUE(win::SaveShellLink(lnk, link));
    const auto back = win::LoadShellLink(lnk);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->arguments, L"/CRVN Mechanik");
    EXPECT_EQ(back->iconIndex, 2);
    // The line break in the description comes back as a space; the other fields checked return
    // unchanged.
    EXPECT_EQ(back->description, L"Corvane 2024 Mechanik");
    EXPECT_FALSE(win::SaveShellLink(L"C:\\no\\folder\\x.lnk", link));

    // Opening a link runs its target with its arguments.
    const std::filesystem::path out = m_root / "link-args.txt";
    win::ShellLink runner;
    runner.path = L"ui_child_program.exe";
    // The path with a space is quoted so that it reaches the program as one argument; the 0 is the
    // child's exit code.
    runner.arguments = L"\"" + win::Utf8ToWide(out.string()) + L"\" 0 /p \"C:\\Program Files\\x.arg\"";
    const std::wstring runnerLink = std::wstring(folder) + L"\\runner.lnk";
    ASSERT_TRUE(win::SaveShellLink(runnerLink, runner));
    EXPECT_GT(reinterpret_cast<std::intptr_t>(
                  ShellExecuteW(nullptr, L"open", runnerLink.c_str(), nullptr, nullptr, 1)),
              32);
    std::string written;
    // ShellExecuteW gives no process handle to wait on, so the output is polled for up to 500 x 20
    // ms, or 10 seconds. x.arg belongs to the last argument, so once it appears the earlier lines
    // are there too.
    for (int i = 0; i < 500 && written.find("x.arg") == std::string::npos; ++i) {
        Sleep(20);
        std::ifstream in(out);
        written.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_NE(written.find("\n0\n/p\nC:\\Program Files\\x.arg\n"), std::string::npos) << written;
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(
                  ShellExecuteW(nullptr, L"open", L"C:\\missing.lnk", nullptr, nullptr, 1)),
              SE_ERR_FNF);
    const std::string junk = "not a link";
    // Data that is not a link gives an empty optional.
    EXPECT_FALSE(win::ReadShellLink(std::span<const std::uint8_t>(
                                        reinterpret_cast<const std::uint8_t*>(junk.data()), junk.size()))
                     .has_value());

    // A registered format and a clipboard round trip.
    const UINT fmt = RegisterClipboardFormatW(L"CRVNGroup");
    // Windows hands out registered format ids from 0xC000 upwards. Names ignore case, so the
    // second spelling returns the same id.
    EXPECT_GE(fmt, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormatW(L"crvngroup"), fmt);
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, 8);
    // Movable memory has no fixed address until it is locked. The 8 bytes are seven characters and
    // the terminator, which the string comparison below relies on.
    std::memcpy(GlobalLock(mem), "group-1", 8);
    GlobalUnlock(mem);
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The clipboard is already open, so a second open is refused until CloseClipboard.
    EXPECT_FALSE(OpenClipboard(nullptr));
    EmptyClipboard();
    // From here the clipboard owns the memory, so neither mem nor the handle read back later is
    // freed by this test.
    SetClipboardData(fmt, mem);
    CloseClipboard();
    EXPECT_TRUE(IsClipboardFormatAvailable(fmt));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE got = GetClipboardData(fmt);
    EXPECT_EQ(GlobalSize(got), 8u);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(got)), "group-1");
    GlobalUnlock(got);
    CloseClipboard();

    // Drag and drop: the target's choice among the allowed effects.
    HWND target =
        CreateWindowExW(0, L"Tree", L"tree", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    std::wstring dropped;
    win::DropTarget t;
    // The target needs format 1 in the data and answers with copy when Ctrl is held, otherwise
    // with move.
    t.dragOver = [&](const win::DataBlock& d, DWORD keys, POINT, DROPEFFECT) {
        if (!d.Has(1)) {
            return DROPEFFECT_NONE;
        }
        return (keys & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    };
    t.drop = [&](const win::DataBlock& d, DROPEFFECT, POINT) {
        dropped = d.Text(1).value_or(L"");
        return true;
    };
    win::RegisterDropTarget(target, t);
    win::DataBlock data;
    data.SetText(1, L"C:\\sym\\Welle.dwg");
    // Ctrl makes dragOver ask for copy, which is among the allowed effects, so the drop runs and
    // fills dropped.
    EXPECT_EQ(win::DragAndDrop(data, DROPEFFECT_COPY | DROPEFFECT_MOVE, target, POINT{1, 1}, MK_CONTROL),
              DROPEFFECT_COPY);
    EXPECT_EQ(dropped, L"C:\\sym\\Welle.dwg");
    // Without Ctrl the target asks for move, but only copy is allowed, so nothing is dropped.
    EXPECT_EQ(win::DragAndDrop(data, DROPEFFECT_COPY, target, POINT{1, 1}, 0), DROPEFFECT_NONE);
    win::DataBlock empty;
    // Copy is allowed and Ctrl is held, yet data without format 1 is refused.
    EXPECT_EQ(win::DragAndDrop(empty, DROPEFFECT_COPY, target, POINT{1, 1}, MK_CONTROL), DROPEFFECT_NONE);
    win::ResetShellForTests();
}

TEST_F(UiTest, FileClassAndItsExceptions) {
    {
        CFile f;
        ASSERT_TRUE(f.Open(L"C:\\menu.bin", CFile::modeCreate | CFile::modeWrite | CFile::typeBinary));
        f.Write("BM12", 4);
        f.Close();
    }
    // Opening with another case must reach the same file, while GetFileName below returns the name
    // as it was spelt here.
    CFile in(L"c:\\MENU.BIN", CFile::modeRead);
    char buf[8] = {};
    // Asking for more than the file holds is no error: Read returns the 4 bytes there are.
    EXPECT_EQ(in.Read(buf, 8), 4u);
    EXPECT_EQ(in.GetLength(), 4u);
    EXPECT_EQ(in.Seek(1, CFile::begin), 1u);
    EXPECT_EQ(in.GetFileName(), L"MENU.BIN");
    in.Close();

    struct Case {
        const wchar_t* path;
        int cause;
    };
    // A missing file in an existing folder and a missing folder must give different causes.
    for (const Case& c : {Case{L"C:\\missing.bin", CFileException::fileNotFound},
                          Case{L"C:\\no\\folder\\x.bin", CFileException::badPath}}) {
        CFileException e;
        CFile f;
        // With an exception object passed in, Open reports failure through its result and fills e
        // instead of throwing.
        EXPECT_FALSE(f.Open(c.path, CFile::modeRead, &e));
        EXPECT_EQ(e.m_cause, c.cause);
        wchar_t text[200];
        EXPECT_TRUE(e.GetErrorMessage(text, 200));
    }
    // The constructor throws the framework's way: a new exception by pointer.
    int cause = -1;
    try {
        CFile f(L"C:\\missing.bin", CFile::modeRead);
    } catch (CFileException* e) {
        cause = e->m_cause;
        // Framework exceptions are allocated when thrown and caught by pointer, so the handler has
        // to release them through Delete.
        e->Delete();
    }
    EXPECT_EQ(cause, CFileException::fileNotFound);
    try {
        AfxThrowFileException(CFileException::invalidFile, -1, L"x.bmp");
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, 6);
        EXPECT_EQ(e->m_lOsError, -1);
        e->Delete();
    }
}
