// Feeds arbitrary bytes to the INI file class and to the spreadsheet
// export's configuration: every list holds at most 32 configurations, each
// column is one letter, and matching and grouping take whatever was read.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ExcelData.h"
#include "IniEx.h"
#include "SheetlinkConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CIniEx ini;
    ini.ReadText(bytes);
    ini.GetValue(L"Difference", L"ExcelTemplate", L"Arbeitsmappe");
    ini.SetValue(L"Difference", L"Name0", L"x");

    const auto config = CSheetlinkConfig::FromText(bytes);
    if (config->GetPosListConfigs().size() > CSheetlinkConfig::kMaxConfigurations ||
        config->GetPartListConfigs().size() > CSheetlinkConfig::kMaxConfigurations)
        std::abort();
    const AttributeMap attributes{{L"POS", L"1"}, {L"BEZ", L"Welle"}, {L"NORM", L"DIN 1"}, {L"ANZ", L"3"}};
    for (const auto& c : config->GetPosListConfigs()) {
        c->MatchesName(L"WELLE_40");
        for (const auto& [tag, text] : attributes)
            if (c->GetColumn(tag).GetLength() > 1) std::abort();
    }
    CWorksheetData sheet;
    for (const auto& c : config->GetPartListConfigs()) {
        c->MatchesName(c->GetPattern());
        sheet.AddBlock(*c, attributes);
        sheet.AddBlock(*c, attributes);
    }
    return 0;
}
