// Label substitution of the dialog generator: whatever the label texts (cut
// from the bytes at zero bytes, read as code page 1252), the definition
// written reads as DCL and gives each label back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kmdhost/DclGen.h"
#include "ui/DclParser.h"
#include "win/TextCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::wstring texts[3];
    int n = 0;
    for (std::size_t i = 0; i < size && n < 3; ++i) {
        if (data[i] == 0) {
            ++n;
            continue;
        }
        texts[n] += win::Cp1252ToWide(std::string(1, static_cast<char>(data[i])));
    }
    DclLabelTable labels;
    DclClearLabels(labels, kDclLabelCount);
    for (int i = 0; i < 3; ++i)
        DclSetLabel(labels, kDclLabelCount, i, texts[i].c_str());
    static const wchar_t* const kLines[] = {L"fz : dialog { label = '@000';",
                                            L"  : button { key = 'b'; label = '@001'; }",
                                            L"  : text { key = 't'; value = '@002'; } ok_only; }", nullptr};
    const std::wstring definition = DclDefinitionText(labels, kLines);
    DclFreeLabels(labels, kDclLabelCount);
    const std::string utf8 = win::WideToUtf8(definition);
    ui::dcl::DclFile file;
    const ui::dcl::DclParseResult parsed =
        ui::dcl::ParseDcl({reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size()}, file);
    if (!parsed.ok || !file.dialogs.count(L"fz")) std::abort();
    const ui::dcl::Tile& dialog = file.dialogs.at(L"fz");
    // Control characters other than line breaks and tabs become blanks.
    auto expected = [](std::wstring t) {
        for (wchar_t& c : t)
            if (c < L' ' && c != L'\n' && c != L'\t') c = L' ';
        return t;
    };
    if (dialog.Attr(L"label") != expected(texts[0]) || dialog.children.empty() ||
        dialog.children[0].Attr(L"label") != expected(texts[1]))
        std::abort();
    return 0;
}
