/*
 * Answers Windows shell, clipboard, drag-and-drop and global-memory calls out of one process-wide
 * state object. ShellExecuteW replaces a shell link by its target, then starts a program or passes
 * the request to the handler registered for the extension, and logs what was opened so that it can
 * be read back later. Shell links are small UTF-8 text files that one function writes and another
 * parses. A global-memory handle is the address of a heap block and is accepted only while that
 * address is registered; the clipboard stores such handles and frees them itself. Clipboard data
 * can be set, read or emptied only between OpenClipboard and CloseClipboard.
 */
#include "win/WinShell.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <mutex>
#include <set>

#include "win/CodePage.h"
#include "win/WinFile.h"
#include "win/WinPath.h"
#include "win/WinProcess.h"
#include "win/TextCodec.h"
#include "win/FileBytes.h"
#include "win/CommandLine.h"
#include "win/ShellState.h"

namespace win {

namespace {

// What an HGLOBAL points to. The handle is the address of this struct and not of the bytes, so a
// caller has to go through GlobalLock to reach the data.
struct GlobalBlock {
    std::vector<std::uint8_t> bytes;
    // GlobalLock calls not yet matched by GlobalUnlock. GlobalFree does not look at it.
    int locks = 0;
};

struct ShellState {
    std::mutex m;
    // Blocks handed out and not yet freed. A handle is looked up here before it is dereferenced.
    std::set<GlobalBlock*> blocks;
    // Keyed by the folded name, so names differing only in case share a number; formatNames keeps
    // the spelling registered first.
    std::map<std::wstring, UINT> formatsByName;
    std::map<UINT, std::wstring> formatNames;
    // Registered formats start at 0xC000, the bottom of the range the platform keeps for them, and
    // go up by one for each new name.
    UINT nextFormat = 0xC000;
    // Owns its handles: they are freed when the clipboard is emptied or reset, or when another
    // handle takes the same format.
    std::map<UINT, HGLOBAL> clipboard;
    bool clipboardOpen = false;
    // Keyed by the folded extension with its dot, such as ".TXT", or by "URL" for addresses.
    std::map<std::wstring, ShellHandler> handlers;
    std::vector<ShellRequest> requests;
    std::map<HWND, DropTarget> dropTargets;
};

ShellState& ShellData() {
    static ShellState* s = new ShellState; // used by static objects while the process ends
    return *s;
}

// Compares the handle with the registered addresses without reading through it, so null or an
// already freed handle gives null instead of a bad access.
GlobalBlock* Block(HGLOBAL h) {
    auto* b = static_cast<GlobalBlock*>(h);
    return ShellData().blocks.count(b) ? b : nullptr;
}

// Gives the last extension with its dot in upper case: "C:\docs\note.txt" gives ".TXT". A dot in a
// folder name does not count, so "C:\a.b\file" gives an empty string.
std::wstring Extension(const std::wstring& file) {
    const auto slash = file.find_last_of(L"\\/");
    const auto dot = file.rfind(L'.');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) {
        return {};
    }
    return FoldUpper(file.substr(dot));
}

// The link format has one key on each line. A line break left inside a value would end it early
// and let the rest be read as a key of its own.
std::wstring OneLine(std::wstring s) {
    for (auto& c : s) {
        if (c == L'\r' || c == L'\n') {
            c = L' ';
        }
    }
    return s;
}

} // namespace

// The extension needs its leading dot, because ShellExecuteW looks it up in that form; case does
// not matter. Registering again replaces the earlier handler, and an empty handler counts as none.
void RegisterShellHandler(const std::wstring& extension, ShellHandler handler) {
    ShellData().handlers[FoldUpper(extension)] = std::move(handler);
}

// Refers to the live log, so later requests and ClearShellRequests change what the caller sees.
// Copy it to keep a snapshot.
const std::vector<ShellRequest>& ShellRequests() {
    return ShellData().requests;
}

void RecordShellRequest(const ShellRequest& request) {
    ShellData().requests.push_back(request);
}

void ClearShellRequests() {
    ShellData().requests.clear();
}

std::optional<std::wstring> SpecialFolder(int csidl) {
    // Only the low byte names the folder. The mask drops flags such as CSIDL_FLAG_CREATE, which
    // callers pass in the same number.
    switch (csidl & 0xFF) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
        return L"C:\\Users\\corvane\\Desktop";
    case CSIDL_PROGRAMS:
        return L"C:\\Users\\corvane\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";
    case CSIDL_PERSONAL:
        return L"C:\\Users\\corvane\\Documents";
    case CSIDL_APPDATA:
        return L"C:\\Users\\corvane\\AppData\\Roaming";
    case CSIDL_LOCAL_APPDATA:
        return L"C:\\Users\\corvane\\AppData\\Local";
    case CSIDL_COMMON_DESKTOPDIRECTORY:
        return L"C:\\Users\\Public\\Desktop";
    case CSIDL_COMMON_PROGRAMS:
        return L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";
    case CSIDL_COMMON_APPDATA:
        return L"C:\\ProgramData";
    case CSIDL_WINDOWS:
        return L"C:\\Windows";
    case CSIDL_SYSTEM:
        return L"C:\\Windows\\System32";
    case CSIDL_PROGRAM_FILES:
        return L"C:\\Program Files";
    default:
        return std::nullopt;
    }
}

// Writes a header line and then key=value lines, the form ReadShellLink parses. The folder must
// already exist, otherwise nothing is written and the result is false.
bool SaveShellLink(std::wstring_view linkFile, const ShellLink& l) {
    std::wstring text = L"[CorvaneShellLink]\n";
    text += L"Path=" + OneLine(l.path) + L"\n";
    text += L"Arguments=" + OneLine(l.arguments) + L"\n";
    text += L"WorkingDirectory=" + OneLine(l.workingDirectory) + L"\n";
    text += L"IconLocation=" + OneLine(l.iconLocation) + L"\n";
    text += L"IconIndex=" + std::to_wstring(l.iconIndex) + L"\n";
    text += L"Description=" + OneLine(l.description) + L"\n";
    text += L"ShowCmd=" + std::to_wstring(l.showCmd) + L"\n";
    const std::filesystem::path target = MapPath(linkFile);
    std::error_code ec;
    if (!std::filesystem::is_directory(target.parent_path(), ec)) {
        return false;
    }
    // WriteFileAtomic gives a value that tests true on failure, hence the negation.
    return !WriteFileAtomic(target, WideToUtf8(text));
}

// The first line must be the header, or the whole input is refused. After it, unknown keys and
// lines without an equals sign are skipped, a missing key keeps the default of ShellLink, and the
// last of repeated keys wins.
std::optional<ShellLink> ReadShellLink(std::span<const std::uint8_t> bytes) {
    const std::wstring text =
        Utf8ToWide(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    std::size_t pos = 0;
    bool header = false;
    ShellLink l;
    // Takes a decimal number only if it fills the whole value and lies strictly between -100000
    // and 100000; otherwise the field keeps what it had. "7" is stored, while "7x", an empty value
    // and "100000" are not. The range also shuts out the limits wcstol returns on overflow.
    auto number = [](const std::wstring& v, int& out) {
        wchar_t* end = nullptr;
        const long n = std::wcstol(v.c_str(), &end, 10);
        if (end && *end == L'\0' && !v.empty() && n > -100000 && n < 100000) {
            out = static_cast<int>(n);
        }
    };
    while (pos < text.size()) {
        auto nl = text.find(L'\n', pos);
        std::wstring line = text.substr(pos, nl == std::wstring::npos ? std::wstring::npos : nl - pos);
        // A last line without a line feed moves pos to the end, which finishes the loop after that
        // line.
        pos = nl == std::wstring::npos ? text.size() : nl + 1;
        // Accepts files saved with CR LF line ends.
        if (!line.empty() && line.back() == L'\r') {
            line.pop_back();
        }
        if (!header) {
            // The second form allows a byte order mark, which an editor may put in front of the
            // text.
            if (line == L"[CorvaneShellLink]" || line == L"\uFEFF[CorvaneShellLink]") {
                header = true;
                continue;
            }
            return std::nullopt;
        }
        // Splits at the first equals sign, so a value may contain more of them: "Arguments=/x=1"
        // gives the value "/x=1".
        const auto eq = line.find(L'=');
        if (eq == std::wstring::npos) {
            continue;
        }
        const std::wstring key = line.substr(0, eq);
        const std::wstring value = line.substr(eq + 1);
        if (key == L"Path") {
            l.path = value;
        } else if (key == L"Arguments") {
            l.arguments = value;
        } else if (key == L"WorkingDirectory") {
            l.workingDirectory = value;
        } else if (key == L"IconLocation") {
            l.iconLocation = value;
        } else if (key == L"IconIndex") {
            number(value, l.iconIndex);
        } else if (key == L"Description") {
            l.description = value;
        } else if (key == L"ShowCmd") {
            number(value, l.showCmd);
        }
    }
    // Reached without a header only when the text was empty.
    if (!header) {
        return std::nullopt;
    }
    return l;
}

// Gives nullopt both for a file that cannot be read and for one that is no link; FollowShellLinks
// asks for the attributes to tell the two apart.
std::optional<ShellLink> LoadShellLink(std::wstring_view linkFile) {
    std::string bytes;
    if (ReadFileBytes(MapPath(linkFile), bytes)) {
        return std::nullopt;
    }
    return ReadShellLink(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Stores the text as 16-bit units, low byte first, with a closing zero unit, whatever the width of
// wchar_t on the host. "A" becomes the bytes 41 00 00 00.
void DataBlock::SetText(UINT format, std::wstring_view text) {
    const std::u16string u = WideToUtf16(text);
    std::vector<std::uint8_t> bytes;
    bytes.reserve((u.size() + 1) * 2);
    for (char16_t c : u) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    m_formats[format] = std::move(bytes);
}

// The pointer leads into this object, so setting the same format again changes the bytes behind
// it.
const std::vector<std::uint8_t>* DataBlock::Get(UINT format) const {
    auto it = m_formats.find(format);
    return it == m_formats.end() ? nullptr : &it->second;
}

// Reads back what SetText stores, stopping at the first zero unit or at the end of the bytes. A
// single byte left over at the end is ignored. The format is not checked for being a text format.
std::optional<std::wstring> DataBlock::Text(UINT format) const {
    const std::vector<std::uint8_t>* b = Get(format);
    if (!b) {
        return std::nullopt;
    }
    std::u16string u;
    for (std::size_t i = 0; i + 1 < b->size(); i += 2) {
        // Joins low and high byte: 41 30 becomes 0x3041.
        const char16_t c = static_cast<char16_t>((*b)[i] | ((*b)[i + 1] << 8));
        if (c == 0) {
            break;
        }
        u += c;
    }
    return Utf16ToWide(u);
}

// Copies the bytes, so the caller still owns the block and has to free it. An unknown handle
// leaves the stored format as it was.
void DataBlock::SetGlobal(UINT format, HGLOBAL block) {
    GlobalBlock* b = Block(block);
    if (b) {
        m_formats[format] = b->bytes;
    }
}

std::vector<UINT> DataBlock::Formats() const {
    std::vector<UINT> out;
    for (const auto& [f, bytes] : m_formats) {
        out.push_back(f);
    }
    return out;
}

void RegisterDropTarget(HWND hwnd, DropTarget target) {
    ShellData().dropTargets[hwnd] = std::move(target);
}

void RevokeDropTarget(HWND hwnd) {
    ShellData().dropTargets.erase(hwnd);
}

// Plays a whole drag in one call: dragOver is asked once for an effect, and drop runs only if an
// effect is left. The result is the effect that took place, or DROPEFFECT_NONE when the window is
// no target, nothing was agreed or drop returned false.
DROPEFFECT DragAndDrop(const DataBlock& data, DROPEFFECT allowed, HWND target, POINT point, DWORD keyState) {
    auto it = ShellData().dropTargets.find(target);
    if (it == ShellData().dropTargets.end() || !IsWindow(target)) {
        return DROPEFFECT_NONE;
    }
    // A copy, because a callback may revoke or replace the target of this window and so destroy
    // the functions while they run.
    DropTarget t = it->second;
    // A target without dragOver accepts a copy if the source allows one.
    DROPEFFECT effect = t.dragOver ? t.dragOver(data, keyState, point, allowed) : (allowed & DROPEFFECT_COPY);
    // Removes effects the source did not offer, and the scroll flag, which is no drop result. If
    // only copy and link are allowed and dragOver answers move, nothing is left and the drop is
    // refused.
    effect &= allowed & ~DROPEFFECT_SCROLL;
    // Only one effect takes place: move over copy over link, as the platform prefers.
    if (effect & DROPEFFECT_MOVE) {
        effect = DROPEFFECT_MOVE;
    } else if (effect & DROPEFFECT_COPY) {
        effect = DROPEFFECT_COPY;
    } else if (effect & DROPEFFECT_LINK) {
        effect = DROPEFFECT_LINK;
    }
    if (effect == DROPEFFECT_NONE || !t.drop || !t.drop(data, effect, point)) {
        return DROPEFFECT_NONE;
    }
    return effect;
}

void ResetShellForTests() {
    ShellState& s = ShellData();
    // GlobalFree changes the block registry and not this map, so the loop stays valid. A handle
    // stored under two formats is freed once, as the second call no longer finds it. Blocks that
    // are not on the clipboard stay allocated.
    for (auto& [f, h] : s.clipboard) {
        GlobalFree(h);
    }
    s.clipboard.clear();
    s.clipboardOpen = false;
    s.formatsByName.clear();
    s.formatNames.clear();
    s.nextFormat = 0xC000;
    s.handlers.clear();
    s.requests.clear();
    s.dropTargets.clear();
}

} // namespace win

using namespace win;

namespace {

// Links followed from one to the next before a chain counts as a cycle.
constexpr int kMaxLinkHops = 8;

} // namespace

// Rewrites r until it no longer names a link and returns 0, or returns a shell error code. After
// an error r may already hold a later link of the chain.
int win::FollowShellLinks(ShellRequest& r) {
    for (int hops = 0;; ++hops) {
        // Only the open verb goes through a link; another verb applies to the link file itself.
        if (FoldUpper(r.verb) != L"OPEN" || FoldUpper(std::wstring(Extension(r.file))) != L".LNK") return 0;
        const std::optional<ShellLink> link = LoadShellLink(r.file);
        if (!link) {
            return GetFileAttributesW(r.file.c_str()) == INVALID_FILE_ATTRIBUTES ? SE_ERR_FNF
                                                                                 : SE_ERR_NOASSOC;
        }
        if (link->path.empty()) return SE_ERR_FNF;
        // Eight links are followed, with hops from 0 to 7, and a ninth fails. A link that points
        // to itself therefore ends here instead of looping.
        if (hops >= kMaxLinkHops) {
            SetLastError(static_cast<DWORD>(ERROR_CANT_RESOLVE_FILENAME));
            return SE_ERR_FNF;
        }
        // The link's own arguments come first, then the caller's, with a blank only if both exist:
        // "-a" and "-b" give "-a -b".
        std::wstring arguments =
            link->arguments +
            (r.parameters.empty() ? L"" : (link->arguments.empty() ? L"" : L" ") + r.parameters);
        // Logs the link itself before r is overwritten, so the log shows each step of the chain.
        ShellData().requests.push_back(r);
        // Working folder and show command now come from the link, and those the caller passed are
        // dropped.
        r = ShellRequest{L"open", link->path, std::move(arguments), link->workingDirectory, link->showCmd};
    }
}

// As on the platform, a result above 32 means success and a smaller one is an error code. Success
// is reported as 42.
HINSTANCE ShellExecuteW(HWND, LPCWSTR op, LPCWSTR fileName, LPCWSTR params, LPCWSTR dir, INT show) {
    auto code = [](int v) { return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(v)); };
    if (!fileName || !*fileName) {
        return code(SE_ERR_FNF);
    }
    ShellRequest r{op ? op : L"open", fileName, params ? params : L"", dir ? dir : L"", show};
    // A shell link opens its target with its arguments in its working folder.
    if (const int failed = FollowShellLinks(r)) return code(failed);
    const wchar_t* file = r.file.c_str();
    const std::wstring verb = FoldUpper(r.verb);
    const DWORD attrs = GetFileAttributesW(file);
    const bool isUrl = r.file.find(L"://") != std::wstring::npos;
    // A name that is no existing file may still be a program ResolveProgram can find. If not, the
    // error depends on the name: one with a slash reports a missing path, a bare one a missing
    // file.
    if (attrs == INVALID_FILE_ATTRIBUTES && !isUrl) {
        const std::string program = ResolveProgram(r.file);
        if (program.empty()) {
            return code(r.file.find_first_of(L"\\/") != std::wstring::npos ? SE_ERR_PNF : SE_ERR_FNF);
        }
    }
    // Only the open verb starts programs, and addresses and folders are not tried as programs.
    if (verb == L"OPEN" && !isUrl &&
        !(attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY))) {
        const std::string program = ResolveProgram(r.file);
        if (!program.empty()) {
            // The quotes keep a path with blanks together as one argument. CreateProcessW may
            // write into its command line, so it gets this local string.
            std::wstring cmd = L"\"" + r.file + L"\"" + (r.parameters.empty() ? L"" : L" " + r.parameters);
            STARTUPINFOW si{};
            PROCESS_INFORMATION pi{};
            // A program the shell starts has a console of its own.
            if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr,
                                r.directory.empty() ? nullptr : r.directory.c_str(), &si, &pi)) {
                return code(SE_ERR_FNF);
            }
            // The caller receives only a code, so both handles are closed here; the program keeps
            // running.
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
            ShellData().requests.push_back(r);
            return code(42);
        }
    }
    // Logged before the handler runs, so a request the handler turns down is in the log too.
    ShellData().requests.push_back(r);
    auto handler = ShellData().handlers.find(isUrl ? std::wstring(L"URL") : std::wstring(Extension(r.file)));
    if (handler != ShellData().handlers.end() && handler->second) {
        return handler->second(r) ? code(42) : code(SE_ERR_NOASSOC);
    }
    // Without a handler the request counts as opened, and the log entry is its only effect.
    return code(42);
}

// The caller's buffer must hold MAX_PATH characters; a longer folder name is refused, so the
// terminator fits as well.
BOOL SHGetSpecialFolderPathW(HWND, LPWSTR path, int csidl, BOOL create) {
    const std::optional<std::wstring> folder = SpecialFolder(csidl);
    if (!folder || !path || folder->size() >= MAX_PATH) {
        return FALSE;
    }
    if (create || (csidl & CSIDL_FLAG_CREATE)) {
        // Keeps create_directories from throwing. A failure to create the folder is not reported
        // here.
        std::error_code ec;
        std::filesystem::create_directories(MapPath(*folder), ec);
    }
    std::wmemcpy(path, folder->c_str(), folder->size() + 1);
    return TRUE;
}

HRESULT SHGetFolderPathW(HWND hwnd, int csidl, HANDLE, DWORD, LPWSTR path) {
    // Tests the id first, so that an unknown folder gives E_INVALIDARG and a later failure, such
    // as a null buffer, gives E_FAIL.
    if (!SpecialFolder(csidl)) {
        return E_INVALIDARG;
    }
    if (!SHGetSpecialFolderPathW(hwnd, path, csidl, (csidl & CSIDL_FLAG_CREATE) ? TRUE : FALSE)) {
        return E_FAIL;
    }
    const DWORD a = GetFileAttributesW(path);
    // The path is filled in either way; S_FALSE tells the caller that the folder does not exist.
    return a == INVALID_FILE_ATTRIBUTES ? S_FALSE : S_OK;
}

// Returns the error code directly and also stores it as the last error, success included. The
// checks run from the form of the text to the state of the disk, and nothing is created until all
// of them have passed.
int SHCreateDirectoryExW(HWND, LPCWSTR pszPath, const SECURITY_ATTRIBUTES*) {
    auto result = [](LONG code) {
        SetLastError(static_cast<DWORD>(code));
        return static_cast<int>(code);
    };
    const std::wstring_view text = pszPath ? std::wstring_view(pszPath) : std::wstring_view();
    // A drive path needs its slash: "C:\a" passes, while "C:", "C:a" and relative names are
    // refused.
    const bool drive = text.size() >= 3 && std::iswalpha(static_cast<wint_t>(text[0])) && text[1] == L':' &&
                       (text[2] == L'\\' || text[2] == L'/');
    const bool unc = text.size() >= 3 && text[0] == L'\\' && text[1] == L'\\';
    const bool linuxPath = !text.empty() && text[0] == L'/';
    if (!drive && !unc && !linuxPath) {
        return result(ERROR_BAD_PATHNAME);
    }
    if (text.size() >= MAX_PATH) {
        return result(ERROR_FILENAME_EXCED_RANGE);
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    // Tests the root first, "Q:\" for "Q:\a\b", because create_directories would otherwise create
    // the missing drive's folder along with the rest.
    if (drive && !fs::is_directory(MapPath(text.substr(0, 3)), ec)) {
        return result(ERROR_PATH_NOT_FOUND);
    }
    const fs::path target = MapPath(text);
    // A refused name makes no folder (nor the place refused names land in).
    if (IsRefusedName(target)) {
        return result(ERROR_INVALID_NAME);
    }
    if (!RefusalOf(target).empty()) {
        return result(ERROR_ACCESS_DENIED);
    }
    const fs::file_status status = fs::status(target, ec);
    if (fs::is_directory(status)) {
        return result(ERROR_ALREADY_EXISTS);
    }
    if (fs::exists(status)) {
        return result(ERROR_FILE_EXISTS);
    }
    // Creates missing parent folders too.
    fs::create_directories(target, ec);
    if (ec) {
        return result(ec == std::errc::permission_denied || ec == std::errc::read_only_file_system
                          ? ERROR_ACCESS_DENIED
                          : ERROR_PATH_NOT_FOUND);
    }
    return result(ERROR_SUCCESS);
}

// Returns a pointer into the caller's string, so it lives only as long as that string. A separator
// with nothing after it starts no new name: "C:\dir\" gives "dir\", and "C:\a\b.txt" gives
// "b.txt".
LPWSTR PathFindFileNameW(LPCWSTR pszPath) {
    if (!pszPath) {
        return nullptr;
    }
    const wchar_t* name = pszPath;
    for (const wchar_t* p = pszPath; *p; ++p) {
        const bool separator = *p == L'\\' || *p == L'/' || *p == L':';
        if (separator && p[1] && p[1] != L'\\' && p[1] != L'/') {
            name = p + 1;
        }
    }
    return const_cast<LPWSTR>(name);
}

// The flags are ignored: the bytes are zeroed and need GlobalLock in every case. Sizes up to 2 GiB
// are accepted.
HGLOBAL GlobalAlloc(UINT, SIZE_T bytes) {
    if (bytes > (SIZE_T{1} << 31)) {
        SetLastError(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        return nullptr;
    }
    auto* b = new GlobalBlock;
    b->bytes.assign(bytes, 0);
    ShellData().blocks.insert(b);
    return b;
}

// The pointer holds until GlobalFree, since nothing resizes the bytes of a block after its
// creation.
LPVOID GlobalLock(HGLOBAL h) {
    GlobalBlock* b = Block(h);
    if (!b) {
        return nullptr;
    }
    ++b->locks;
    // A zero-size block still gives a usable pointer.
    if (b->bytes.empty()) {
        b->bytes.reserve(1);
    }
    return b->bytes.data();
}

// TRUE means that locks remain. With two locks the first call returns TRUE and the second FALSE,
// which is also the answer for a bad handle or an unlocked block.
BOOL GlobalUnlock(HGLOBAL h) {
    GlobalBlock* b = Block(h);
    if (!b || b->locks == 0) {
        return FALSE;
    }
    return --b->locks > 0 ? TRUE : FALSE;
}

SIZE_T GlobalSize(HGLOBAL h) {
    GlobalBlock* b = Block(h);
    return b ? b->bytes.size() : 0;
}

// Null means success, and the handle itself comes back if it was not registered. The block leaves
// the registry before it is deleted, so a second free is refused by Block.
HGLOBAL GlobalFree(HGLOBAL h) {
    GlobalBlock* b = Block(h);
    if (!b) {
        return h;
    }
    ShellData().blocks.erase(b);
    delete b;
    return nullptr;
}

UINT RegisterClipboardFormatW(LPCWSTR name) {
    if (!name || !*name) {
        return 0;
    }
    const std::wstring key = FoldUpper(name);
    auto it = ShellData().formatsByName.find(key);
    if (it != ShellData().formatsByName.end()) {
        return it->second;
    }
    const UINT f = ShellData().nextFormat++;
    ShellData().formatsByName[key] = f;
    ShellData().formatNames[f] = name;
    return f;
}

// Cuts the name to fit with its terminator: a buffer of 4 for "Rich Text" receives "Ric" and the
// result is 3. Formats that were not registered by name give 0.
int GetClipboardFormatNameW(UINT format, LPWSTR buf, int max) {
    auto it = ShellData().formatNames.find(format);
    if (it == ShellData().formatNames.end() || !buf || max <= 0) {
        return 0;
    }
    const std::size_t n = std::min<std::size_t>(it->second.size(), static_cast<std::size_t>(max - 1));
    std::wmemcpy(buf, it->second.c_str(), n);
    buf[n] = L'\0';
    return static_cast<int>(n);
}

// A second open fails until CloseClipboard, even if the same window asks.
BOOL OpenClipboard(HWND) {
    if (ShellData().clipboardOpen) {
        return FALSE;
    }
    ShellData().clipboardOpen = true;
    return TRUE;
}

BOOL CloseClipboard() {
    if (!ShellData().clipboardOpen) {
        return FALSE;
    }
    ShellData().clipboardOpen = false;
    return TRUE;
}

BOOL EmptyClipboard() {
    if (!ShellData().clipboardOpen) {
        return FALSE;
    }
    for (auto& [f, h] : ShellData().clipboard) {
        GlobalFree(h);
    }
    ShellData().clipboard.clear();
    return TRUE;
}

// On success the clipboard owns the block and the caller must no longer free it; on failure the
// caller keeps it.
HANDLE SetClipboardData(UINT format, HANDLE mem) {
    if (!ShellData().clipboardOpen || !Block(mem)) {
        return nullptr;
    }
    auto& slot = ShellData().clipboard[format];
    // Setting the handle that is already stored must not free it, or the slot would keep a dead
    // block.
    if (slot && slot != mem) {
        GlobalFree(slot);
    }
    slot = mem;
    return mem;
}

// The handle still belongs to the clipboard; the caller may lock and read it but must not free it.
HANDLE GetClipboardData(UINT format) {
    if (!ShellData().clipboardOpen) {
        return nullptr;
    }
    auto it = ShellData().clipboard.find(format);
    return it == ShellData().clipboard.end() ? nullptr : it->second;
}

// Works without opening the clipboard.
BOOL IsClipboardFormatAvailable(UINT format) {
    return ShellData().clipboard.count(format) ? TRUE : FALSE;
}
