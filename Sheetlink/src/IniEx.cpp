/*
 * Loads an INI file into tables, answers and changes values there, and writes the whole file anew
 * when something changed. Bytes pass from Open through ReadText into m_sections; GetValue and
 * SetValue look sections up with FindSection, and Save turns the tables back into ANSI text. Two
 * members steer the writing: m_path, set only once a file was accepted, and m_changed, set by
 * SetValue. With either missing, Save does nothing and reports success.
 */
#include "IniEx.h"

#include <cstdio>
#include <string>

#include "win/CodePage.h"
#include "win/WinCrt.h"
#include "win/WinFile.h"

namespace {

// The first call only asks for the length, the second fills a buffer of that size. As the length
// is passed in, no terminating null is needed or counted. A failed conversion gives an empty
// string.
CString FromAnsi(std::string_view bytes) {
    if (bytes.empty()) return CString();
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
    return CString(std::move(text));
}

std::string ToAnsi(const CString& text) {
    if (text.IsEmpty()) return std::string();
    const int n = WideCharToMultiByte(CP_ACP, 0, text, text.GetLength(), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, text, text.GetLength(), bytes.data(), n, nullptr, nullptr);
    return bytes;
}

// Everything from the last ";" on is a comment.
CString WithoutComment(const CString& value) {
    // Only the last semicolon cuts: "a;b;c" gives "a;b". Blanks before it stay in the value.
    const int semicolon = value.ReverseFind(L';');
    return semicolon < 0 ? value : value.Left(semicolon);
}

// The number the backup files end with: their last three characters, a
// character that is no digit counting as 0.
int BackupNumber(const std::wstring& name) {
    // "plan.ini.007" gives 7, "plan.ini" gives 0. A name shorter than three characters is read
    // whole.
    int number = 0;
    const std::size_t first = name.size() > 3 ? name.size() - 3 : 0;
    for (std::size_t i = first; i < name.size(); ++i) {
        const wchar_t c = name[i];
        number = number * 10 + (c >= L'0' && c <= L'9' ? c - L'0' : 0);
    }
    return number;
}

// No INI file the program reads comes near this size: a larger one is no
// configuration and is refused before it is read.
constexpr long kMaxFileBytes = 1L << 20;

} // namespace

CIniEx::CIniEx(int growSize) : m_growSize(growSize > 0 ? growSize : 4) {
    Reset();
}

CIniEx::~CIniEx() {
    // Costs nothing for an unchanged object or one without a file, since Save returns at once for
    // both.
    if (m_saveWhenDestroyed) Save(m_makeBackup);
}

void CIniEx::Reset() {
    m_sections.clear();
    m_sections.reserve(static_cast<std::size_t>(m_growSize));
    // The nameless section must exist before any line is read: ReadText appends to
    // m_sections.back(), which is undefined on an empty vector.
    m_sections.push_back(Section{});
    m_lastSection = 0;
    m_changed = false;
}

bool CIniEx::Open(LPCWSTR pathName, bool saveWhenDestroyed, bool createIfMissing, bool noCaseSensitive,
                  bool makeBackup) {
    // The order matters: Save needs the old path and the old tables, so both are dropped only
    // afterwards.
    if (!m_path.IsEmpty()) {
        Save(false);
        Reset();
        m_path.Empty();
    }
    m_saveWhenDestroyed = saveWhenDestroyed;
    m_noCase = noCaseSensitive;
    m_makeBackup = makeBackup;
    m_errorCause.Empty();

    const CString path(pathName ? pathName : L"");
    // A null or empty path ends here, with the earlier file already saved and dropped.
    if (path.IsEmpty()) return false;
    // Read and write: a file the program may not write back counts as not opened.
    FILE* file = _wfopen(path, L"r+b");
    // "wb" would empty an existing file, so one is made only when nothing stands at the path. A
    // file that exists but is locked or read-only fails to open instead of being truncated.
    if (!file && createIfMissing && GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) {
        if (FILE* made = _wfopen(path, L"wb")) {
            std::fclose(made);
            file = _wfopen(path, L"r+b");
        }
    }
    if (!file) return false;

    // The size where the file tells it, else (a device) as the bytes come.
    bool tooLarge = false;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        tooLarge = std::ftell(file) > kMaxFileBytes;
        std::fseek(file, 0, SEEK_SET);
    }
    std::string bytes;
    char buffer[4096];
    while (!tooLarge) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
        bytes.append(buffer, got);
        // Checked after each block as well, so that a source whose size could not be told stops at
        // most one buffer past the limit.
        tooLarge = bytes.size() > static_cast<std::size_t>(kMaxFileBytes);
        if (got < sizeof buffer) {
            if (std::ferror(file)) m_errorCause = L"Lesefehler in " + path;
            break;
        }
    }
    std::fclose(file);
    if (tooLarge) {
        // Not taken as this object's file: nothing is ever written over it.
        m_errorCause = L"Die Datei " + path + L" ist größer als 1 MB und wird nicht gelesen.";
        return false;
    }
    m_path = path;
    ReadText(bytes);
    return true;
}

void CIniEx::ReadText(std::string_view bytes) {
    std::size_t pos = 0;
    CString pendingName; // a header's name is stored with its first key line
    while (pos < bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view raw = bytes.substr(pos, end - pos);
        // Skips the line feed. Text ending in one gives no extra empty line, and a last line
        // without one is still read.
        pos = end + 1;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        const CString line = FromAnsi(raw);

        const int length = line.GetLength();
        // Both brackets must be the outermost characters: "[A] " with a trailing blank is taken as
        // a key line.
        if (length > 0 && line[0] == L'[' && line[length - 1] == L']') {
            m_sections.push_back(Section{});
            m_lastSection = static_cast<int>(m_sections.size()) - 1;
            pendingName = length >= 2 ? line.Mid(1, length - 2) : CString();
            continue;
        }
        Section& current = m_sections.back();
        // The first equals sign splits and nothing is trimmed: "a=b=c" gives key "a" and value
        // "b=c". A blank line is kept as an empty key with an empty value, which Save writes as a
        // blank line again.
        const int equals = line.Find(L'=');
        current.keys.push_back(equals < 0 ? line : line.Left(equals));
        current.values.push_back(equals < 0 ? CString() : line.Mid(equals + 1));
        if (m_sections.size() > 1) current.name = pendingName;
    }
}

bool CIniEx::SameName(const CString& a, const CString& b) const {
    return m_noCase ? a.CompareNoCase(b) == 0 : a == b;
}

const CIniEx::Section* CIniEx::FindSection(const CString& name) const {
    for (const Section& s : m_sections)
        if (SameName(s.name, name)) return &s;
    return nullptr;
}

CIniEx::Section* CIniEx::FindSection(const CString& name) {
    // The cast to const selects the other overload; without it this one would call itself forever.
    // Casting const away is sound because the object here is not const.
    return const_cast<Section*>(static_cast<const CIniEx*>(this)->FindSection(name));
}

CString CIniEx::GetValue(const CString& section, const CString& key, const CString& defaultValue) const {
    const Section* s = FindSection(section);
    if (!s) return defaultValue;
    // Runs from the last key to the first, so the last duplicate wins; the test before the
    // decrement also copes with an empty table.
    for (std::size_t i = s->keys.size(); i-- > 0;)
        if (SameName(s->keys[i], key)) return WithoutComment(s->values[i]);
    return defaultValue;
}

void CIniEx::SetValue(const CString& section, const CString& key, const CString& value) {
    Section* s = FindSection(section);
    if (!s) {
        m_sections.push_back(Section{section, {}, {}});
        m_lastSection = static_cast<int>(m_sections.size()) - 1;
        // Taken after push_back, which may move the sections and leave earlier pointers dangling.
        s = &m_sections.back();
    }
    for (std::size_t i = s->keys.size(); i-- > 0;) {
        if (SameName(s->keys[i], key)) {
            if (!SameName(s->values[i], value)) m_changed = true;
            // Replaces the stored text whole, including a ";" comment that GetValue would have cut
            // off.
            s->values[i] = value;
            return;
        }
    }
    // Keys and values grow together, since the same index must name a pair in both.
    s->keys.push_back(key);
    s->values.push_back(value);
    m_changed = true;
}

bool CIniEx::MakeBackup() {
    // The number is chosen once; later backups under this name overwrite the same copy.
    if (m_backupName.IsEmpty()) {
        const int dot = m_path.ReverseFind(L'.');
        const CString pattern = (dot < 0 ? m_path : m_path.Left(dot)) + L"*.*";
        int highest = 0;
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW(pattern, &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const int number = BackupNumber(found.cFileName);
                if (number > highest) highest = number;
            } while (FindNextFileW(find, &found));
            FindClose(find);
        }
        // Three padded digits are what BackupNumber reads back: with "plan.ini.004" the highest,
        // the next name is "plan.ini.005".
        m_backupName.Format(L"%s.%.3d", m_path.GetString(), highest + 1);
    }
    return CopyFileW(m_path, m_backupName, FALSE) != FALSE;
}

bool CIniEx::Save(bool makeBackup) {
    if (!m_changed || m_path.IsEmpty()) return true;
    // Must come before the file is opened for writing, as it copies the content still on disk. A
    // failed backup is noted but does not stop the save.
    if (makeBackup && !MakeBackup()) m_errorCause = L"Keine Sicherungskopie: " + m_backupName;

    std::string text;
    for (const Section& s : m_sections) {
        if (!s.name.IsEmpty()) text.append("[").append(ToAnsi(s.name)).append("]\n");
        for (std::size_t i = 0; i < s.keys.size(); ++i) {
            text.append(ToAnsi(s.keys[i]));
            if (!s.keys[i].IsEmpty()) text.push_back('=');
            text.append(ToAnsi(s.values[i])).push_back('\n');
        }
    }
    // Opening empties the file, so the text is complete before this point.
    FILE* file = _wfopen(m_path, L"wb");
    if (!file) {
        m_errorCause = L"Kann nicht schreiben: " + m_path;
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Buffered bytes may reach the disk only on closing, so its result counts too. Kept apart from
    // the write test, it closes the file even after a short write.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        m_errorCause = L"Schreibfehler in " + m_path;
        return false;
    }
    // Cleared only on success, so that a failed save is tried again by the next call.
    m_changed = false;
    return true;
}
