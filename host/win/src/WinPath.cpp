#include "win/WinPath.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "win/CodePage.h"
#include "win/Environment.h"
#include "win/Registry.h"
#include "win/TextCodec.h"
#include "win/EnvVars.h"
#include "win/RegistryStore.h"
#include "win/PeerService.h"

namespace win {

namespace {

// ~/.local/share/corvane; without a home, a folder of the user's own in the
// temporary folder, named by the user's id (made 0700 and looked at after it
// is made, see SetRoot: one that another user made first is refused).
std::filesystem::path DefaultRoot() {
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return std::filesystem::path(home) / ".local" / "share" / "corvane";
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path base =
        (tmp && *tmp == '/') ? std::filesystem::path(tmp) : std::filesystem::path("/tmp");
    return (base / ("corvane-" + std::to_string(::geteuid()))).lexically_normal();
}

// Why the root a program was given must not be used, once SetRoot has looked.
std::string& RootRefusal() {
    static std::string refusal;
    return refusal;
}

bool Within(const std::filesystem::path& p, const std::filesystem::path& folder);
std::filesystem::path Resolved(const std::filesystem::path& p);

// Why the folder that holds `root` lets another user put a folder of their
// own in its place while a program works in it: a folder on its way that
// others may write, without the sticky bit that keeps them from renaming
// what is not theirs, or a folder of another user (its owner may rename
// anything in it, whatever its mode; the system's own folders, root's, are
// trusted). Looked at on the way as given and as it resolves.
std::string RootPlaceProblem(const std::filesystem::path& root) {
    const uid_t me = ::geteuid();
    for (const std::filesystem::path& way : {root.lexically_normal(), Resolved(root)}) {
        for (std::filesystem::path up = way.parent_path(); !up.empty(); up = up.parent_path()) {
            struct stat st {};
            if (::stat(up.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
                if (up == up.parent_path()) break;
                continue;
            }
            if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0) {
                return "the root " + root.string() + " lies in " + up.string() +
                       ", which other users may write (they could put another folder in its place): give a "
                       "root in a folder of your own with --root or CORVANE_ROOT";
            }
            if (st.st_uid != me && st.st_uid != 0) {
                return "the root " + root.string() + " lies in " + up.string() +
                       ", which belongs to another user (they could put another folder in its place): give a "
                       "root in a folder of your own with --root or CORVANE_ROOT";
            }
            if (up == up.parent_path()) break;
        }
    }
    return {};
}

// Why an entry of the root (a folder the programs lay out and keep their
// state, drawings and sockets in) is not the user's alone: another user's,
// open to others, or a link that leads out of the root. Missing entries are
// made by the programs and are fine.
std::string RootEntryProblem(const std::filesystem::path& root, const std::filesystem::path& entry) {
    struct stat link {};
    if (::lstat(entry.c_str(), &link) != 0) return {};
    const std::string name =
        "the root " + root.string() + " has an entry " + entry.lexically_relative(root).string();
    const uid_t me = ::geteuid();
    if (S_ISLNK(link.st_mode)) {
        const std::filesystem::path target = Resolved(entry);
        if (!Within(target, Resolved(root)))
            return name + " that is a link out of the root (to " + target.string() + "): remove it";
        if (link.st_uid != me) return name + " that is a link of another user: remove it";
    }
    struct stat st {};
    if (::stat(entry.c_str(), &st) != 0) return {};
    if (st.st_uid != me) return name + " that belongs to another user: remove it";
    if (S_ISDIR(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return name + " that other users may write: remove it, or make it yours alone (chmod go-w " +
               entry.string() + ") and remove what they may have put in it";
    return {};
}

// The first entry of the root, or of its drives folder, that is not the
// user's alone (see RootEntryProblem).
std::string RootEntriesProblem(const std::filesystem::path& root) {
    for (const char* entry :
         {"registry", "drives", "ipc", "office", "pdm", "logs", "unc", "devices", "refused"}) {
        if (std::string why = RootEntryProblem(root, root / entry); !why.empty()) return why;
    }
    struct stat st {};
    if (::lstat((root / "drives").c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    std::error_code ec;
    for (const auto& drive : std::filesystem::directory_iterator(root / "drives", ec)) {
        if (std::string why = RootEntryProblem(root, drive.path()); !why.empty()) return why;
    }
    return {};
}

// Why `root` (an existing folder) is no root of this user's: a folder of
// another user, one that others may write (they could swap its drives and
// hives for their own), or a link that another user made and may turn
// elsewhere. Empty when it may be used, or when it is missing or no folder
// (CheckRoot says so then).
std::string RootOwnershipProblem(const std::filesystem::path& root) {
    struct stat link {};
    struct stat st {};
    if (::lstat(root.c_str(), &link) != 0 || ::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    const uid_t me = ::geteuid();
    const std::string name = root.string();
    if (S_ISLNK(link.st_mode) && link.st_uid != me && link.st_uid != 0) {
        return "the root " + name +
               " is a link of another user: give a root of your own with --root or CORVANE_ROOT";
    }
    if (st.st_uid != me) {
        return "the root " + name +
               " belongs to another user: give a root of your own with --root or CORVANE_ROOT";
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return "the root " + name + " may be written by other users: make it yours alone (chmod go-w " +
               name + ") and remove what they may have put in it";
    }
    if (std::string why = RootPlaceProblem(root); !why.empty()) return why;
    return RootEntriesProblem(root);
}

std::optional<std::filesystem::path>& RootSlot() {
    static std::optional<std::filesystem::path> root;
    return root;
}

bool IsSep(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool IsDriveLetter(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

std::filesystem::path DriveFolder(wchar_t letter) {
    const wchar_t lower = (letter >= L'A' && letter <= L'Z') ? static_cast<wchar_t>(letter + 32) : letter;
    return Root() / "drives" / WideToUtf8(std::wstring(1, lower));
}

// Whether `p` lies in or below `folder` (both lexically normal).
bool Within(const std::filesystem::path& p, const std::filesystem::path& folder);
std::filesystem::path Resolved(const std::filesystem::path& p);

// The root as it resolves (a root given through a link, or through
// /proc/self/root, is another name of the same folder): looked up once per
// root once it exists.
const std::filesystem::path& ResolvedRoot() {
    thread_local std::string cachedFor;
    thread_local std::filesystem::path resolved;
    thread_local bool existed = false;
    const std::filesystem::path& root = Root();
    if (cachedFor != root.native() || !existed) {
        cachedFor = root.native();
        std::error_code ec;
        existed = std::filesystem::exists(root, ec);
        resolved = Resolved(root);
    }
    return resolved;
}

// `p` by the root's own name where it lies in the root by another name, so
// that drives and folders of the root are found in it whatever named it.
std::filesystem::path ByRootName(const std::filesystem::path& p) {
    const std::filesystem::path& real = ResolvedRoot();
    if (real == Root() || !Within(p, real)) return p;
    const std::filesystem::path rel = p.lexically_relative(real);
    return rel.empty() || rel == "." ? Root() : Root() / rel;
}

// The current folder, by the root's name where it lies in the root: the
// system gives it resolved.
std::filesystem::path CurrentDir() {
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    return ec ? Root() : ByRootName(cwd.lexically_normal());
}

// The drive folder that contains `p`, if any.
std::optional<std::filesystem::path> DriveOf(const std::filesystem::path& p) {
    const std::filesystem::path drives = Root() / "drives";
    const std::filesystem::path rel = p.lexically_relative(drives);
    if (rel.empty() || rel.begin() == rel.end()) {
        return std::nullopt;
    }
    const std::string first = rel.begin()->string();
    if (first.size() == 1 && IsDriveLetter(static_cast<wchar_t>(first[0]))) {
        return drives / first;
    }
    return std::nullopt;
}

// Whether `p` lies in or below `folder` (both lexically normal).
bool Within(const std::filesystem::path& p, const std::filesystem::path& folder) {
    auto f = folder.begin();
    for (auto i = p.begin(); f != folder.end(); ++i, ++f) {
        if (i == p.end()) return false;
        if (*i != *f) return false;
    }
    return true;
}

// What a path names, whatever form names it: the real path of the part of it
// that exists (links, "..", /proc/self/root and the like resolved) with the
// rest as written.
std::filesystem::path Resolved(const std::filesystem::path& p) {
    std::error_code ec;
    std::filesystem::path r = std::filesystem::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : r.lexically_normal();
}

// A folder of the stand-in's own state as it resolves, with its device and
// inode once it exists, and the folder that holds it as that resolves.
struct OwnFolder {
    std::filesystem::path named;
    std::filesystem::path resolved;
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    std::filesystem::path parentResolved;
    bool parentExisted = false;
};

// The folders of the stand-in's own state: the hives, the outside programs'
// logs, the PDM double's files, the announcements of the processes of the
// root and their sockets. Resolved once per root (per thread) while they
// exist.
const std::vector<OwnFolder>& OwnFolders() {
    thread_local std::string cachedRoot;
    thread_local std::vector<OwnFolder> folders;
    const std::filesystem::path& root = Root();
    if (folders.empty() || cachedRoot != root.native()) {
        cachedRoot = root.native();
        folders.clear();
        for (const std::filesystem::path& named :
             {root / "registry", root / "office", root / "pdm", root / "ipc", ipc::SocketFolder(root)}) {
            folders.push_back(OwnFolder{named.lexically_normal(), {}, false, 0, 0, {}, false});
        }
    }
    for (OwnFolder& f : folders) {
        if (!f.exists) {
            // A folder not there (not even as a link) resolves to where the
            // folder that holds it resolves, looked up once per root once that
            // exists: a check of each path then costs one look at the folder,
            // not a walk of every folder above it.
            struct stat link {};
            if (::lstat(f.named.c_str(), &link) != 0 && errno == ENOENT) {
                if (!f.parentExisted) {
                    const std::filesystem::path parent = f.named.parent_path();
                    std::error_code ec;
                    f.parentExisted = std::filesystem::exists(parent, ec);
                    f.parentResolved = parent == root ? ResolvedRoot() : Resolved(parent);
                }
                f.resolved = f.parentResolved / f.named.filename();
            } else {
                f.resolved = Resolved(f.named);
            }
        }
        // Looked at on every call: a folder made again has another inode.
        struct stat st {};
        f.exists = ::stat(f.resolved.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        f.dev = f.exists ? st.st_dev : 0;
        f.ino = f.exists ? st.st_ino : 0;
    }
    return folders;
}

// Whether `p` names the stand-in's own files (see OwnFolders), or the
// registry's shared memory of older versions: compared by what the path and
// the folders resolve to, and by device and inode of every folder the path
// passes through, so that no other name of them (a link, /proc/self/root/...,
// a root given through a link, a mount of the same folder) reaches them.
bool IsOwnState(const std::filesystem::path& p) {
    const std::filesystem::path normal = std::filesystem::path(p.c_str()).lexically_normal();
    if (normal.parent_path() == "/dev/shm" && normal.filename().string().starts_with("corvane-")) return true;
    const std::filesystem::path resolved = Resolved(normal);
    const std::vector<OwnFolder>& own = OwnFolders();
    bool anyExists = false;
    for (const OwnFolder& f : own) {
        if (Within(normal, f.named) || Within(resolved, f.resolved)) return true;
        anyExists = anyExists || f.exists;
    }
    if (!anyExists) return false;
    for (std::filesystem::path up = resolved; up.has_relative_path(); up = up.parent_path()) {
        struct stat st {};
        if (::stat(up.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        for (const OwnFolder& f : own) {
            if (f.exists && f.dev == st.st_dev && f.ino == st.st_ino) return true;
        }
    }
    return false;
}

std::vector<std::wstring> SplitComponents(std::wstring_view rest) {
    std::vector<std::wstring> parts;
    std::size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && IsSep(rest[i])) {
            ++i;
        }
        std::size_t j = i;
        while (j < rest.size() && !IsSep(rest[j])) {
            ++j;
        }
        if (j > i) {
            parts.emplace_back(rest.substr(i, j - i));
        }
        i = j;
    }
    return parts;
}

// Appends components to `base`, resolving "." and ".." (never above `base`),
// and matching existing names without regard to case while `matchCase` holds.
std::filesystem::path Walk(std::filesystem::path base, const std::vector<std::wstring>& parts,
                           bool matchCase) {
    std::vector<std::wstring> clean;
    for (const std::wstring& part : parts) {
        if (part == L".") {
            continue;
        }
        if (part == L"..") {
            if (!clean.empty()) {
                clean.pop_back();
            }
            continue;
        }
        clean.push_back(part);
    }
    std::filesystem::path cur = std::move(base);
    bool matching = matchCase;
    for (const std::wstring& part : clean) {
        const std::string utf8 = WideToUtf8(part);
        if (matching) {
            std::error_code ec;
            if (std::filesystem::exists(cur / utf8, ec)) {
                cur /= utf8;
                continue;
            }
            // Of several names that differ only in case, the smallest wins, so the
            // choice does not depend on the order of the folder.
            std::string best;
            if (std::filesystem::is_directory(cur, ec)) {
                for (const auto& entry : std::filesystem::directory_iterator(cur, ec)) {
                    std::string name = entry.path().filename().string();
                    if (EqualNoCase(Utf8ToWide(name), part) && (best.empty() || name < best)) {
                        best = std::move(name);
                    }
                }
            }
            if (!best.empty()) {
                cur /= best;
                continue;
            }
            matching = false;
        }
        cur /= utf8;
    }
    return cur;
}

// "X:" or "X:rest" at the start of a component: the drive letter.
std::optional<wchar_t> DrivePrefix(std::wstring_view part) {
    if (part.size() >= 2 && IsDriveLetter(part[0]) && part[1] == L':') {
        return part[0];
    }
    return std::nullopt;
}

// "\\server\share\rest" after the two separators. "." and ".." never climb
// above the share: among the server and share they are dropped, below the
// share they stop at it. Server and share are kept as written; what lies
// below is matched.
std::filesystem::path MapShare(std::vector<std::wstring> parts) {
    std::vector<std::wstring> clean;
    for (std::wstring& part : parts) {
        if (part == L".") {
            continue;
        }
        if (part == L"..") {
            if (clean.size() > 2) {
                clean.pop_back();
            }
            continue;
        }
        clean.push_back(std::move(part));
    }
    std::filesystem::path base = Root() / "unc";
    std::size_t i = 0;
    for (; i < 2 && i < clean.size(); ++i) {
        base /= WideToUtf8(clean[i]);
    }
    return Walk(base, std::vector<std::wstring>(clean.begin() + static_cast<std::ptrdiff_t>(i), clean.end()),
                true);
}

// What follows "\\.\" or "\\?\": a drive ("\\.\C:\x"), a share
// ("\\?\UNC\server\share") or another device, which gets a folder of its
// own under <root>/devices.
std::filesystem::path MapDevice(std::wstring_view rest) {
    std::vector<std::wstring> parts = SplitComponents(rest);
    if (parts.empty()) {
        return Root() / "devices";
    }
    if (const std::optional<wchar_t> letter = DrivePrefix(parts.front())) {
        parts.front().erase(0, 2);
        if (parts.front().empty()) {
            parts.erase(parts.begin());
        }
        return Walk(DriveFolder(*letter), parts, true);
    }
    if (EqualNoCase(parts.front(), L"UNC")) {
        parts.erase(parts.begin());
        return MapShare(std::move(parts));
    }
    return Walk(Root() / "devices", parts, true);
}

// The folder that ".." in a relative path stops at: the drive, share or
// device of the current directory; the current directory itself elsewhere
// in the root; the file system's top outside it.
std::filesystem::path RelativeFloor(const std::filesystem::path& cwd) {
    if (const std::optional<std::filesystem::path> drive = DriveOf(cwd)) {
        return *drive;
    }
    const std::filesystem::path rel = cwd.lexically_relative(Root());
    if (rel.empty() || *rel.begin() == "..") {
        return std::filesystem::path("/");
    }
    std::vector<std::string> parts;
    for (const auto& part : rel) {
        if (!part.empty() && part != ".") {
            parts.push_back(part.string());
        }
    }
    const std::size_t keep = !parts.empty() && parts[0] == "unc"       ? 3
                             : !parts.empty() && parts[0] == "devices" ? 2
                                                                       : 0;
    if (keep == 0 || parts.size() < keep) {
        return cwd;
    }
    std::filesystem::path floor = Root();
    for (std::size_t i = 0; i < keep; ++i) {
        floor /= parts[i];
    }
    return floor;
}

// The platform's device names: a file name whose part before its first dot
// (trailing spaces left out) is one of them names the device, in any folder.
std::optional<std::wstring> DeviceName(std::wstring_view p) {
    const std::size_t sep = p.find_last_of(L"\\/:");
    std::wstring_view name = sep == std::wstring_view::npos ? p : p.substr(sep + 1);
    name = name.substr(0, name.find(L'.'));
    while (!name.empty() && name.back() == L' ') {
        name.remove_suffix(1);
    }
    const std::wstring upper = FoldUpper(std::wstring(name));
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
        if (upper == device) {
            return upper;
        }
    }
    // COM1 to COM9 and LPT1 to LPT9, and with the superscript digits of the
    // code page (COM¹ … LPT³), which the platform takes as the same ports.
    if (upper.size() == 4 && (upper.starts_with(L"COM") || upper.starts_with(L"LPT")) &&
        ((upper[3] >= L'1' && upper[3] <= L'9') || upper[3] == L'\u00B9' || upper[3] == L'\u00B2' ||
         upper[3] == L'\u00B3')) {
        return upper;
    }
    return std::nullopt;
}

// Whether `cwd` lies in the root but on none of its drives, shares or
// devices: the root folder itself, its registry, its logs.
bool InRootsOwnArea(const std::filesystem::path& cwd) {
    const std::filesystem::path rel = cwd.lexically_normal().lexically_relative(Root());
    if (rel.empty() || *rel.begin() == "..") {
        return false;
    }
    std::vector<std::string> parts;
    for (const auto& part : rel) {
        if (!part.empty() && part != ".") {
            parts.push_back(part.string());
        }
    }
    if (DriveOf(cwd)) {
        return false;
    }
    return !((parts.size() >= 3 && parts[0] == "unc") || (parts.size() >= 2 && parts[0] == "devices"));
}

// The part of a Windows-style path that holds names: what follows a "\\?\"
// or "\\.\" prefix and a drive letter with its colon.
std::wstring_view NamePart(std::wstring_view p) {
    if (p.size() >= 4 && IsSep(p[0]) && IsSep(p[1]) && (p[2] == L'?' || p[2] == L'.') && IsSep(p[3])) {
        p.remove_prefix(4);
    }
    if (DrivePrefix(p)) p.remove_prefix(2);
    return p;
}

// Whether the names of a path hold none of the characters the platform
// refuses in a name: control characters, ':' (other than a drive's) and
// * ? < > | ".
bool NamesAllowed(std::wstring_view names) {
    for (const wchar_t c : names) {
        if (c < 32 || c == L':' || c == L'*' || c == L'?' || c == L'<' || c == L'>' || c == L'|' || c == L'"')
            return false;
    }
    return true;
}

// A "\\?\" path is taken literally by the platform: no name loses its
// trailing dots or blanks.
bool IsLiteralForm(std::wstring_view p) {
    return p.size() >= 4 && IsSep(p[0]) && IsSep(p[1]) && p[2] == L'?' && IsSep(p[3]);
}

// The decision on the name a path lands on in the root, whatever form named
// it (a drive path, a Linux path, a link to a drive): a name the platform's
// file systems cannot hold (a character it refuses, a trailing dot or blank,
// which it never leaves on a name) is refused, and a last name that is a
// device names the device (NUL discards, the others are refused). Empty
// where the path may be used as it is.
std::optional<std::filesystem::path> LandingDecision(const std::filesystem::path& mapped) {
    if (!Within(mapped, Root()) || Within(mapped, Root() / "refused") || mapped == Root())
        return std::nullopt;
    for (const std::filesystem::path& part : mapped.lexically_relative(Root())) {
        const std::wstring name = Utf8ToWide(part.string());
        if (name == L"." || name == L"..") continue;
        if (!NamesAllowed(name) || (!name.empty() && (name.back() == L'.' || name.back() == L' ')))
            return Root() / "refused" / "names";
    }
    if (const std::optional<std::wstring> device = DeviceName(Utf8ToWide(mapped.filename().string()))) {
        return *device == L"NUL" ? std::filesystem::path("/dev/null")
                                 : Root() / "refused" / "devices" / WideToUtf8(*device);
    }
    return std::nullopt;
}

// Drops trailing dots and blanks from each name of a path ("x.dxf." is
// "x.dxf", "dir \x" is "dir\x"); "." and ".." stay, and a name of dots and
// blanks only goes with its separator.
std::wstring TrimNames(std::wstring_view p) {
    std::wstring out;
    out.reserve(p.size());
    std::size_t i = 0;
    while (i <= p.size()) {
        std::size_t j = i;
        while (j < p.size() && !IsSep(p[j])) {
            ++j;
        }
        std::wstring_view name = p.substr(i, j - i);
        if (name != L"." && name != L"..") {
            while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) {
                name.remove_suffix(1);
            }
        }
        const bool dropped = name.empty() && j > i;
        if (!dropped) out += name;
        if (j < p.size() && !dropped) out.push_back(p[j]);
        i = j + 1;
    }
    return out;
}

// A Linux path as the system resolves it: the links and ".." of the folders
// it passes through resolved by the file system (a ".." after a link leads
// to the link's target's parent, not back beside the link), the last name as
// written (a link there is followed when the file is opened). A path into
// the root by another name of it comes back by the root's own name.
std::filesystem::path LinuxPath(std::wstring_view p) {
    const std::vector<std::wstring> parts = SplitComponents(p);
    std::filesystem::path written("/");
    for (const std::wstring& part : parts) {
        written /= WideToUtf8(part);
    }
    if (parts.empty()) return written;
    if (parts.back() == L"." || parts.back() == L"..") return ByRootName(Resolved(written));
    return ByRootName(Resolved(written.parent_path()) / WideToUtf8(parts.back()));
}

// Every form of Windows-style path, before the check for the stand-in's own files.
std::filesystem::path MapForm(std::wstring_view p) {
    const bool twoSeparators = p.size() >= 2 && IsSep(p[0]) && IsSep(p[1]);
    if (twoSeparators && p.size() >= 4 && (p[2] == L'?' || p[2] == L'.') && IsSep(p[3])) {
        return MapDevice(p.substr(4));
    }
    if (const std::optional<wchar_t> letter = DrivePrefix(p)) {
        return Walk(DriveFolder(*letter), SplitComponents(p.substr(2)), true);
    }
    if (twoSeparators) {
        return MapShare(SplitComponents(p));
    }
    if (!p.empty() && p[0] == L'/') {
        // A Linux path, taken as it is (backslashes appended by Windows-style code still separate).
        return LinuxPath(p);
    }
    if (!p.empty() && p[0] == L'\\') {
        const std::optional<std::filesystem::path> drive = DriveOf(CurrentDir());
        return Walk(drive ? *drive : DriveFolder(L'c'), SplitComponents(p), true);
    }
    // Relative: against the current directory; ".." may climb above it, as on
    // the platform, but not above its drive or share. A current folder of the
    // root's own (the root folder itself) resolves no relative name.
    const std::filesystem::path cwd = CurrentDir();
    if (InRootsOwnArea(cwd)) {
        std::filesystem::path refused = Root() / "refused" / "outside";
        for (const std::wstring& part : SplitComponents(p)) {
            if (part != L"." && part != L"..") {
                refused /= WideToUtf8(part);
            }
        }
        return refused;
    }
    std::vector<std::wstring> parts = SplitComponents(p);
    std::filesystem::path base = cwd;
    const std::filesystem::path floor = RelativeFloor(cwd);
    while (!parts.empty() && parts.front() == L"..") {
        if (base != floor && base.has_relative_path()) {
            base = base.parent_path();
        }
        parts.erase(parts.begin());
    }
    return Walk(base, parts, true);
}

} // namespace

const std::filesystem::path& Root() {
    std::optional<std::filesystem::path>& slot = RootSlot();
    if (!slot) {
        const char* env = std::getenv("CORVANE_ROOT");
        std::error_code ec;
        slot = (env && *env) ? std::filesystem::absolute(env, ec).lexically_normal() : DefaultRoot();
    }
    return *slot;
}

void SetRoot(const std::filesystem::path& root) {
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(root, ec).lexically_normal();
    if (ec) {
        abs = root;
    }
    if (!abs.empty() && abs.filename().empty()) {
        abs = abs.parent_path(); // no trailing separator
    }
    // Setting the same root again keeps the registry's open handles.
    const bool changed = !RootSlot() || *RootSlot() != abs;
    RootSlot() = abs;
    // A root made here is private to its user, as a user's profile is; one
    // that exists is left as it is.
    if (!std::filesystem::exists(abs, ec)) {
        std::filesystem::create_directories(abs.parent_path(), ec);
        if (::mkdir(abs.c_str(), 0700) == 0) {
            ::chmod(abs.c_str(), 0700);
        }
    }
    // Looked at after it is made: another user may have made it first. Of a
    // root refused nothing is read or written.
    RootRefusal() = RootOwnershipProblem(abs);
    if (!RootRefusal().empty()) return;
    std::filesystem::create_directories(abs / "drives" / "c", ec);
    ::setenv("CORVANE_ROOT", abs.c_str(), 1);
    if (changed) {
        RegistryReload();
    }
    ApplyEnvironmentDefaults(abs, false);
}

bool CheckRoot(const std::filesystem::path& root, std::string& error) {
    std::error_code ec;
    std::string why = RootOwnershipProblem(root);
    if (why.empty() && RootSlot() && *RootSlot() == root) why = RootRefusal();
    if (!why.empty()) {
        error = std::move(why);
        return false;
    }
    if (std::filesystem::exists(root, ec) && !std::filesystem::is_directory(root, ec)) {
        error = "the root " + root.string() + " is not a folder";
        return false;
    }
    if (!std::filesystem::is_directory(root, ec)) {
        // SetRoot tried already; trying again gives the reason.
        std::filesystem::create_directories(root, ec);
        error = "cannot create the root " + root.string() + ": " +
                (ec ? ec.message() : std::string("no such folder"));
        return false;
    }
    if (::access(root.c_str(), W_OK | X_OK) != 0 ||
        !std::filesystem::is_directory(root / "drives" / "c", ec)) {
        error = "cannot write the root " + root.string() + ": permission denied";
        return false;
    }
    return true;
}

std::filesystem::path ResolveRoot(std::string_view given) {
    std::filesystem::path root;
    if (!given.empty()) {
        root = std::filesystem::path(std::string(given));
    } else if (const char* env = std::getenv("CORVANE_ROOT"); env && *env) {
        root = env;
    } else {
        root = DefaultRoot();
    }
    SetRoot(root);
    return Root();
}

std::filesystem::path DocumentsFolder() {
    return Root() / "drives" / "c" / "Users" / "corvane" / "Documents";
}

bool EnterDocumentsFolder(std::string& error) {
    const std::filesystem::path folder = DocumentsFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (::chdir(folder.c_str()) != 0) {
        error = "cannot enter the documents folder " + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string AbsoluteArgument(const std::string& path) {
    // Full paths, Windows' ("C:\x", "\\server\x", "\x") and Linux's, stay as they are.
    const bool drive = path.size() >= 2 && path[1] == ':' && IsDriveLetter(static_cast<wchar_t>(path[0]));
    if (path.empty() || path[0] == '/' || path[0] == '\\' || drive) {
        return path;
    }
    std::error_code ec;
    const std::filesystem::path abs = std::filesystem::absolute(path, ec);
    return ec ? path : abs.string();
}

std::filesystem::path MapPath(std::wstring_view p) {
    // The platform's paths end at the first NUL; a name cut there must not
    // become ".." after the mapping.
    p = p.substr(0, p.find(L'\0'));
    // A device name: NUL takes what is written and gives nothing; the others
    // (the console, ports, printers) are none of this machine's and are refused.
    // A Linux path names files only.
    if (p.empty() || p[0] != L'/') {
        if (const std::optional<std::wstring> device = DeviceName(p)) {
            return *device == L"NUL" ? std::filesystem::path("/dev/null")
                                     : Root() / "refused" / "devices" / WideToUtf8(*device);
        }
    }
    // Names the platform's file systems cannot hold are refused before they
    // become files of the root; a trailing dot or blank is dropped from each
    // name, as the platform drops it.
    if (p.empty() || p[0] != L'/') {
        if (!NamesAllowed(NamePart(p))) return Root() / "refused" / "names";
    }
    const bool linuxForm = !p.empty() && p[0] == L'/';
    // A path that starts with "/" is a Linux one, whatever follows ("//?/C:x" too).
    const bool literal = !linuxForm && IsLiteralForm(p);
    std::wstring trimmed;
    if (!linuxForm && !literal) {
        trimmed = TrimNames(p);
        // A leading name of blanks or dots goes with its separator; what
        // follows stays a relative name (" //tmp" is no Linux path).
        if (p.empty() || !IsSep(p[0])) {
            trimmed.erase(0, trimmed.find_first_not_of(L"\\/"));
        }
        p = trimmed;
    }
    std::filesystem::path mapped = MapForm(p);
    // A path into the root, by whatever name it reaches it (a drive, a link
    // to a drive, /proc/self/cwd, /proc/self/root/...), keeps the platform's
    // names, decided where the path lands (a literal "\\?\" path excepted).
    if (!literal) {
        if (std::optional<std::filesystem::path> decided = LandingDecision(mapped)) return *decided;
    }
    // The stand-in's own files (hives, call logs, shared memory) are named by
    // no path a drawing, script or setting holds: such a path lands in a
    // folder of its own, away from them.
    if (IsOwnState(mapped)) {
        const std::filesystem::path rel = mapped.lexically_relative(Root());
        return Root() / "refused" / (rel.empty() || *rel.begin() == ".." ? mapped.relative_path() : rel);
    }
    return mapped;
}

bool IsRefusedName(const std::filesystem::path& mapped) {
    return mapped == Root() / "refused" / "names";
}

bool InRootsOwnFolder(const std::filesystem::path& folder) {
    return InRootsOwnArea(folder);
}

std::wstring RefusalOf(const std::filesystem::path& mapped) {
    const std::filesystem::path rel = mapped.lexically_relative(Root() / "refused");
    if (rel.empty() || *rel.begin() == ".." || *rel.begin() == ".") {
        return {};
    }
    auto part = rel.begin();
    const std::string area = part->string();
    ++part;
    if (area == "devices" && part != rel.end()) {
        return Utf8ToWide(part->string()) + L" is a device, not a file";
    }
    if (area == "names") {
        return L"The filename, directory name, or volume label syntax is incorrect.";
    }
    if (area == "outside") {
        return L"the current folder is no folder of a drive, so a relative name names no file";
    }
    return L"the name reaches the machine's own files";
}

std::wstring ToWindowsPath(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(path, ec).lexically_normal();
    if (ec) {
        abs = path;
    }
    abs = ByRootName(abs);
    if (const std::optional<std::filesystem::path> drive = DriveOf(abs)) {
        std::wstring out;
        out.push_back(static_cast<wchar_t>(FoldUpper(static_cast<wchar_t>(drive->filename().string()[0]))));
        out += L":\\";
        const std::filesystem::path rel = abs.lexically_relative(*drive);
        bool first = true;
        for (const auto& part : rel) {
            const std::string s = part.string();
            if (s.empty() || s == ".") {
                continue;
            }
            if (!first) {
                out.push_back(L'\\');
            }
            out += Utf8ToWide(s);
            first = false;
        }
        if (!first && abs.filename().empty()) {
            out.push_back(L'\\');
        }
        return out;
    }
    const std::filesystem::path unc = Root() / "unc";
    const std::filesystem::path rel = abs.lexically_relative(unc);
    if (!rel.empty() && rel.begin() != rel.end() && rel.begin()->string() != "..") {
        std::wstring out = L"\\";
        for (const auto& part : rel) {
            if (part.string().empty() || part.string() == ".") {
                continue;
            }
            out += L"\\" + Utf8ToWide(part.string());
        }
        return out;
    }
    return Utf8ToWide(abs.string());
}

std::filesystem::path ExecutableFolder() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

std::filesystem::path ModuleFolderOf(const void* address) {
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname) {
        return ExecutableFolder();
    }
    std::error_code ec;
    std::filesystem::path file = std::filesystem::canonical(info.dli_fname, ec);
    if (ec) {
        file = std::filesystem::absolute(info.dli_fname, ec);
    }
    return file.parent_path();
}

void ResetForTests(const std::filesystem::path& root) {
    ipc::ResetForTests();
    SetRoot(root);
    RegistryReload();
    ApplyEnvironmentDefaults(Root(), true);
    std::error_code ec;
    std::filesystem::current_path(Root() / "drives" / "c", ec);
}

} // namespace win
