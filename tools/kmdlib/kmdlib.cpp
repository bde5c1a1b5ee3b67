// kmdlib LIBRARY          lists the variants of a library ("variant <name>"),
//                         or "error <code>" when it does not open;
// kmdlib --formula TEXT   evaluates TEXT without variables ("value <result>"
//                         in %.10g, or "error <code>").
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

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

int Usage() {
    std::fputs("usage: kmdlib LIBRARY | kmdlib --formula TEXT\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--formula") {
        const std::wstring formula = win::Utf8ToWide(argv[2]);
        double value = 0.0;
        if (FormulaEvaluate(formula.c_str(), &value) <= 0) {
            PrintLine("error", Number(FormulaGetError()));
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
    if (LibOpenFile(path.c_str()) <= 0) {
        PrintLine("error", Number(LibGetError()));
        return 1;
    }
    for (const wchar_t* name = VariantFirstName(); name; name = VariantNextName())
        PrintLine("variant", win::WideToUtf8(name));
    return 0;
}
