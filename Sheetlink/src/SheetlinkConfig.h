// The configuration of the spreadsheet export, read from
// WexmoorSheetlink.ini: the template of new workbooks and the block
// configurations of the position list and of the part list.
#pragma once

#include <memory>
#include <string_view>

#include "BlockConfig.h"
#include "IniEx.h"

class CSheetlinkConfig : public CIniEx {
public:
    // The most configurations each list holds.
    static constexpr int kMaxConfigurations = 32;

    // Finds WexmoorSheetlink.ini on the support path and reads it; a missing
    // or unreadable file is reported and leaves the configuration empty.
    CSheetlinkConfig();
    // A configuration read from INI text instead of the file.
    static std::unique_ptr<CSheetlinkConfig> FromText(std::string_view bytes);

    // The process-wide configuration, made (and the file read) at its first use.
    static CSheetlinkConfig* Instance();
    // Drops it: the next use reads the file again (module unload, tests).
    static void Destroy();

    const CString& GetTemplate() const { return m_template; }
    // The INI file read; empty when none was.
    CString GetFileName() const { return m_ini.GetPathName(); }
    const BlockConfigList& GetPosListConfigs() const { return m_posList; }
    const BlockConfigPartlistList& GetPartListConfigs() const { return m_partList; }

private:
    struct Empty {};
    explicit CSheetlinkConfig(Empty) {}
    void ReadConfigurations();
    void ReadListSection(const CString& section, BlockConfig& config) const;

    CIniEx m_ini{30};
    CString m_template;
    BlockConfigList m_posList;
    BlockConfigPartlistList m_partList;
};
