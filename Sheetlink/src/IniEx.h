// An INI file kept in memory: sections with parallel key and value tables,
// read line by line and written back as it was read, with an optional
// numbered backup of the previous file.
#pragma once

#include <string_view>
#include <vector>

#include "ui/CString.h"

class CIniEx {
public:
    explicit CIniEx(int growSize = 4);
    virtual ~CIniEx();
    CIniEx(const CIniEx&) = delete;
    CIniEx& operator=(const CIniEx&) = delete;

    // Opens and reads the file. A file loaded before is saved (without
    // backup) and dropped first. False when the file cannot be opened for
    // reading and writing (with createIfMissing a missing file is made), and
    // when it is larger than 1 MB (the cause then names it).
    bool Open(LPCWSTR pathName, bool saveWhenDestroyed = false, bool createIfMissing = true,
              bool noCaseSensitive = true, bool makeBackup = false);
    // Reads INI text (bytes in the ANSI code page) into the tables, as Open
    // does with the file's content.
    void ReadText(std::string_view bytes);

    // The value of the last occurrence of the key in the first section of
    // that name, without a trailing ";" comment; the default when there is none.
    CString GetValue(const CString& section, const CString& key, const CString& defaultValue = L"") const;
    void SetValue(const CString& section, const CString& key, const CString& value);
    // Writes the file when the content changed since it was read.
    bool Save(bool makeBackup = false);

    // The file opened (empty for text read with ReadText).
    CString GetPathName() const { return m_path; }
    CString GetBackupFileName() const { return m_backupName; }
    CString GetErrorCause() const { return m_errorCause; }
    bool IsChanged() const { return m_changed; }
    // Drops every table (the file stays as it is).
    void Reset();

private:
    struct Section {
        CString name;
        std::vector<CString> keys;
        std::vector<CString> values;
    };

    bool SameName(const CString& a, const CString& b) const;
    const Section* FindSection(const CString& name) const;
    Section* FindSection(const CString& name);
    bool MakeBackup();

    std::vector<Section> m_sections; // [0] the unnamed section before the first header
    int m_lastSection = 0;
    int m_growSize;
    bool m_noCase = true;
    bool m_saveWhenDestroyed = false;
    bool m_makeBackup = false;
    bool m_changed = false;
    CString m_path;
    CString m_backupName;
    CString m_errorCause;
};
