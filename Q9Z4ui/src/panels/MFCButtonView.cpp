/*
 * Shows one menu button, with one framed image for the up look and one for the pushed look, and
 * handles its mouse messages, tooltip and picture files. Images read from a menu are shared
 * between buttons through a store, and OwnFramedImages gives a button its own copies or lets go of
 * them before it draws or deletes. The keep flags remember which picture files on disk must not be
 * written anew; loading sets them and SaveImages obeys them. A press may destroy the panel that
 * holds the button, so the running press is marked and the object is deleted later. In edit mode a
 * press selects the button instead of running its component.
 */
#include "q9z4ui/MFCButtonView.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <unordered_set>
#include <vector>

#include "common/ISErrorHandler.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "q9z4ui/CDib.h"
#include "q9z4ui/CVToolTip.h"
#include "q9z4ui/CV_Application.h"
#include "q9z4ui/MFCButtonPanelView.h"
#include "q9z4ui/ModelMenuPanel.h"
#include "q9z4ui/UIConfiguration.h"
#include "ui/MessageBox.h"
#include "ui/WinApp.h"
#include "win/FileInformation.h"
#include "win/WinFile.h"

namespace {

std::vector<MFCButtonView*>& LaterButtons() {
    static std::vector<MFCButtonView*> buttons;
    return buttons;
}

// The button whose press is running (its window may go meanwhile).
MFCButtonView*& PressingButton() {
    static MFCButtonView* button = nullptr;
    return button;
}

// The largest picture file read: room for the largest picture a button
// takes (16M pixels of 32 bits) with its headers and colour table.
constexpr std::size_t kMaxPictureBytes = (64u << 20) + (64u << 10);

// A larger file is refused whole and named, never read in part: a picture
// cut short cannot be shown.
bool ReadBytes(const std::wstring& path, std::vector<std::uint8_t>& bytes) {
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f) return false;
    auto refuse = [&] {
        std::fclose(f);
        bytes.clear();
        ReportWarning(L"Bilddatei zu gross (mehr als %zu Bytes), nicht gelesen: %ls\n", kMaxPictureBytes,
                      path.c_str());
        return false;
    };
    const long length = _filelength(_fileno(f));
    // _filelength returns a 32-bit long and reports EOVERFLOW for a file too long for it, so that
    // case counts as too large. Any other negative length goes on to the loop, which counts for
    // itself.
    if ((length < 0 && errno == EOVERFLOW) ||
        (length > 0 && static_cast<std::size_t>(length) > kMaxPictureBytes))
        return refuse();
    std::uint8_t chunk[8192];
    std::size_t got;
    bytes.clear();
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        // Checked for each chunk as well, since the length may be unknown or the file may grow
        // while it is read. The limit is 67174400 bytes.
        if (bytes.size() + got > kMaxPictureBytes) return refuse();
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    std::fclose(f);
    return true;
}

bool LoadPicture(const std::wstring& path, CDib& dib) {
    std::vector<std::uint8_t> bytes;
    return ReadBytes(path, bytes) && dib.LoadFromBytes(bytes.data(), bytes.size());
}

void Put16(std::string& out, std::size_t at, std::uint32_t v) {
    // Low byte first, as bitmap files want it: 0x1234 becomes 34 12. The string must already be
    // long enough, as nothing is appended.
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& out, std::size_t at, std::uint32_t v) {
    Put16(out, at, v & 0xFFFF);
    Put16(out, at + 2, v >> 16);
}

// A plain 24 x 24 picture for a default picture that cannot be read.
void BlankPicture(CDib& dib) {
    constexpr int side = 24;
    constexpr std::uint32_t rowBytes = side * 3;
    // A row takes 72 bytes, already a multiple of four, so no padding is needed; the file has 54 +
    // 72 * 24 = 1782 bytes. The whole string is filled with 0xC0, a light grey, and the header
    // part is then set to zero before its fields go in.
    std::string file(54 + rowBytes * side, static_cast<char>(0xC0));
    std::fill(file.begin(), file.begin() + 54, '\0');
    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 2, static_cast<std::uint32_t>(file.size()));
    Put32(file, 10, 54);
    Put32(file, 14, 40);
    Put32(file, 18, side);
    Put32(file, 22, side);
    Put16(file, 26, 1);
    Put16(file, 28, 24);
    dib.LoadFromBytes(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
}

bool FileExists(const std::wstring& path) {
    return _waccess(path.c_str(), 0) == 0;
}

// The picture of the file, else the default picture. True when the file was
// read; false for a file that is missing or could not be read.
bool LoadOrDefault(const std::wstring& path, const wchar_t* defaultName, CDib& dib) {
    if (!path.empty() && LoadPicture(path, dib)) return true;
    // The chain is the button's file, then the default in the library folder, then the built grey
    // picture, so a missing default does not leave the button without an image.
    if (!LoadPicture(TheConfigMgr()->ProductLibPath() + defaultName, dib)) BlankPicture(dib);
    return false;
}

// Whether the shown picture is the file's (read) or stands in for it (there
// but not read: damaged, of another kind, too large, not readable): a save
// leaves such a file as it is.
bool KeptFile(const std::wstring& path, bool read) {
    // An absent file yields false and may be written later. A file that is there but could not be
    // read yields true and a warning, so the default picture shown for it does not overwrite it.
    if (read) return true;
    if (path.empty() || !FileExists(path)) return false;
    ReportWarning(
        L"Bilddatei nicht lesbar, das Standardbild wird gezeigt; die Datei bleibt, wie sie ist: %ls\n",
        path.c_str());
    return true;
}

// The bitmap folder of a menu file, with its final backslash; empty for no menu file.
std::wstring FolderOf(const wchar_t* menuFile) {
    return menuFile && *menuFile ? MenuBitmapFolder(menuFile) + L"\\" : std::wstring();
}

// Whether two names lead to one file.
bool SameFile(const std::wstring& a, const std::wstring& b) {
    // Equal texts need no file access. Otherwise both files are opened and compared by volume and
    // file index, so different spellings of one path are recognised. If either cannot be opened,
    // they count as different.
    if (a == b) return true;
    BY_HANDLE_FILE_INFORMATION info[2]{};
    const std::wstring* names[2] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
        HANDLE file =
            CreateFileW(names[i]->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        const BOOL got = GetFileInformationByHandle(file, &info[i]);
        CloseHandle(file);
        if (!got) return false;
    }
    return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
           info[0].nFileIndexHigh == info[1].nFileIndexHigh && info[0].nFileIndexLow == info[1].nFileIndexLow;
}

SIZE PictureSize(const CDib& dib) {
    const SIZE s = dib.GetSize();
    // A bitmap stored from top to bottom has a negative height; a picture of 24 x -24 counts as 24
    // x 24.
    return SIZE{s.cx, s.cy < 0 ? -s.cy : s.cy};
}

// A copy of a bitmap in a new one of the same size (nothing for an empty one).
void CopyBitmap(const CBitmap& from, CBitmap& to) {
    BITMAP bm{};
    // An empty source leaves the target as it is. The target must not hold a bitmap yet, since a
    // new one is made in it.
    if (!from.GetSafeHandle() || !from.GetBitmap(&bm)) return;
    CClientDC screen(nullptr);
    to.CreateCompatibleBitmap(&screen, bm.bmWidth, bm.bmHeight);
    CDC src, dst;
    src.CreateCompatibleDC(&screen);
    dst.CreateCompatibleDC(&screen);
    CBitmap* oldSrc = src.SelectObject(const_cast<CBitmap*>(&from));
    CBitmap* oldDst = dst.SelectObject(&to);
    dst.BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &src, 0, 0, SRCCOPY);
    // The old bitmaps are put back first, because a bitmap still selected into a device context
    // cannot be deleted or selected elsewhere.
    src.SelectObject(oldSrc);
    dst.SelectObject(oldDst);
}

// A framed image: the push-button frame (pushed for the on image) with the
// picture inside it, width x height of the picture; null when it has no size.
HBITMAP FramedImage(CDC& dc, CDib& picture, int width, int height, bool pushed) {
    CBitmap framed;
    // One pixel is added on each side for the frame, so a picture of 24 x 24 gives an image of 26
    // x 26.
    if (!framed.CreateCompatibleBitmap(&dc, width + 2, height + 2)) return nullptr;
    CDC target, source;
    target.CreateCompatibleDC(&dc);
    source.CreateCompatibleDC(&dc);
    CBitmap* oldTarget = target.SelectObject(&framed);
    RECT r{0, 0, width + 2, height + 2};
    target.DrawFrameControl(&r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
    // If the picture gives no device bitmap, the bare frame is still returned.
    if (HBITMAP device = picture.ToDeviceBitmap(dc)) {
        HGDIOBJ oldSource = source.SelectObject(device);
        target.BitBlt(kButtonFrame, kButtonFrame, width, height, &source, 0, 0, SRCCOPY);
        source.SelectObject(oldSource);
        ::DeleteObject(device);
    }
    target.SelectObject(oldTarget);
    // The handle is detached so that it outlives this local object; the caller owns it from here
    // on.
    return static_cast<HBITMAP>(framed.Detach());
}

// The type text of a button without comment, by its ExeId and SubId.
int TypeMessage(int exeId, int subId) {
    struct Pair {
        int exeId, subId, message;
    };
    static constexpr Pair kPairs[] = {{1003, 6, 2005}, {13, 17, 2006}, {0, 0, 2009},    {18, 0, 2010},
                                      {3, 0, 2020},    {3, 1, 2021},   {1005, 6, 2027}, {1005, 7, 2028}};
    // Both numbers must match. The result is a message number for UIMessage, and 0 means the pair
    // is not listed.
    for (const Pair& p : kPairs)
        if (p.exeId == exeId && p.subId == subId) return p.message;
    return 0;
}

} // namespace

void DeleteButtonLater(MFCButtonView* button) {
    LaterButtons().push_back(button);
}

void DeleteLaterButtons() {
    std::vector<MFCButtonView*> buttons;
    // The list is swapped out first, so a button queued by one of these destructors goes to the
    // new list and does not disturb the loop.
    buttons.swap(LaterButtons());
    for (MFCButtonView* b : buttons)
        delete b;
}

bool TakePressingButton(MFCButtonView* button) {
    if (!button || PressingButton() != button) return false;
    // Clearing the mark is the signal to the running Press that its button has been taken away.
    PressingButton() = nullptr;
    return true;
}

MFCButtonView::MFCButtonView(int bitmapNumber) : m_bitmapNumber(bitmapNumber) {}

// Copies the look and its size only. Window, component, bitmap number and keep flags are not taken
// over, and the images are real copies even when the other button's are shared.
MFCButtonView::MFCButtonView(const MFCButtonView& other)
    : CBitmapButton(), ButtonView(), m_imageWidth(other.m_imageWidth), m_imageHeight(other.m_imageHeight) {
    CopyBitmap(other.m_bitmap, m_bitmap);
    CopyBitmap(other.m_bitmapSel, m_bitmapSel);
}

MFCButtonView::~MFCButtonView() {
    OwnFramedImages(false); // the shared images stay with the store and the other buttons
    HideTooltip();
    // The tooltip code keeps pointers to the button it last served, so they are cleared here
    // before the object goes.
    if (LastTooltipButton() == this) LastTooltipButton() = nullptr;
    if (CVToolTip* tip = TheTooltip()) tip->ForgetOwner(this);
    if (CV_Application* app = CV_App()) {
        if (app->GetSelectedButton() == this) app->SetSelectedButton(nullptr);
    }
    if (ISComponent* comp = GetComponent()) comp->DetachView(this);
    if (GetSafeHwnd()) ::DestroyWindow(m_hWnd);
}

BOOL MFCButtonView::CreateButton(const wchar_t* text, const RECT& rect, CWnd* panel, UINT id) {
    return Create(text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | BS_OWNERDRAW, rect, panel, id);
}

BOOL MFCButtonView::DestroyWindow() {
    // Detaches the component and leaves the panel's list, which marks the menu as modified if the
    // button was still in it. Only the window goes; the C++ object stays for the caller to delete.
    if (ISComponent* comp = GetComponent()) comp->DetachView(this);
    if (CV_Application* app = CV_App()) app->RemoveButtonView(this);
    return CBitmapButton::DestroyWindow();
}

void MFCButtonView::InvalidateLook() {
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void MFCButtonView::ShowUpLook() {
    // Only the two pointers change, the bitmaps stay where they are. The down look swaps them, so
    // a button shown as pushed looks raised while it is held.
    m_normalImage = &m_bitmap;
    m_heldImage = &m_bitmapSel;
    InvalidateLook();
}

void MFCButtonView::ShowDownLook() {
    m_normalImage = &m_bitmapSel;
    m_heldImage = &m_bitmap;
    InvalidateLook();
}

void MFCButtonView::DrawItem(LPDRAWITEMSTRUCT dis) {
    if (!dis) return;
    CBitmap* image = m_normalImage;
    // Without a held image the normal one is shown even while the button is pressed; without that,
    // nothing is drawn.
    if ((dis->itemState & ODS_SELECTED) && m_heldImage->GetSafeHandle()) image = m_heldImage;
    if (!image->GetSafeHandle()) return;
    CDC* dc = CDC::FromHandle(dis->hDC);
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap* old = memory.SelectObject(image);
    const RECT& r = dis->rcItem;
    dc->BitBlt(r.left, r.top, r.right - r.left, r.bottom - r.top, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
}

// --- pictures ------------------------------------------------------------------------------

std::wstring MFCButtonView::ImageFileName(bool on) const {
    if (m_bitmapNumber <= 0) return {};
    return ButtonBitmapName(m_bitmapNumber, on);
}

const wchar_t* MFCButtonView::GetOffName() {
    // A button without a number has no file names and yields null. Otherwise the name is built
    // once and kept, and the pointer is good until SetBitmapNumber clears it.
    if (m_bitmapNumber <= 0) return nullptr;
    if (m_offName.empty()) m_offName = ImageFileName(false);
    return m_offName.c_str();
}

const wchar_t* MFCButtonView::GetOnName() {
    if (m_bitmapNumber <= 0) return nullptr;
    if (m_onName.empty()) m_onName = ImageFileName(true);
    return m_onName.c_str();
}

void MFCButtonView::SetBitmapNumber(int number) {
    m_offName.clear();
    m_onName.clear();
    m_bitmapNumber = number;
    // Files of another number are no concern of this button any more.
    m_keepFile[0] = m_keepFile[1] = false;
}

void MFCButtonView::LoadImages(const wchar_t* menuFile, CDib& off, CDib& on) {
    const std::wstring folder = MenuBitmapFolder(menuFile ? menuFile : L"") + L"\\";
    const wchar_t* offName = GetOffName();
    const wchar_t* onName = GetOnName();
    const std::wstring paths[2] = {offName ? folder + offName : std::wstring(),
                                   onName ? folder + onName : std::wstring()};
    // The inner call loads the picture first, and its result then decides whether the file on disk
    // is to be kept.
    m_keepFile[0] = KeptFile(paths[0], LoadOrDefault(paths[0], L"defbutof.bmp", off));
    m_keepFile[1] = KeptFile(paths[1], LoadOrDefault(paths[1], L"defbuton.bmp", on));
}

void MFCButtonView::LoadImagesFromBase(const wchar_t* base, CDib& off, CDib& on, bool read[2]) {
    const std::wstring b = base ? base : L"";
    // The base is a path without its ending: pic leads to pic_off.bmp and pic_on.bmp. An empty
    // base gives the default pictures, and the keep flags are left to the caller.
    const bool offRead = LoadOrDefault(b.empty() ? b : b + L"_off.bmp", L"defbutof.bmp", off);
    const bool onRead = LoadOrDefault(b.empty() ? b : b + L"_on.bmp", L"defbuton.bmp", on);
    if (read) {
        read[0] = offRead;
        read[1] = onRead;
    }
}

std::wstring MFCButtonView::PictureFile(bool on) const {
    // Empty unless the file on disk still stands for the shown picture and the button belongs to a
    // panel with a menu file.
    if (!m_keepFile[on ? 1 : 0]) return {};
    MFCButtonPanelView* panel = Panel();
    const std::wstring folder = FolderOf(panel ? panel->GetMenuFile().c_str() : nullptr);
    return folder.empty() ? folder : folder + ImageFileName(on);
}

void MFCButtonView::LoadSharedImages(const wchar_t* menuFile, ButtonImageStore& store) {
    const std::wstring folder = MenuBitmapFolder(menuFile ? menuFile : L"") + L"\\";
    const wchar_t* names[2] = {GetOffName(), GetOnName()};
    const wchar_t* defaults[2] = {L"defbutof.bmp", L"defbuton.bmp"};
    CClientDC screen(nullptr);
    ButtonImageStore::Image* images[2] = {};
    for (int i = 0; i < 2; ++i) {
        const std::wstring path = names[i] ? folder + names[i] : std::wstring();
        // Both images take the off picture's size, which is part of the on image's key.
        std::wstring key = (i == 0 ? L"off\n" : L"on\n") + path;
        // The same on picture framed to 24x24 and to 32x32 makes two different images, so the size
        // must tell them apart.
        if (i == 1)
            key += L"\n" + std::to_wstring(images[0]->width) + L"x" + std::to_wstring(images[0]->height);
        ButtonImageStore::Image& image = store.Find(key);
        // Only the first button with this key reads the file and may warn; later ones take over
        // the bitmap and the keep flag. images[0] is still used after the second Find, so entries
        // must not move within the store.
        if (!image.bitmap) {
            CDib picture;
            image.keptFile = KeptFile(path, LoadOrDefault(path, defaults[i], picture));
            // A larger on picture is cut at the right and bottom to the off picture's size, so the
            // button does not change size when pushed.
            const SIZE size = i == 0 ? PictureSize(picture) : SIZE{images[0]->width, images[0]->height};
            image.width = size.cx;
            image.height = size.cy;
            image.bitmap = std::make_shared<CBitmap>();
            image.bitmap->Attach(FramedImage(screen, picture, size.cx, size.cy, i == 1));
        }
        images[i] = &image;
        m_keepFile[i] = image.keptFile;
    }
    // Shared handles are let go first. The DeleteObject below then meets only bitmaps of this
    // button's own and cannot destroy one that other buttons show.
    OwnFramedImages(false);
    CBitmap* framed[2] = {&m_bitmap, &m_bitmapSel};
    for (int i = 0; i < 2; ++i) {
        framed[i]->DeleteObject();
        // The shared pointer keeps the bitmap alive while the CBitmap member merely borrows its
        // handle. The member must therefore be detached before it is destroyed or drawn on.
        m_shared[i] = images[i]->bitmap;
        framed[i]->Attach(m_shared[i]->GetSafeHandle());
    }
    m_imageWidth = images[0]->width;
    m_imageHeight = images[0]->height;
    m_normalImage = &m_bitmap;
    m_heldImage = &m_bitmapSel;
}

void MFCButtonView::OwnFramedImages(bool copy) {
    CBitmap* framed[2] = {&m_bitmap, &m_bitmapSel};
    for (int i = 0; i < 2; ++i) {
        if (!m_shared[i]) continue;
        // The borrowed handle is detached before anything else happens to the member. With copy
        // set, a private copy follows while the shared bitmap is still held; otherwise the member
        // stays empty. An image that is not shared is not touched.
        framed[i]->Detach();
        if (copy) CopyBitmap(*m_shared[i], *framed[i]);
        m_shared[i].reset();
    }
}

void MFCButtonView::BuildFramedImages(CDib& off, CDib& on, CWnd* window) {
    OwnFramedImages(false);
    CClientDC dc(window ? window : (GetSafeHwnd() ? this : nullptr));
    // The off picture sets the size for both images. Passing the on picture through the same size
    // keeps the two frames alike.
    const SIZE size = PictureSize(off);
    m_imageWidth = size.cx;
    m_imageHeight = size.cy;
    CDib* pictures[2] = {&off, &on};
    CBitmap* framed[2] = {&m_bitmap, &m_bitmapSel};
    for (int i = 0; i < 2; ++i) {
        framed[i]->DeleteObject();
        framed[i]->Attach(FramedImage(dc, *pictures[i], m_imageWidth, m_imageHeight, i == 1));
    }
    m_normalImage = &m_bitmap;
    m_heldImage = &m_bitmapSel;
}

void MFCButtonView::PaintOneBitImage(const RECT& geometry, const std::vector<unsigned short>& bits,
                                     const int colours[4]) {
    OwnFramedImages(false);
    const int width = geometry.right - geometry.left;
    const int height = geometry.bottom - geometry.top;
    // Before the window exists, the image is as large as the picture plus its frame; afterwards it
    // fills the client area.
    RECT window{0, 0, width + 2, height + 2};
    if (GetSafeHwnd()) GetClientRect(&window);
    const int windowWidth = window.right - window.left;
    const int windowHeight = window.bottom - window.top;
    CClientDC dc(GetSafeHwnd() ? this : nullptr);
    CBitmap* framed[2] = {&m_bitmap, &m_bitmapSel};
    const UIConfiguration& config = UIConfiguration::Instance();
    // The margin is taken from the width and used for both directions: 24 pixels in a window of 26
    // give 1.
    const int d = (windowWidth - width) / 2;
    // Each row starts on a new 16-bit word: 16 pixels take one word, 17 to 32 take two.
    const int words = (width + 15) / 16;
    for (int i = 0; i < 2; ++i) {
        framed[i]->DeleteObject();
        framed[i]->CreateCompatibleBitmap(&dc, windowWidth, windowHeight);
        CDC target;
        target.CreateCompatibleDC(&dc);
        CBitmap* old = target.SelectObject(framed[i]);
        RECT r{0, 0, windowWidth, windowHeight};
        target.DrawFrameControl(&r, DFC_BUTTON, DFCS_BUTTONPUSH | (i == 1 ? DFCS_PUSHED : 0));
        // The off image takes colours 0 and 1 for set and clear bits, the on image colours 2 and
        // 3.
        const COLORREF set = config.GetColor(colours[i == 0 ? 0 : 2]);
        const COLORREF clear = config.GetColor(colours[i == 0 ? 1 : 3]);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Words stored low byte first: bit x % 8 of byte x / 8 of the row.
                const std::size_t at = static_cast<std::size_t>(y) * words + x / 16;
                // Example for a width of 24, two words to a row: x 17 in row 1 is bit 1 of word 2
                // + 1 = 3. Bits beyond the end of the data count as clear, so short data is
                // painted without reading past it.
                const bool on = at < bits.size() && ((bits[at] >> (x % 16)) & 1) != 0;
                target.SetPixel(x + d, y + d, on ? set : clear);
            }
        }
        target.SelectObject(old);
    }
    m_imageWidth = width;
    m_imageHeight = height;
    m_normalImage = &m_bitmap;
    m_heldImage = &m_bitmapSel;
}

void MFCButtonView::ReloadImages(const wchar_t* base) {
    // Shared images are turned into private copies because the frames are redrawn in the existing
    // bitmaps, not in new ones.
    OwnFramedImages(true); // drawn on below: the other buttons keep theirs
    CDib off, on;
    if (base) {
        // A picture read from the base is written at the next save; one that
        // could not be read shows the default, and the button's own file of
        // it stays as it is.
        bool read[2] = {};
        LoadImagesFromBase(base, off, on, read);
        MFCButtonPanelView* panel = Panel();
        const std::wstring folder = FolderOf(panel ? panel->GetMenuFile().c_str() : nullptr);
        const wchar_t* names[2] = {GetOffName(), GetOnName()};
        // A picture that was read clears its flag. One that was not read keeps a flag already set,
        // and otherwise sets it only if the button's own file exists in the menu's folder.
        for (int i = 0; i < 2; ++i) {
            if (read[i])
                m_keepFile[i] = false;
            else if (!m_keepFile[i])
                m_keepFile[i] = names[i] && !folder.empty() && FileExists(folder + names[i]);
        }
    } else {
        MFCButtonPanelView* panel = Panel();
        LoadImages(panel ? panel->GetMenuFile().c_str() : L"", off, on);
    }
    const SIZE size = PictureSize(off);
    m_imageWidth = size.cx;
    m_imageHeight = size.cy;
    CClientDC dc(GetSafeHwnd() ? this : nullptr);
    HBITMAP pictures[2] = {off.ToDeviceBitmap(dc), on.ToDeviceBitmap(dc)};
    CBitmap* framed[2] = {&m_bitmap, &m_bitmapSel};
    for (int i = 0; i < 2; ++i) {
        BITMAP bm{};
        // The bitmap keeps its old size, so a larger picture is cut at its edge. Where there is no
        // bitmap to draw on, the picture's handle still has to be freed.
        if (!framed[i]->GetSafeHandle() || !framed[i]->GetBitmap(&bm)) {
            if (pictures[i]) ::DeleteObject(pictures[i]);
            continue;
        }
        CDC target, source;
        target.CreateCompatibleDC(&dc);
        source.CreateCompatibleDC(&dc);
        CBitmap* oldTarget = target.SelectObject(framed[i]);
        RECT r{0, 0, bm.bmWidth, bm.bmHeight};
        target.DrawFrameControl(&r, DFC_BUTTON, DFCS_BUTTONPUSH | (i == 1 ? DFCS_PUSHED : 0));
        if (pictures[i]) {
            HGDIOBJ oldSource = source.SelectObject(pictures[i]);
            target.BitBlt(1, 1, m_imageWidth, m_imageHeight, &source, 0, 0, SRCCOPY);
            source.SelectObject(oldSource);
            ::DeleteObject(pictures[i]);
        }
        target.SelectObject(oldTarget);
    }
    InvalidateLook();
}

std::string MFCButtonView::BitmapFileBytes(CBitmap& framed, int width, int height) {
    // An empty result stands for nothing to save, and WriteBytes then leaves the file alone.
    if (width <= 0 || height <= 0 || !framed.GetSafeHandle()) return {};
    CClientDC screen(nullptr);
    CBitmap inner;
    inner.CreateCompatibleBitmap(&screen, width, height);
    {
        // This inner block ends both device contexts before GetDIBits, which requires that the
        // bitmap is not selected into one.
        CDC source, target;
        source.CreateCompatibleDC(&screen);
        target.CreateCompatibleDC(&screen);
        CBitmap* oldSource = source.SelectObject(&framed);
        CBitmap* oldTarget = target.SelectObject(&inner);
        // Starts inside the frame, so only the picture itself is saved and a later load can frame
        // it anew.
        target.BitBlt(0, 0, width, height, &source, kButtonFrame, kButtonFrame, SRCCOPY);
        source.SelectObject(oldSource);
        target.SelectObject(oldTarget);
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    // Rows are rounded up to four bytes: a width of 25 needs 75 bytes and takes 76.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    // The image size of the file: ((width + 7) / 8) x height x 24, at least the rows.
    const std::size_t imageSize = static_cast<std::size_t>((width + 7) / 8) * height * 24;
    // For a width of 25 the formula counts 96 bytes a row while the rows take 76, so the data ends
    // in zero bytes. For 24 both give 72.
    std::string rows(std::max(imageSize, rowBytes * height), '\0');
    GetDIBits(screen, inner, 0, static_cast<UINT>(height), rows.data(), &info, DIB_RGB_COLORS);
    rows.resize(imageSize);
    std::string file(54, '\0');
    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 2, static_cast<std::uint32_t>(54 + imageSize));
    Put32(file, 10, 54);
    Put32(file, 14, 40);
    Put32(file, 18, static_cast<std::uint32_t>(width));
    Put32(file, 22, static_cast<std::uint32_t>(height));
    Put16(file, 26, 1);
    Put16(file, 28, 24);
    Put32(file, 34, static_cast<std::uint32_t>(imageSize));
    return file + rows;
}

namespace {

void WriteBytes(const std::wstring& path, const std::string& bytes) {
    // Opening with wb would already empty an existing file, so this test has to come first.
    if (bytes.empty()) return;
    if (FILE* f = _wfopen(path.c_str(), L"wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

} // namespace

void MFCButtonView::SaveImages(const wchar_t* menuFile, int force, const wchar_t* keptMenuFile) {
    const std::wstring folder = MenuBitmapFolder(menuFile ? menuFile : L"") + L"\\";
    // If the folder is already there, the call fails without harm.
    CreateDirectoryW(folder.c_str(), nullptr);
    bool fresh = false;
    if (m_bitmapNumber <= 0) {
        // A number whose two files are not in the folder, and not one whose
        // files wait for deletion after this save.
        std::unordered_set<std::wstring> pending;
        if (MFCButtonPanelView* panel = Panel())
            pending.insert(panel->PendingDeletions().Names().begin(),
                           panel->PendingDeletions().Names().end());
        // One file of the pair is enough to make a number taken, be it on disk or waiting for
        // deletion. A name from the waiting list would be deleted again at the end of the save.
        // Zero is refused, as it means no number.
        auto taken = [&](int n) {
            if (n <= 0) return true;
            const std::wstring off = ButtonBitmapName(n, false);
            const std::wstring on = ButtonBitmapName(n, true);
            if (pending.count(off) || pending.count(on)) return true;
            return FileExists(folder + off) || FileExists(folder + on);
        };
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        int number = 0;
        for (int tries = 0; tries < 200 && number == 0; ++tries) {
            const int drawn = std::rand() & 0x7FFF;
            if (!taken(drawn)) number = drawn;
        }
        // Many taken: every number in turn from a drawn one, so a full folder ends the search.
        const int start = std::rand() & 0x7FFF;
        for (int i = 0; i < 0x8000 && number == 0; ++i) {
            // The mask wraps the search round: from 32760, step 10 gives 32770 and so number 2.
            // The 0x8000 steps visit each value once.
            const int n = (start + i) & 0x7FFF;
            if (!taken(n)) number = n;
        }
        if (number == 0) {
            ReportWarning(L"Kein freier Bildname mehr im Ordner %ls\n", folder.c_str());
            return;
        }
        // Also clears the keep flags, so the new files are written from the images shown.
        SetBitmapNumber(number);
        fresh = true;
    }
    if (!fresh && !force) return;
    const std::wstring targets[2] = {folder + GetOffName(), folder + GetOnName()};
    CBitmap* framed[2] = {&m_bitmap, &m_bitmapSel};
    std::wstring keptFolder;
    if (!fresh && (m_keepFile[0] || m_keepFile[1])) {
        MFCButtonPanelView* panel = keptMenuFile ? nullptr : Panel();
        // The caller's menu name goes first, because during a save to another place the pictures
        // still lie in the old menu's folder. Without a name the panel's menu file is used.
        keptFolder = FolderOf(keptMenuFile ? keptMenuFile : panel ? panel->GetMenuFile().c_str() : nullptr);
    }
    for (int i = 0; i < 2; ++i) {
        // The file of a picture nobody changed is kept as it is: left in
        // place, or copied when the menu goes to another folder. Written
        // again from what is shown it could lose what the button does not
        // show (the part of a larger "on" picture, an alpha channel), and a
        // file that could not be read would get the default picture.
        if (m_keepFile[i] && !keptFolder.empty()) {
            // Cutting off the target folder leaves the bare file name, which is then looked up in
            // the old folder.
            const std::wstring kept = keptFolder + targets[i].substr(folder.size());
            // The file is already in its place, and a copy onto itself would fail.
            if (SameFile(kept, targets[i])) continue;
            if (FileExists(kept)) {
                // FALSE lets the copy replace a file of that name. After a failed copy only a
                // warning follows, and the default picture is not written in its stead.
                if (!CopyFileW(kept.c_str(), targets[i].c_str(), FALSE))
                    ReportWarning(L"Bilddatei nicht kopiert: %ls nach %ls\n", kept.c_str(),
                                  targets[i].c_str());
                continue;
            }
        }
        m_keepFile[i] = false; // gone meanwhile, or none: what is shown takes its place
        WriteBytes(targets[i], BitmapFileBytes(*framed[i], m_imageWidth, m_imageHeight));
    }
}

void MFCButtonView::SaveImagesToBase(const wchar_t* base) {
    const std::wstring b = base ? base : L"";
    // Exports what is shown, whatever the keep flags say, and leaves number and flags alone.
    WriteBytes(b + L"_off.bmp", BitmapFileBytes(m_bitmap, m_imageWidth, m_imageHeight));
    WriteBytes(b + L"_on.bmp", BitmapFileBytes(m_bitmapSel, m_imageWidth, m_imageHeight));
}

void MFCButtonView::MakeScaledImage(CBitmap& source, CBitmap& target, int width, int height) {
    // Zero stands for the picture's own size, separately for each direction.
    if (width == 0) width = m_imageWidth;
    if (height == 0) height = m_imageHeight;
    CClientDC screen(nullptr);
    target.DeleteObject();
    target.CreateCompatibleBitmap(&screen, width, height);
    if (!source.GetSafeHandle()) return;
    CDC from, to;
    from.CreateCompatibleDC(&screen);
    to.CreateCompatibleDC(&screen);
    CBitmap* oldFrom = from.SelectObject(&source);
    CBitmap* oldTo = to.SelectObject(&target);
    to.SetStretchBltMode(COLORONCOLOR);
    // The source area starts behind the frame and has the picture's size, so the frame is not
    // scaled with it.
    to.StretchBlt(0, 0, width, height, &from, kButtonFrame, kButtonFrame, m_imageWidth, m_imageHeight,
                  SRCCOPY);
    from.SelectObject(oldFrom);
    to.SelectObject(oldTo);
}

// --- menu line, numbers, cells ------------------------------------------------------------------

void MFCButtonView::WriteMenuLine(FILE* file, const wchar_t* menuFile, const wchar_t* keptMenuFile) {
    // The pictures are saved before the line is written, because a button without a number gets
    // one there and the line ends with it.
    SaveImages(menuFile, 1, keptMenuFile);
    if (ButtonComp* comp = Comp()) comp->WriteMenuLine(file);
    RECT button{}, panel{}, client{};
    GetWindowRect(&button);
    if (CWnd* parent = GetParent()) {
        parent->GetWindowRect(&panel);
        parent->GetClientRect(&client);
    }
    // Turns screen places into client coordinates, as AddOwnButton takes them. With side borders
    // of 3 and a caption of 20, ncx is 6 and ncy 26, so 3 is taken off x and 23 off y. The bottom
    // border is assumed to be as wide as the side ones.
    const int ncx = (panel.right - panel.left) - (client.right - client.left);
    const int ncy = (panel.bottom - panel.top) - (client.bottom - client.top);
    const int x = button.left - panel.left - ncx / 2;
    const int y = button.top - panel.top - (ncy - ncx / 2);
    fwprintf(file, L"\t%d\t%d\t%d\n", m_bitmapNumber, x, y);
}

MFCButtonPanelView* MFCButtonView::Panel() const {
    CV_Application* app = CV_App();
    // Null for a button in no panel's list, such as the held copy or one already taken out.
    return app ? app->FindPanelOf(const_cast<MFCButtonView*>(this)) : nullptr;
}

int MFCButtonView::ReleaseBitmapNumber() {
    MFCButtonPanelView* panel = Panel();
    if (m_bitmapNumber <= 0 || !panel) return 0;
    // The names must be queued before the number is cleared, since they are built from it. The
    // files themselves stay until the menu is saved.
    panel->PendingDeletions().Add(GetOffName());
    panel->PendingDeletions().Add(GetOnName());
    SetBitmapNumber(0);
    return 1;
}

POINT MFCButtonView::GridCell() const {
    RECT button{}, panel{};
    GetWindowRect(&button);
    if (CWnd* parent = GetParent()) parent->GetWindowRect(&panel);
    // Cells count from 1 and are measured from the outer edge of the panel: at a pitch of 26, an
    // offset of 29 gives 29 / 26 + 1 = 2.
    return POINT{(button.left - panel.left) / kGridPitch + 1, (button.top - panel.top) / kGridPitch + 1};
}

void MFCButtonView::MoveToCell(int column, int row) {
    RECT r{};
    GetWindowRect(&r);
    // Turns a cell that counts from 1 back into a place: at a pitch of 26, column 3 starts at 52.
    // The size stays as it is.
    MoveWindow((column - 1) * kGridPitch, (row - 1) * kGridPitch, r.right - r.left, r.bottom - r.top, TRUE);
}

bool MFCButtonView::IsCursorInside() const {
    if (!GetSafeHwnd()) return false;
    POINT p{};
    ::GetCursorPos(&p);
    RECT r{};
    GetWindowRect(&r);
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

std::wstring MFCButtonView::TooltipText() const {
    ButtonComp* comp = Comp();
    if (!comp) return {};
    // The button's own comment wins. After it comes the text for the component's type with its
    // arguments, and message 231 serves for types not listed.
    if (*comp->GetComment()) return comp->GetComment();
    const int message = TypeMessage(comp->GetExeId(), comp->GetSubId());
    if (message == 0) return UIMessage(231);
    return UIMessage(message) + L": " + comp->GetArgs();
}

// --- messages -----------------------------------------------------------------------------------

void MFCButtonView::Press() {
    // Frees buttons that an earlier press left behind.
    DeleteLaterButtons();
    HideTooltip();
    CV_Application* app = CV_App();
    if (!app || !app->GetEditMode()) {
        if (ButtonComp* comp = Comp()) {
            PressingButton() = this;
            comp->Press();
            // The component may have cleared this panel, which takes the mark away. The test
            // compares addresses only and does not read the object, and the mark is reset before
            // any return.
            const bool gone = PressingButton() != this;
            PressingButton() = nullptr;
            if (gone) return; // the press replaced this button's panel: nothing of it is left to use
        }
    } else {
        // SelectForEditing reads the selection from the application, so it has to be set before
        // the call. It is cleared again below, whether or not the editor accepts.
        app->SetSelectedButton(this);
        MFCButtonPanelView* panel = Panel();
        if (panel && panel->SelectForEditing()) {
            // All buttons go up first, so that only this one is left showing the down look.
            app->RefreshAllButtons();
            ShowDownLook();
            app->SetCurrentButton(Comp());
            app->SetCopiedButton(new MFCButtonView(*this));
        }
        app->SetSelectedButton(nullptr);
    }
    // Posted and not sent, so the CAD window gets the focus back only after this mouse message has
    // been handled.
    if (HWND main = adsw_acadMainWnd()) ::PostMessageW(main, WM_SETFOCUS, 0, 0);
}

void MFCButtonView::OnLButtonDown(UINT flags, CPoint p) {
    m_held = 1;
    Default();
    // The configuration decides whether the press or the release acts. The two handlers test it in
    // opposite ways, so one click does not act twice. Members are not used after Press, as the
    // panel may be gone.
    if (UIConfiguration::Instance().GetActionByPress() && IsCursorInside()) Press();
    (void)flags;
    (void)p;
}

void MFCButtonView::OnLButtonUp(UINT flags, CPoint p) {
    m_held = 0;
    Default();
    // Releasing the mouse outside the button cancels the action.
    if (!UIConfiguration::Instance().GetActionByPress() && IsCursorInside()) Press();
    (void)flags;
    (void)p;
}

void MFCButtonView::OnKillFocus(CWnd* next) {
    CBitmapButton::OnKillFocus(next);
    // The release may go to another window once the focus is lost, and a flag left set would keep
    // the tooltip hidden.
    m_held = 0;
}

void MFCButtonView::OnRButtonDown(UINT flags, CPoint p) {
    // Ctrl and Shift together show the details of the button and do not reach the panel, so the
    // editor is not opened.
    if ((flags & MK_SHIFT) && (flags & MK_CONTROL)) {
        ButtonComp* comp = Comp();
        std::wstring title;
        if (MFCButtonPanelView* panel = Panel()) title = panel->GetWindowTextString().GetString();
        wchar_t numbers[3][32];
        std::swprintf(numbers[0], 32, L"%d", comp ? comp->GetExeId() : 0);
        std::swprintf(numbers[1], 32, L"%d", comp ? comp->GetSubId() : 0);
        std::swprintf(numbers[2], 32, L"%d", m_bitmapNumber);
        const std::wstring text =
            L"Menu Information\n**************************\n" + title +
            L"\n\nButton Information\n***************************\nExeId=       " + numbers[0] +
            L"\nSubId=       " + numbers[1] + L"\nArgument=   " + (comp ? comp->GetArgs() : L"") +
            L"\nComment=    " + (comp ? comp->GetComment() : L"") + L"\nBitmapId=    " + numbers[2] + L"\n\n";
        ::MessageBoxW(m_hWnd, text.c_str(), L"Piktogramm Info", MB_OK);
        return;
    }
    // Otherwise the panel's right click (Ctrl opens the editor).
    if (CWnd* parent = GetParent()) {
        POINT q = p;
        // The point is converted by way of the screen, because the panel expects its own client
        // coordinates.
        ClientToScreen(&q);
        parent->ScreenToClient(&q);
        parent->SendMessage(WM_RBUTTONDOWN, flags, MAKELPARAM(q.x, q.y));
    }
}

void MFCButtonView::OnMouseMove(UINT flags, CPoint p) {
    CV_Application* app = CV_App();
    UIConfiguration& config = UIConfiguration::Instance();
    if ((app && app->GetEditMode()) || !config.GetShowTooltips()) return CBitmapButton::OnMouseMove(flags, p);
    CVToolTip& tip = EnsureTooltip();
    if (PendingTooltipTimer() != -1) {
        // A timer belongs to the window that started it, which may be the button the mouse was on
        // before. Each move stops the timer and starts it anew, so the tooltip waits until the
        // mouse rests.
        MFCButtonView* starter = LastTooltipButton() ? LastTooltipButton() : this;
        if (starter->GetSafeHwnd()) starter->KillTimer(static_cast<UINT_PTR>(PendingTooltipTimer()));
        PendingTooltipTimer() = -1;
    }
    if (!tip.IsShown()) {
        const int delay = config.GetTooltipDelay();
        // A delay of zero or less is replaced by 1000 milliseconds.
        SetTimer(kTooltipDelayTimer, static_cast<UINT>(delay > 0 ? delay : 1000));
        PendingTooltipTimer() = static_cast<int>(kTooltipDelayTimer);
    }
    // Text and place are set only when another button is reached. If the tooltip is already shown,
    // it changes over at once without a new delay.
    if (LastTooltipButton() != this) {
        POINT screen{};
        ::GetCursorPos(&screen);
        if (!tip.GetSafeHwnd()) tip.Create();
        tip.SetText(TooltipText().c_str());
        tip.SetPosition(screen, this);
    }
    LastTooltipButton() = this;
    CBitmapButton::OnMouseMove(flags, p);
}

void MFCButtonView::OnTimer(UINT_PTR id) {
    if (id != kTooltipDelayTimer) return CBitmapButton::OnTimer(id);
    // Windows timers repeat, so this one is stopped at its first message.
    KillTimer(id);
    PendingTooltipTimer() = -1;
    if (CVToolTip* tip = TheTooltip()) {
        // The mouse may have left, or the button may be held down, since the timer was started;
        // then the tooltip is hidden instead.
        if (IsCursorInside() && !m_held)
            tip->Show(SW_SHOWNOACTIVATE);
        else
            tip->Show(SW_HIDE);
    }
}
