// kmdlib LIBRARY          lists the variants of a library ("variant <name>"),
//                         or "error <code> <text>" when it does not open;
// kmdlib --formula TEXT   evaluates TEXT without variables ("value <result>"
//                         in %.10g, or "error <code> <text>").
// kmdlib --elements LIBRARY VARIANT VALUE VIEW [ANSWER...]
//                         runs the code program of a view (indexes from 0):
//                         a request prints 'request input "<prompt>"' or
//                         'request choice "<title>"' and takes the next ANSWER
//                         (a number, or an option index; none left: left
//                         unanswered); each element prints 'element <kind>
//                         <v1> ... <v5> class <c> face <f> text "<t>" tag "<t>"',
//                         an assembly then one 'component <kind> <number>
//                         <e1> ... <e6>' per component; last 'end <library
//                         error> <formula error>'.
// The text is the engine's message for the code.
#include <algorithm>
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

constexpr const char* kUsage = "usage: kmdlib LIBRARY | kmdlib --formula TEXT |\n"
                               "       kmdlib --elements LIBRARY VARIANT VALUE VIEW [ANSWER...]\n"
                               "Lists the variants of a part library, evaluates a formula without\n"
                               "variables, or lists the elements of a variant's view (requests answered\n"
                               "by the ANSWERs in turn); a failure prints the engine's error code and\n"
                               "text, exit 1.\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 1;
}

// The first option that is none of kmdlib's, or null.
const char* UnknownOptionOf(int argc, char** argv) {
    const std::string_view first = argc > 1 ? argv[1] : "";
    // A formula, the indexes and the answers of --elements may start with "-".
    if (first == "--formula") return nullptr;
    const int last = first == "--elements" ? std::min(argc, 3) : argc;
    for (int i = first == "--elements" ? 2 : 1; i < last; ++i)
        if (tools::IsOption(argv[i])) return argv[i];
    return nullptr;
}

// "error <code> <text>"; a code without a text of its own says so.
void PrintError(int code, const wchar_t* text) {
    std::string value = Number(code);
    value += " " + (text && *text ? win::WideToUtf8(text) : std::string("Error: <no text for this code>!"));
    PrintLine("error", value);
}

// The engine's notes (an index file found damaged) on the error output.
void PrintNotice(const wchar_t* text) {
    std::fprintf(stderr, "kmdlib: %s\n", win::WideToUtf8(text).c_str());
}

std::string Real(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

std::string Quoted(const wchar_t* text) {
    // Appended in turn: a text put before a temporary string makes GCC 12
    // see an overlapping copy of impossible size (-Wrestrict).
    std::string quoted = "\"";
    if (text) quoted += win::WideToUtf8(text);
    quoted += '"';
    return quoted;
}

bool ParseIndex(const char* text, int& out) {
    const std::string_view s(text);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && out >= 0;
}

// Opens the library, or prints why not; false on failure.
bool OpenLibrary(const char* arg) {
    if (std::string error; !win::CheckRoot(win::ResolveRoot(""), error)) {
        std::fprintf(stderr, "kmdlib: %s\n", error.c_str());
        return false;
    }
    const std::wstring path = win::Utf8ToWide(arg);
    // A Windows-style name is looked for on the stand-in machine's drives.
    const std::string why = tools::UnreadableReason(win::MapPath(path).string());
    if (!why.empty()) {
        std::fprintf(stderr, "kmdlib: cannot read %s: %s\n", arg, why.c_str());
        return false;
    }
    KmdSetNoticeHandler(&PrintNotice);
    if (LibOpenFile(path.c_str()) <= 0) {
        // The engine's code and text, and on the error output which file it is.
        PrintError(LibGetError(), LibErrorText(LibGetError()));
        const wchar_t* text = LibErrorText(LibGetError());
        std::fprintf(stderr, "kmdlib: cannot read %s: %s\n", arg, text ? win::WideToUtf8(text).c_str() : "");
        return false;
    }
    return true;
}

int Elements(int argc, char** argv) {
    int variant = 0, value = 0, view = 0;
    if (!ParseIndex(argv[3], variant) || !ParseIndex(argv[4], value) || !ParseIndex(argv[5], view))
        return Usage();
    if (!OpenLibrary(argv[2])) return 1;
    LibSelectVariant(variant);
    LibSelectValue(value);
    int next = 6;
    // Safety net against a program that never ends.
    constexpr long kMaxSteps = 10000000;
    long steps = 0;
    for (int kind = ElemFirst(view); kind != 0 && steps < kMaxSteps; kind = ElemNext(), ++steps) {
        if (kind == kElemRequestInput || kind == kElemRequestChoice) {
            PrintLine("request", kind == kElemRequestInput ? "input " + Quoted(InputGetPrompt())
                                                           : "choice " + Quoted(ChoiceGetTitle()));
            if (next < argc) {
                const char* answer = argv[next++];
                if (kind == kElemRequestInput) {
                    InputSetValue(win::Utf8ToWide(answer).c_str());
                } else {
                    int index = -1;
                    ChoiceSetIndex(ParseIndex(answer, index) ? index : -1);
                }
            }
            continue;
        }
        std::string line = Number(kind);
        for (const double v :
             {ElemGetValue1(), ElemGetValue2(), ElemGetValue3(), ElemGetValue4(), ElemGetValue5()})
            line += " " + Real(v);
        line += " class " + Number(ElemGetLineClass()) + " face " + Number(ElemIsFaceEdge());
        line += " text " + Quoted(ElemGetText()) + " tag " + Quoted(ElemGetTag());
        PrintLine("element", line);
        if (kind == kElemAssembly) {
            int ck = 0, cn = 0;
            double e[6] = {};
            for (int i = 0; ElemGetComponent(i, &ck, &cn, e) > 0; ++i) {
                std::string c = Number(ck) + " " + Number(cn);
                for (const double v : e)
                    c += " " + Real(v);
                PrintLine("component", c);
            }
        }
    }
    PrintLine("end", Number(LibGetError()) + " " + Number(FormulaGetError()));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (tools::AnswerHelp(argc, argv, kUsage)) return 0;
    if (const char* option = UnknownOptionOf(argc, argv))
        return tools::UnknownOption("kmdlib", option, kUsage);
    // --formula takes one text, --elements a library and three indexes.
    if (argc == 2 && std::string_view(argv[1]) == "--formula")
        return tools::MissingValue("kmdlib", "--formula", kUsage);
    if (argc < 6 && argc > 1 && std::string_view(argv[1]) == "--elements")
        return tools::MissingValue("kmdlib", "--elements", kUsage);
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
    if (argc >= 6 && std::string_view(argv[1]) == "--elements") return Elements(argc, argv);
    if (argc != 2 || std::string_view(argv[1]).starts_with("--")) return Usage();
    if (!OpenLibrary(argv[1])) return 1;
    for (const wchar_t* name = VariantFirstName(); name; name = VariantNextName())
        PrintLine("variant", win::WideToUtf8(name));
    return 0;
}
