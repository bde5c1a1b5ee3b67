// kmdlib LIBRARY          lists the variants of a library ("variant <name>"),
//                         or "error <code> <text>" when it does not open;
// kmdlib --formula TEXT   evaluates TEXT without variables ("value <result>"
//                         in %.10g, or "error <code> <text>").
// The text is the engine's message for the code.
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "ToolInput.h"
#include "kmd/KmdEngine.h"
#include "win/CodePage.h"
#include "win/WinPath.h"
#include "win/TextCodec.h"

namespace {

void PrintLine(std::string_view key, std::string_view value) {
    std::string line(key);
    line += ' ';
    line += value;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
}

std::string Number(long long n) {
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
    (void)ec;
    return std::string(buf, end);
}

constexpr const char* kUsage = "usage: kmdlib LIBRARY | kmdlib --formula TEXT\n"
                               "Lists the variants of a part library, or evaluates a formula without\n"
                               "variables; a failure prints the engine's error code and text, exit 1.\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 1;
}

// "error <code> <text>" (the text left out for a code without one).
void PrintError(int code, const wchar_t* text) {
    std::string value = Number(code);
    if (text && *text) value += " " + win::WideToUtf8(text);
    PrintLine("error", value);
}

} // namespace

int main(int argc, char** argv) {
    if (tools::AnswerHelp(argc, argv, kUsage)) return 0;
    if (argc == 3 && std::string_view(argv[1]) == "--formula") {
        const std::wstring formula = win::Utf8ToWide(argv[2]);
        double value = 0.0;
        if (FormulaEvaluate(formula.c_str(), &value) <= 0) {
            PrintError(FormulaGetError(), FormulaErrorText(FormulaGetError()));
            return 1;
        }
        char buf[64];
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 10);
        (void)ec;
        PrintLine("value", std::string_view(buf, static_cast<std::size_t>(end - buf)));
        return 0;
    }
    if (argc != 2 || std::string_view(argv[1]).starts_with("--")) return Usage();

    win::ResolveRoot("");
    const std::wstring path = win::Utf8ToWide(argv[1]);
    // A Windows-style name is looked for on the stand-in machine's drives.
    const std::string why = tools::UnreadableReason(win::MapPath(path).string());
    if (!why.empty()) {
        std::fprintf(stderr, "kmdlib: cannot read %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    if (LibOpenFile(path.c_str()) <= 0) {
        PrintError(LibGetError(), LibErrorText(LibGetError()));
        return 1;
    }
    for (const wchar_t* name = VariantFirstName(); name; name = VariantNextName())
        PrintLine("variant", win::WideToUtf8(name));
    return 0;
}
