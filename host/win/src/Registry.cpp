#include "win/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <atomic>
#include <functional>
#include <mutex>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

#include "win/CodePage.h"
#include "win/RegHive.h"
#include "win/WinFile.h"
#include "win/WinPath.h"
#include "win/TextCodec.h"
#include "win/RegistryStore.h"
#include "win/FileBytes.h"

namespace {

using win::RegKey;
using win::RegValue;

constexpr REGSAM kMaximumAllowed = 0x02000000;

struct HiveInfo {
    HKEY root;
    const wchar_t* name;
    const char* shortName;
};

// The file name of each hive is its short name; the order is the handle order.
const std::array<HiveInfo, 3> kHives = {{
    {HKEY_CLASSES_ROOT, L"HKEY_CLASSES_ROOT", "HKCR"},
    {HKEY_CURRENT_USER, L"HKEY_CURRENT_USER", "HKCU"},
    {HKEY_LOCAL_MACHINE, L"HKEY_LOCAL_MACHINE", "HKLM"},
}};

struct FileStamp {
    bool exists = false;
    ino_t inode = 0;
    off_t size = 0;
    long long mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::filesystem::path& file) {
    struct stat st {};
    FileStamp s;
    if (::stat(file.c_str(), &st) == 0) {
        s.exists = true;
        s.inode = st.st_ino;
        s.size = st.st_size;
        s.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    }
    return s;
}

FILETIME FileTimeOf(const FileStamp& s) {
    // 100 ns units since 1601: Unix epoch offset 11644473600 s.
    const unsigned long long t = static_cast<unsigned long long>(s.mtimeNs / 100) + 116444736000000000ULL;
    return FILETIME{static_cast<DWORD>(t & 0xFFFFFFFF), static_cast<DWORD>(t >> 32)};
}

FILETIME Now() {
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    FileStamp s;
    s.mtimeNs = static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
    return FileTimeOf(s);
}

void StampTree(RegKey& key, const FILETIME& t) {
    key.lastWrite = t;
    for (auto& [folded, sub] : key.subkeys) {
        StampTree(*sub, t);
    }
}

// Every program of the suite raises a counter of its machine root after it
// wrote a hive file; a reader that sees the counter unchanged knows that no
// program of the suite wrote since its last look. The counters live in
// memory shared by the user's processes (a root picks its slot by hash; two
// roots on one slot only cost a look too many): a System V segment, whose
// size is fixed when it is made, so that nobody can shrink it under a
// process that has it mapped. Only a segment that this user made, owns and
// alone may use is taken; one that another user holds under the key (made
// first to spy on or to disturb the counters) is left alone, and every call
// then looks at the file, as without shared memory.
class HiveChangeCounters {
public:
    static constexpr std::size_t kSlots = 8192;
    static constexpr std::size_t kBytes = kSlots * sizeof(std::uint64_t);

    // The counter of a machine root, or null without shared memory.
    static std::uint64_t* Slot(const std::string& root) {
        std::uint64_t* table = Table();
        return table ? table + std::hash<std::string>{}(root) % kSlots : nullptr;
    }
    static std::uint64_t Load(std::uint64_t* slot) {
        return std::atomic_ref<std::uint64_t>(*slot).load(std::memory_order_acquire);
    }
    static void Raise(std::uint64_t* slot) {
        if (slot) std::atomic_ref<std::uint64_t>(*slot).fetch_add(1, std::memory_order_acq_rel);
    }
    // The key of this user's segment: the same in every process of the user.
    static key_t UserKey() {
        std::uint32_t h = 2166136261u; // FNV-1a of "corvane-registry-<uid>"
        for (unsigned char c : "corvane-registry-" + std::to_string(::geteuid())) {
            h = (h ^ c) * 16777619u;
        }
        return static_cast<key_t>((h & 0x7FFFFFFFu) | 1u);
    }
    static std::uint64_t*& Table() {
        static std::uint64_t* table = Map(UserKey());
        return table;
    }
    static std::uint64_t* Map(key_t key) {
        int id = ::shmget(key, kBytes, IPC_CREAT | IPC_EXCL | 0600);
        if (id < 0 && errno == EEXIST) id = ::shmget(key, 0, 0);
        if (id < 0) return nullptr;
        struct shmid_ds ds {};
        if (::shmctl(id, IPC_STAT, &ds) != 0) return nullptr;
        const uid_t me = ::geteuid();
        if (ds.shm_perm.cuid != me || ds.shm_perm.uid != me || (ds.shm_perm.mode & 0777) != 0600 ||
            ds.shm_segsz < kBytes)
            return nullptr;
        void* map = ::shmat(id, nullptr, 0);
        return map == reinterpret_cast<void*>(-1) ? nullptr : static_cast<std::uint64_t*>(map);
    }
};

// The coarse clock: a hive file changed by something outside the suite is
// looked at again once the clock moved on (a few milliseconds).
struct timespec CoarseNow() {
    struct timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return ts;
}

struct Hive {
    std::unique_ptr<RegKey> tree;
    std::uint64_t* changes = nullptr; // the root's change counter (null: none)
    std::uint64_t changesSeen = 0;    // its value at the last look at the file
    struct timespec lookedAt {};      // the coarse clock at that look
    std::uint64_t version = 0;        // raised when the tree is replaced or loses a key
    std::string fileRoot;             // the machine root the file name below was made for
    std::filesystem::path file;       // made once per root: every call checks the file
    FileStamp stamp;                  // of the file as last loaded or written
    bool damaged = false;             // the file could not be read: keep it as *.bad before writing
};

struct OpenKey {
    std::size_t hive;
    std::vector<std::wstring> path;
    REGSAM access;
    // The key found at the last call, valid while the hive's version stays.
    RegKey* key = nullptr;
    std::uint64_t version = 0;
};

// Which interface a call came through: decides how string data and names convert.
enum class Api { Wide, Ansi };

// Process-wide registry state: the loaded hives and the open handles.
class Registry {
public:
    static Registry& Instance() {
        static Registry instance;
        return instance;
    }

    // The platform's registry functions may be called from any thread.
    std::recursive_mutex& Mutex() { return m_mutex; }

    void Reset() {
        m_dirty = {};
        for (Hive& h : m_hives) {
            const std::uint64_t version = h.version;
            h = Hive{};
            h.version = version + 1;
        }
        m_handles.clear();
    }

    // A key of the hive went away: keys found before are looked up again.
    void KeyRemoved(std::size_t hive) { ++m_hives[hive].version; }

    static std::filesystem::path HiveFile(std::size_t hive) {
        return win::Root() / "registry" / (std::string(kHives[hive].shortName) + ".reg");
    }

    // Loads the hive on first use and again whenever its file changed on disk
    // (another program of the suite wrote it).
    RegKey& Refresh(std::size_t hive) {
        Hive& h = m_hives[hive];
        // In a batch the tree holds changes not yet written; the lock keeps
        // the other programs of the suite from writing meanwhile.
        if (h.tree && m_dirty[hive]) {
            return *h.tree;
        }
        // No program of the suite wrote and the clock did not move: the file
        // is as it was (a look at the file is a system call; this is read
        // for every setting that modules read).
        const struct timespec tick = CoarseNow();
        if (h.tree && h.changes && HiveChangeCounters::Load(h.changes) == h.changesSeen &&
            tick.tv_sec == h.lookedAt.tv_sec && tick.tv_nsec == h.lookedAt.tv_nsec) {
            return *h.tree;
        }
        const std::filesystem::path& file = CachedHiveFile(hive);
        if (h.changes) h.changesSeen = HiveChangeCounters::Load(h.changes);
        h.lookedAt = tick;
        const FileStamp now = StampOf(file);
        if (h.tree && now == h.stamp) {
            return *h.tree;
        }
        ++h.version;
        h.tree = std::make_unique<RegKey>();
        h.tree->name = kHives[hive].name;
        h.damaged = false;
        h.stamp = now;
        if (!now.exists) {
            StampTree(*h.tree, Now());
            return *h.tree;
        }
        std::string bytes;
        std::string error;
        std::vector<std::string> skipped;
        if (std::error_code ec = win::ReadFileBytes(file, bytes)) {
            error = ec.message();
        } else if (win::ParseRegFile(
                       std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                       kHives[hive].name, *h.tree, error, &skipped)) {
            StampTree(*h.tree, FileTimeOf(now));
            if (!skipped.empty()) {
                // What reads is kept; the file stays as it is until the next
                // change, which keeps it beside as *.bad.
                std::string lines;
                for (std::size_t i = 0; i < skipped.size() && i < 5; ++i) {
                    lines += (i ? "; " : "") + skipped[i];
                }
                if (skipped.size() > 5) lines += "; and " + std::to_string(skipped.size() - 5) + " more";
                std::fprintf(stderr,
                             "registry: %s: %zu part(s) could not be read and are left out (%s); the rest is "
                             "kept, the file is kept as %s.bad at the next change\n",
                             file.c_str(), skipped.size(), lines.c_str(), file.filename().c_str());
                h.damaged = true;
            }
            return *h.tree;
        }
        std::fprintf(stderr, "registry: cannot read %s (%s); %s starts empty, the file is kept as %s.bad\n",
                     file.c_str(), error.c_str(), kHives[hive].shortName, file.filename().c_str());
        h.damaged = true;
        StampTree(*h.tree, Now());
        return *h.tree;
    }

    // The hive's file name, made again only when the machine root moved.
    const std::filesystem::path& CachedHiveFile(std::size_t hive) {
        Hive& h = m_hives[hive];
        const std::string& root = win::Root().native();
        if (h.file.empty() || h.fileRoot != root) {
            h.fileRoot = root;
            h.file = HiveFile(hive);
            h.changes = HiveChangeCounters::Slot(root);
        }
        return h.file;
    }

    // Writes the hive after a change. On failure the change is dropped (the hive
    // is read again from its file) so memory and disk agree.
    LONG Persist(std::size_t hive) {
        if (m_batch > 0) {
            m_dirty[hive] = true;
            return ERROR_SUCCESS;
        }
        return Write(hive);
    }

    // A batch of changes: each hive it changes is written once, at its end.
    void BeginBatch() { ++m_batch; }
    LONG EndBatch() {
        if (m_batch == 0 || --m_batch > 0) return ERROR_SUCCESS;
        LONG status = ERROR_SUCCESS;
        for (std::size_t hive = 0; hive < m_hives.size(); ++hive) {
            if (!m_dirty[hive]) continue;
            m_dirty[hive] = false;
            if (const LONG rc = Write(hive); rc != ERROR_SUCCESS) status = rc;
        }
        return status;
    }

    LONG Write(std::size_t hive) {
        Hive& h = m_hives[hive];
        const std::filesystem::path file = CachedHiveFile(hive);
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        // A file that did not read whole is kept beside as *.bad, once the
        // new one is complete.
        std::filesystem::path bad;
        if (h.damaged) {
            bad = file;
            bad += ".bad";
        }
        ec = win::WriteFileAtomic(file, win::WriteRegFile(*h.tree, kHives[hive].name), bad);
        if (ec) {
            std::fprintf(stderr, "registry: cannot write %s (%s); the change is dropped\n", file.c_str(),
                         ec.message().c_str());
            h.tree.reset();
            Refresh(hive);
            return ERROR_CANTWRITE;
        }
        h.damaged = false;
        h.stamp = StampOf(file);
        return ERROR_SUCCESS;
    }

    static std::optional<std::size_t> PredefinedHive(HKEY key) {
        for (std::size_t i = 0; i < kHives.size(); ++i) {
            if (kHives[i].root == key) {
                return i;
            }
        }
        return std::nullopt;
    }

    struct Resolved {
        LONG status = ERROR_SUCCESS;
        std::size_t hive = 0;
        RegKey* key = nullptr;
        // The handle's key path (empty for a predefined key); valid while the
        // handle stays open and the registry's lock is held.
        const std::vector<std::wstring>* path = &kNoPath;
        REGSAM access = 0;
    };
    static inline const std::vector<std::wstring> kNoPath{};

    Resolved Resolve(HKEY hKey) {
        Resolved r;
        if (auto hive = PredefinedHive(hKey)) {
            r.hive = *hive;
            r.key = &Refresh(*hive);
            r.access = KEY_ALL_ACCESS;
            return r;
        }
        auto it = m_handles.find(reinterpret_cast<std::uintptr_t>(hKey));
        if (it == m_handles.end()) {
            r.status = ERROR_INVALID_HANDLE;
            return r;
        }
        OpenKey& open = it->second;
        r.hive = open.hive;
        r.access = open.access;
        r.path = &open.path;
        RegKey* key = &Refresh(r.hive);
        if (open.key && open.version == m_hives[r.hive].version) {
            r.key = open.key;
            return r;
        }
        for (const std::wstring& part : *r.path) {
            key = key->FindSubkey(part);
            if (!key) {
                r.status = ERROR_KEY_DELETED;
                return r;
            }
        }
        r.key = key;
        open.key = key;
        open.version = m_hives[r.hive].version;
        return r;
    }

    // Resolves hKey for an operation that needs `need`: ERROR_ACCESS_DENIED
    // when the handle was opened without it.
    Resolved Resolve(HKEY hKey, REGSAM need) {
        Resolved r = Resolve(hKey);
        if (r.status == ERROR_SUCCESS && !(r.access & need)) {
            r.status = ERROR_ACCESS_DENIED;
        }
        return r;
    }

    HKEY NewHandle(std::size_t hive, std::vector<std::wstring> path, REGSAM access, RegKey* key = nullptr) {
        const std::uintptr_t id = m_nextHandle;
        m_nextHandle += 4;
        m_handles.emplace(id, OpenKey{hive, std::move(path), access, key, m_hives[hive].version});
        return reinterpret_cast<HKEY>(id);
    }

    LONG Close(HKEY hKey) {
        if (PredefinedHive(hKey)) {
            return ERROR_SUCCESS;
        }
        return m_handles.erase(reinterpret_cast<std::uintptr_t>(hKey)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
    }

private:
    std::array<Hive, 3> m_hives;
    std::size_t m_batch = 0;
    std::array<bool, 3> m_dirty{};
    std::unordered_map<std::uintptr_t, OpenKey> m_handles;
    std::uintptr_t m_nextHandle = 0x1000;
    std::recursive_mutex m_mutex;
};

using Guard = std::lock_guard<std::recursive_mutex>;

// Serialises changes between the programs of the suite that share a root.
// Taken under the registry's mutex; a lock inside a held one (a change in a
// batch) only counts.
class HiveLock {
public:
    HiveLock() {
        if (s_depth++ > 0) return;
        const std::filesystem::path dir = win::Root() / "registry";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        s_fd = ::open((dir / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (s_fd >= 0) {
            ::flock(s_fd, LOCK_EX);
        }
    }
    ~HiveLock() {
        if (--s_depth > 0) return;
        if (s_fd >= 0) {
            ::flock(s_fd, LOCK_UN);
            ::close(s_fd);
            s_fd = -1;
        }
    }
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;

private:
    static inline int s_depth = 0;
    static inline int s_fd = -1;
};

REGSAM NormaliseAccess(REGSAM sam) {
    if (sam & (kMaximumAllowed | GENERIC_ALL)) {
        sam |= KEY_ALL_ACCESS;
    }
    if (sam & GENERIC_READ) {
        sam |= KEY_READ;
    }
    if (sam & GENERIC_WRITE) {
        sam |= KEY_WRITE;
    }
    return sam;
}

// Whether a key name may stand in a path: not too long, no control characters.
bool ValidKeyPart(std::wstring_view part) {
    if (part.size() > win::kRegMaxKeyNameLength) {
        return false;
    }
    for (wchar_t c : part) {
        if (c < 0x20) {
            return false;
        }
    }
    return true;
}

// A subkey path split at backslashes; empty parts are skipped.
template <typename Part> bool SplitPath(std::wstring_view path, std::vector<Part>& parts, LONG& status) {
    parts.clear();
    while (!path.empty()) {
        const std::size_t sep = path.find(L'\\');
        const std::wstring_view part = path.substr(0, sep);
        if (!part.empty()) {
            if (!ValidKeyPart(part)) {
                status = ERROR_INVALID_PARAMETER;
                return false;
            }
            parts.emplace_back(part);
        }
        if (sep == std::wstring_view::npos) {
            break;
        }
        path.remove_prefix(sep + 1);
    }
    return true;
}

bool ValidValueName(std::wstring_view name) {
    if (name.size() > win::kRegMaxValueNameLength) {
        return false;
    }
    for (wchar_t c : name) {
        if (c == L'\r' || c == L'\n') {
            return false;
        }
    }
    return true;
}

bool IsStringType(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

std::wstring FromAnsi(LPCSTR s) {
    return s ? win::Cp1252ToWide(s) : std::wstring();
}
std::wstring FromWide(LPCWSTR s) {
    return s ? std::wstring(s) : std::wstring();
}

std::u16string UnitsOf(const std::string& data) {
    std::u16string units;
    units.reserve(data.size() / 2);
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(data[i]) |
                                              (static_cast<unsigned char>(data[i + 1]) << 8)));
    }
    return units;
}

void AppendUnits(std::string& out, const std::u16string& units) {
    for (char16_t u : units) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
}

// Caller's bytes -> stored bytes.
std::string ToStored(Api api, DWORD type, const BYTE* data, DWORD cb) {
    if (!data || cb == 0) {
        return {};
    }
    if (!IsStringType(type)) {
        return std::string(reinterpret_cast<const char*>(data), cb);
    }
    std::string out;
    if (api == Api::Ansi) {
        AppendUnits(out, win::WideToUtf16(
                             win::Cp1252ToWide(std::string_view(reinterpret_cast<const char*>(data), cb))));
        return out;
    }
    const std::size_t n = cb / sizeof(wchar_t);
    std::wstring chars(n, L'\0');
    std::memcpy(chars.data(), data, n * sizeof(wchar_t));
    AppendUnits(out, win::WideToUtf16(chars));
    if (cb % sizeof(wchar_t) != 0) {
        out.push_back(static_cast<char>(data[n * sizeof(wchar_t)]));
    }
    return out;
}

// Stored bytes -> what the caller sees.
std::string ToCaller(Api api, DWORD type, const std::string& stored) {
    if (!IsStringType(type)) {
        return stored;
    }
    const std::wstring chars = win::Utf16ToWide(UnitsOf(stored));
    if (api == Api::Ansi) {
        return win::WideToCp1252(chars);
    }
    std::string out(chars.size() * sizeof(wchar_t), '\0');
    std::memcpy(out.data(), chars.data(), out.size());
    if (stored.size() % 2 != 0) {
        out.push_back(stored.back());
    }
    return out;
}

// Copies `bytes` under the platform's query rules.
LONG DeliverData(const std::string& bytes, LPBYTE lpData, LPDWORD lpcbData) {
    if (!lpcbData) {
        return lpData ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    }
    const DWORD needed = static_cast<DWORD>(bytes.size());
    if (!lpData) {
        *lpcbData = needed;
        return ERROR_SUCCESS;
    }
    if (*lpcbData < needed) {
        *lpcbData = needed;
        return ERROR_MORE_DATA;
    }
    if (needed > 0) {
        std::memcpy(lpData, bytes.data(), needed);
    }
    *lpcbData = needed;
    return ERROR_SUCCESS;
}

// Copies a name into a character buffer (cch in: size with terminator; out: length).
template <typename Char> LONG DeliverName(const std::basic_string<Char>& name, Char* buffer, LPDWORD cch) {
    if (!buffer || !cch) {
        return ERROR_INVALID_PARAMETER;
    }
    if (static_cast<std::size_t>(*cch) < name.size() + 1) {
        return ERROR_MORE_DATA;
    }
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = Char{};
    *cch = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

std::wstring Describe(const SECURITY_ATTRIBUTES* sa) {
    if (!sa) {
        return {};
    }
    std::wstring text = L"default";
    if (const auto* sd = static_cast<const SECURITY_DESCRIPTOR*>(sa->lpSecurityDescriptor)) {
        if (sd->Control & SE_DACL_PRESENT) {
            text = sd->Dacl ? L"DACL" : L"null DACL";
        }
    }
    if (sa->bInheritHandle) {
        text += L", inherit";
    }
    return text;
}

LONG OpenKeyImpl(HKEY hKey, std::wstring_view subKey, REGSAM sam, PHKEY result) {
    Guard guard(Registry::Instance().Mutex());
    if (!result) {
        return ERROR_INVALID_PARAMETER;
    }
    Registry& reg = Registry::Instance();
    Registry::Resolved base = reg.Resolve(hKey);
    if (base.status != ERROR_SUCCESS) {
        return base.status;
    }
    // The path is walked part by part as it is read: opening is the
    // registry's most frequent call, and a key that is not there costs no
    // allocation. A bad part anywhere in the path still counts before a
    // missing key, as when the path is split first.
    RegKey* key = base.key;
    std::size_t count = 0;
    for (std::wstring_view rest = subKey; !rest.empty();) {
        const std::size_t sep = rest.find(L'\\');
        const std::wstring_view part = rest.substr(0, sep);
        if (!part.empty()) {
            if (!ValidKeyPart(part)) {
                return ERROR_INVALID_PARAMETER;
            }
            if (key) {
                key = key->FindSubkey(part);
            }
            ++count;
        }
        if (sep == std::wstring_view::npos) {
            break;
        }
        rest.remove_prefix(sep + 1);
    }
    if (!key) {
        return ERROR_FILE_NOT_FOUND;
    }
    std::vector<std::wstring> path;
    path.reserve(base.path->size() + count);
    path.assign(base.path->begin(), base.path->end());
    RegKey* walk = base.key;
    for (std::wstring_view rest = subKey; !rest.empty();) {
        const std::size_t sep = rest.find(L'\\');
        if (const std::wstring_view part = rest.substr(0, sep); !part.empty()) {
            walk = walk->FindSubkey(part);
            path.push_back(walk->name);
        }
        if (sep == std::wstring_view::npos) {
            break;
        }
        rest.remove_prefix(sep + 1);
    }
    *result = reg.NewHandle(base.hive, std::move(path), NormaliseAccess(sam), key);
    return ERROR_SUCCESS;
}

LONG CreateKeyImpl(HKEY hKey, const std::wstring& subKey, REGSAM sam, const SECURITY_ATTRIBUTES* sa,
                   PHKEY result, LPDWORD disposition) {
    Guard guard(Registry::Instance().Mutex());
    if (!result) {
        return ERROR_INVALID_PARAMETER;
    }
    std::vector<std::wstring> parts;
    LONG status = ERROR_SUCCESS;
    if (!SplitPath(subKey, parts, status)) {
        return status;
    }
    HiveLock lock;
    Registry& reg = Registry::Instance();
    Registry::Resolved base = reg.Resolve(hKey);
    if (base.status != ERROR_SUCCESS) {
        return base.status;
    }
    if (base.path->size() + parts.size() > win::kRegMaxDepth) {
        return ERROR_INVALID_PARAMETER;
    }
    // Opening what exists needs no rights on the parent; creating does.
    RegKey* key = base.key;
    std::size_t existing = 0;
    while (existing < parts.size()) {
        RegKey* next = key->FindSubkey(parts[existing]);
        if (!next) {
            break;
        }
        key = next;
        ++existing;
    }
    const bool creating = existing < parts.size();
    if (creating && !(base.access & KEY_CREATE_SUB_KEY)) {
        return ERROR_ACCESS_DENIED;
    }
    std::vector<std::wstring> path = *base.path;
    key = base.key;
    const std::wstring security = Describe(sa);
    const FILETIME now = Now();
    for (const std::wstring& part : parts) {
        bool created = false;
        RegKey& next = key->AddSubkey(part, &created);
        if (created) {
            next.security = security;
            next.lastWrite = now;
            key->lastWrite = now;
        }
        key = &next;
        path.push_back(key->name);
    }
    if (creating) {
        if (LONG rc = reg.Persist(base.hive); rc != ERROR_SUCCESS) {
            return rc;
        }
    }
    if (disposition) {
        *disposition = creating ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    }
    *result = reg.NewHandle(base.hive, std::move(path), NormaliseAccess(sam));
    return ERROR_SUCCESS;
}

LONG QueryValueImpl(Api api, HKEY hKey, std::wstring_view name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                    LPDWORD cbData) {
    Guard guard(Registry::Instance().Mutex());
    if (reserved || (data && !cbData)) {
        return ERROR_INVALID_PARAMETER;
    }
    Registry::Resolved r = Registry::Instance().Resolve(hKey, KEY_QUERY_VALUE);
    if (r.status != ERROR_SUCCESS) {
        return r.status;
    }
    const RegValue* v = r.key->FindValue(name);
    if (!v) {
        return ERROR_FILE_NOT_FOUND;
    }
    if (type) {
        *type = v->type;
    }
    return DeliverData(ToCaller(api, v->type, v->data), data, cbData);
}

LONG SetValueImpl(Api api, HKEY hKey, const std::wstring& name, DWORD type, const BYTE* data, DWORD cbData) {
    Guard guard(Registry::Instance().Mutex());
    if (!ValidValueName(name) || (!data && cbData != 0)) {
        return ERROR_INVALID_PARAMETER;
    }
    HiveLock lock;
    Registry& reg = Registry::Instance();
    Registry::Resolved r = reg.Resolve(hKey, KEY_SET_VALUE);
    if (r.status != ERROR_SUCCESS) {
        return r.status;
    }
    std::string stored = ToStored(api, type, data, cbData);
    // A value that already holds this type and data is left alone: the hive
    // is not written again (start-up registrations repeat on every start).
    if (const RegValue* old = r.key->FindValue(name); old && old->type == type && old->data == stored) {
        return ERROR_SUCCESS;
    }
    r.key->SetValue(name, type, std::move(stored));
    r.key->lastWrite = Now();
    return reg.Persist(r.hive);
}

LONG DeleteValueImpl(HKEY hKey, const std::wstring& name) {
    Guard guard(Registry::Instance().Mutex());
    HiveLock lock;
    Registry& reg = Registry::Instance();
    Registry::Resolved r = reg.Resolve(hKey, KEY_SET_VALUE);
    if (r.status != ERROR_SUCCESS) {
        return r.status;
    }
    if (!r.key->DeleteValue(name)) {
        return ERROR_FILE_NOT_FOUND;
    }
    r.key->lastWrite = Now();
    return reg.Persist(r.hive);
}

LONG DeleteKeyImpl(HKEY hKey, const std::wstring& subKey) {
    Guard guard(Registry::Instance().Mutex());
    std::vector<std::wstring> parts;
    LONG status = ERROR_SUCCESS;
    if (!SplitPath(subKey, parts, status)) {
        return status;
    }
    HiveLock lock;
    Registry& reg = Registry::Instance();
    Registry::Resolved r = reg.Resolve(hKey);
    if (r.status != ERROR_SUCCESS) {
        return r.status;
    }
    // The parent of the key to delete and the key itself.
    std::vector<std::wstring> full = *r.path;
    full.insert(full.end(), parts.begin(), parts.end());
    if (full.empty()) {
        return ERROR_ACCESS_DENIED; // a hive's root cannot be deleted
    }
    RegKey* parent = &reg.Refresh(r.hive);
    for (std::size_t i = 0; i + 1 < full.size(); ++i) {
        parent = parent->FindSubkey(full[i]);
        if (!parent) {
            return ERROR_FILE_NOT_FOUND;
        }
    }
    auto it = parent->subkeys.find(win::FoldUpper(full.back()));
    if (it == parent->subkeys.end()) {
        return ERROR_FILE_NOT_FOUND;
    }
    if (!it->second->subkeys.empty()) {
        return ERROR_ACCESS_DENIED;
    }
    parent->subkeys.erase(it);
    reg.KeyRemoved(r.hive);
    parent->lastWrite = Now();
    return reg.Persist(r.hive);
}

template <typename Char> std::basic_string<Char> NameFor(Api api, const std::wstring& name) {
    if constexpr (std::is_same_v<Char, char>) {
        (void)api;
        return win::WideToCp1252(name);
    } else {
        return name;
    }
}

template <typename Char>
LONG EnumKeyImpl(HKEY hKey, DWORD index, Char* name, LPDWORD cchName, LPDWORD reserved, Char* cls,
                 LPDWORD cchClass, PFILETIME lastWrite) {
    Guard guard(Registry::Instance().Mutex());
    if (reserved) {
        return ERROR_INVALID_PARAMETER;
    }
    Registry::Resolved r = Registry::Instance().Resolve(hKey, KEY_ENUMERATE_SUB_KEYS);
    if (r.status != ERROR_SUCCESS) {
        return r.status;
    }
    if (index >= r.key->subkeys.size()) {
        return ERROR_NO_MORE_ITEMS;
    }
    const RegKey& sub = *std::next(r.key->subkeys.begin(), static_cast<std::ptrdiff_t>(index))->second;
    const Api api = std::is_same_v<Char, char> ? Api::Ansi : Api::Wide;
    if (LONG rc = DeliverName(NameFor<Char>(api, sub.name), name, cchName); rc != ERROR_SUCCESS) {
        return rc;
    }
    if (cls && cchClass && *cchClass > 0) {
        cls[0] = Char{};
    }
    if (cchClass) {
        *cchClass = 0;
    }
    if (lastWrite) {
        *lastWrite = sub.lastWrite;
    }
    return ERROR_SUCCESS;
}

template <typename Char>
LONG EnumValueImpl(HKEY hKey, DWORD index, Char* name, LPDWORD cchName, LPDWORD reserved, LPDWORD type,
                   LPBYTE data, LPDWORD cbData) {
    Guard guard(Registry::Instance().Mutex());
    if (reserved || (data && !cbData)) {
        return ERROR_INVALID_PARAMETER;
    }
    Registry::Resolved r = Registry::Instance().Resolve(hKey, KEY_QUERY_VALUE);
    if (r.status != ERROR_SUCCESS) {
        return r.status;
    }
    if (index >= r.key->values.size()) {
        return ERROR_NO_MORE_ITEMS;
    }
    const RegValue& v = r.key->values[index];
    const Api api = std::is_same_v<Char, char> ? Api::Ansi : Api::Wide;
    if (LONG rc = DeliverName(NameFor<Char>(api, v.name), name, cchName); rc != ERROR_SUCCESS) {
        return rc;
    }
    if (type) {
        *type = v.type;
    }
    return DeliverData(ToCaller(api, v.type, v.data), data, cbData);
}

template <typename Char>
LONG QueryInfoImpl(HKEY hKey, Char* cls, LPDWORD cchClass, LPDWORD reserved, LPDWORD subKeys,
                   LPDWORD maxSubKeyLen, LPDWORD maxClassLen, LPDWORD values, LPDWORD maxValueNameLen,
                   LPDWORD maxValueLen, LPDWORD securityDescriptor, PFILETIME lastWrite) {
    Guard guard(Registry::Instance().Mutex());
    if (reserved) {
        return ERROR_INVALID_PARAMETER;
    }
    Registry::Resolved r = Registry::Instance().Resolve(hKey, KEY_QUERY_VALUE);
    if (r.status != ERROR_SUCCESS) {
        return r.status;
    }
    const Api api = std::is_same_v<Char, char> ? Api::Ansi : Api::Wide;
    DWORD longestKey = 0;
    for (const auto& [folded, sub] : r.key->subkeys) {
        longestKey = std::max(longestKey, static_cast<DWORD>(sub->name.size()));
    }
    DWORD longestName = 0;
    DWORD longestData = 0;
    for (const RegValue& v : r.key->values) {
        longestName = std::max(longestName, static_cast<DWORD>(v.name.size()));
        longestData = std::max(longestData, static_cast<DWORD>(ToCaller(api, v.type, v.data).size()));
    }
    if (cls && cchClass && *cchClass > 0) {
        cls[0] = Char{};
    }
    if (cchClass) *cchClass = 0;
    if (subKeys) *subKeys = static_cast<DWORD>(r.key->subkeys.size());
    if (maxSubKeyLen) *maxSubKeyLen = longestKey;
    if (maxClassLen) *maxClassLen = 0;
    if (values) *values = static_cast<DWORD>(r.key->values.size());
    if (maxValueNameLen) *maxValueNameLen = longestName;
    if (maxValueLen) *maxValueLen = longestData;
    if (securityDescriptor) *securityDescriptor = 0;
    if (lastWrite) *lastWrite = r.key->lastWrite;
    return ERROR_SUCCESS;
}

} // namespace

LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD /*ulOptions*/, REGSAM samDesired, PHKEY phkResult) {
    return OpenKeyImpl(hKey, lpSubKey ? std::wstring_view(lpSubKey) : std::wstring_view(), samDesired,
                       phkResult);
}

LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD /*ulOptions*/, REGSAM samDesired, PHKEY phkResult) {
    return OpenKeyImpl(hKey, FromAnsi(lpSubKey), samDesired, phkResult);
}

LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD /*Reserved*/, LPWSTR /*lpClass*/, DWORD /*dwOptions*/,
                     REGSAM samDesired, const SECURITY_ATTRIBUTES* lpSecurityAttributes, PHKEY phkResult,
                     LPDWORD lpdwDisposition) {
    if (!lpSubKey) {
        return ERROR_INVALID_PARAMETER;
    }
    return CreateKeyImpl(hKey, lpSubKey, samDesired, lpSecurityAttributes, phkResult, lpdwDisposition);
}

LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD /*Reserved*/, LPSTR /*lpClass*/, DWORD /*dwOptions*/,
                     REGSAM samDesired, const SECURITY_ATTRIBUTES* lpSecurityAttributes, PHKEY phkResult,
                     LPDWORD lpdwDisposition) {
    if (!lpSubKey) {
        return ERROR_INVALID_PARAMETER;
    }
    return CreateKeyImpl(hKey, FromAnsi(lpSubKey), samDesired, lpSecurityAttributes, phkResult,
                         lpdwDisposition);
}

LONG RegCloseKey(HKEY hKey) {
    Guard guard(Registry::Instance().Mutex());
    return Registry::Instance().Close(hKey);
}

LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData) {
    return QueryValueImpl(Api::Wide, hKey, lpValueName ? std::wstring_view(lpValueName) : std::wstring_view(),
                          lpReserved, lpType, lpData, lpcbData);
}

LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData) {
    return QueryValueImpl(Api::Ansi, hKey, FromAnsi(lpValueName), lpReserved, lpType, lpData, lpcbData);
}

LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD /*Reserved*/, DWORD dwType, const BYTE* lpData,
                    DWORD cbData) {
    return SetValueImpl(Api::Wide, hKey, FromWide(lpValueName), dwType, lpData, cbData);
}

LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD /*Reserved*/, DWORD dwType, const BYTE* lpData,
                    DWORD cbData) {
    return SetValueImpl(Api::Ansi, hKey, FromAnsi(lpValueName), dwType, lpData, cbData);
}

LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                   LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
    return EnumKeyImpl<wchar_t>(hKey, dwIndex, lpName, lpcchName, lpReserved, lpClass, lpcchClass,
                                lpftLastWriteTime);
}

LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                   LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
    return EnumKeyImpl<char>(hKey, dwIndex, lpName, lpcchName, lpReserved, lpClass, lpcchClass,
                             lpftLastWriteTime);
}

LONG RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                   LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    return EnumValueImpl<wchar_t>(hKey, dwIndex, lpValueName, lpcchValueName, lpReserved, lpType, lpData,
                                  lpcbData);
}

LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                   LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    return EnumValueImpl<char>(hKey, dwIndex, lpValueName, lpcchValueName, lpReserved, lpType, lpData,
                               lpcbData);
}

LONG RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                      LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                      LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                      PFILETIME lpftLastWriteTime) {
    return QueryInfoImpl<wchar_t>(hKey, lpClass, lpcchClass, lpReserved, lpcSubKeys, lpcbMaxSubKeyLen,
                                  lpcbMaxClassLen, lpcValues, lpcbMaxValueNameLen, lpcbMaxValueLen,
                                  lpcbSecurityDescriptor, lpftLastWriteTime);
}

LONG RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                      LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                      LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                      PFILETIME lpftLastWriteTime) {
    return QueryInfoImpl<char>(hKey, lpClass, lpcchClass, lpReserved, lpcSubKeys, lpcbMaxSubKeyLen,
                               lpcbMaxClassLen, lpcValues, lpcbMaxValueNameLen, lpcbMaxValueLen,
                               lpcbSecurityDescriptor, lpftLastWriteTime);
}

LONG RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
    if (!lpSubKey) {
        return ERROR_INVALID_PARAMETER;
    }
    return DeleteKeyImpl(hKey, lpSubKey);
}

LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
    if (!lpSubKey) {
        return ERROR_INVALID_PARAMETER;
    }
    return DeleteKeyImpl(hKey, FromAnsi(lpSubKey));
}

LONG RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
    return DeleteValueImpl(hKey, FromWide(lpValueName));
}

LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
    return DeleteValueImpl(hKey, FromAnsi(lpValueName));
}

namespace win {

void RegistryReload() {
    Guard guard(Registry::Instance().Mutex());
    Registry::Instance().Reset();
}

struct RegistryBatch::Held {
    Guard guard{Registry::Instance().Mutex()};
    HiveLock lock;
};

RegistryBatch::RegistryBatch() : m_held(std::make_unique<Held>()) {
    Registry::Instance().BeginBatch();
}

RegistryBatch::~RegistryBatch() {
    if (m_held) Commit();
}

LONG RegistryBatch::Commit() {
    if (!m_held) return ERROR_SUCCESS;
    const LONG status = Registry::Instance().EndBatch();
    m_held.reset();
    return status;
}

void RegistryNoteHiveWritten(const std::filesystem::path& folder) {
    if (folder.filename() != "registry" || folder.parent_path() != Root()) return;
    HiveChangeCounters::Raise(HiveChangeCounters::Slot(Root().native()));
}

std::filesystem::path RegistryHiveFile(HKEY root) {
    if (auto hive = Registry::PredefinedHive(root)) {
        return Registry::HiveFile(*hive);
    }
    return {};
}

bool RegistryCountersShared() {
    return HiveChangeCounters::Table() != nullptr;
}

void RegistryCountersKeyForTests(int key) {
    Guard guard(Registry::Instance().Mutex());
    HiveChangeCounters::Table() = HiveChangeCounters::Map(key ? key : HiveChangeCounters::UserKey());
    Registry::Instance().Reset();
}

std::wstring RegistryKeySecurity(HKEY hKey) {
    Guard guard(Registry::Instance().Mutex());
    Registry::Resolved r = Registry::Instance().Resolve(hKey);
    return r.status == ERROR_SUCCESS ? r.key->security : std::wstring();
}

} // namespace win
