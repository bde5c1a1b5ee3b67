/*
 * Turns the INI file into the template name and the two lists of block configurations. Instance()
 * builds the shared object at first use; its constructor finds and opens the file, and
 * ReadConfigurations() then walks the numbered entries, calling ReadListSection() for the section
 * named for each list. FromText() takes the same path from a string, without the file search.
 * Destroy() invalidates pointers obtained from Instance().
 */
#include "SheetlinkConfig.h"

#include "ed/aced.h"

namespace {

constexpr const wchar_t* kDifference = L"Difference";

std::unique_ptr<CSheetlinkConfig>& TheConfig() {
    static std::unique_ptr<CSheetlinkConfig> config;
    return config;
}

CString Numbered(const wchar_t* format, int n) {
    CString key;
    key.Format(format, n);
    return key;
}

} // namespace

CSheetlinkConfig::CSheetlinkConfig() {
    ACHAR found[1024] = {};
    if (acedFindFile(L"WexmoorSheetlink.ini", found, 1024) != RTNORM) {
        acedAlert(L"Kann die Konfigurationsdatei WexmoorSheetlink.ini! nicht finden");
        // Both early returns skip ReadConfigurations(), so even the template name stays empty
        // instead of getting its default. The object still exists, so Instance() does not repeat
        // the search and the alert at each use.
        return;
    }
    if (!m_ini.Open(found, true, false, true, true)) {
        if (!m_ini.GetErrorCause().IsEmpty())
            acutPrintf(L"\n%s\n", m_ini.GetErrorCause().GetString()); // too large
        else
            acutPrintf(L"Kann die Konfigurationsdatei WexmoorSheetlink.ini nicht oeffnen\n!");
        return;
    }
    ReadConfigurations();
}

std::unique_ptr<CSheetlinkConfig> CSheetlinkConfig::FromText(std::string_view bytes) {
    // The private constructor skips the file search; std::make_unique could not reach it, hence
    // the plain new.
    std::unique_ptr<CSheetlinkConfig> config(new CSheetlinkConfig(Empty{}));
    config->m_ini.ReadText(bytes);
    config->ReadConfigurations();
    return config;
}

CSheetlinkConfig* CSheetlinkConfig::Instance() {
    std::unique_ptr<CSheetlinkConfig>& config = TheConfig();
    if (!config) config = std::make_unique<CSheetlinkConfig>();
    return config.get();
}

void CSheetlinkConfig::Destroy() {
    TheConfig().reset();
}

void CSheetlinkConfig::ReadListSection(const CString& section, BlockConfig& config) const {
    config.SetWorksheet(m_ini.GetValue(section, L"Worksheet"));
    config.SetRowOffset(LeadingNumber(m_ini.GetValue(section, L"RowOffset")));
    config.SetPartLink(m_ini.GetValue(section, L"PartLink"));
    // Columns "A", "B" ... up to the first one without a tag (a column of
    // one letter ends at "Z").
    for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
        const CString column(letter);
        const CString tag = m_ini.GetValue(section, column);
        // A gap hides what follows: with A and C set but no B, just A is taken.
        if (tag.IsEmpty()) break;
        config.SetColumn(tag, column);
    }
}

void CSheetlinkConfig::ReadConfigurations() {
    m_template = m_ini.GetValue(kDifference, L"ExcelTemplate", L"Arbeitsmappe");
    for (int n = 0;; ++n) {
        const CString name = m_ini.GetValue(kDifference, Numbered(L"Name%d", n));
        const CString attribute = m_ini.GetValue(kDifference, Numbered(L"Attribute%d", n));
        const CString pattern = m_ini.GetValue(kDifference, Numbered(L"Value%d", n));
        // Numbering must start at 0 without holes, since the first incomplete entry ends the
        // reading.
        if (name.IsEmpty() || attribute.IsEmpty() || pattern.IsEmpty()) break;
        // Tested after the completeness check, so exactly 32 entries (0 to 31) pass silently and a
        // complete entry 32 brings the message.
        if (n >= kMaxConfigurations) {
            acutPrintf(L"\nWexmoorSheetlink.ini: mehr als 32 Konfigurationen, der Rest wird ignoriert.\n");
            break;
        }
        // An entry may name a section for one list and not for the other. Entries may also share a
        // section; each then gets its own copy of the settings.
        const CString posSection = m_ini.GetValue(kDifference, Numbered(L"Configuration%d_PosList", n));
        if (!posSection.IsEmpty()) {
            auto config = std::make_unique<BlockConfig>(name, attribute, pattern);
            ReadListSection(posSection, *config);
            m_posList.push_back(std::move(config));
        }
        const CString partSection = m_ini.GetValue(kDifference, Numbered(L"Configuration%d_PartList", n));
        if (!partSection.IsEmpty()) {
            auto config = std::make_unique<BlockConfigPartlist>(name, attribute, pattern);
            ReadListSection(partSection, *config);
            config->SetSumAttribute(m_ini.GetValue(partSection, L"SumAttribute"));
            config->SetSumRow(m_ini.GetValue(partSection, L"SumRow"));
            config->SetDifferenceFields(m_ini.GetValue(partSection, L"DifferenceFields"));
            m_partList.push_back(std::move(config));
        }
    }
}
