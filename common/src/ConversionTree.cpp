/*
 * Keeps the default registry tree of conversion settings as constant tables, adds what is missing
 * of it under HKEY_LOCAL_MACHINE, and converts setting texts and bytes to numbers and back.
 * WriteConversionDefaults drives the writing: it picks the table set of the given writer, creates
 * or opens a key, collects the numbered texts already in it and writes the defaults still absent,
 * so existing values are kept. The two writers differ in the root template and in using the ANSI
 * or the wide registry functions. The parsing helpers are templates behind narrow and wide
 * overloads, so both kinds of text read alike in any locale.
 */
#include "common/ConversionTree.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cstring>
#include <system_error>
#include <vector>

#include "common/AnsiText.h"
#include "common/ConvKeySecurity.h"
#include "win/Registry.h"

namespace convtree {

namespace {

// Default values per key. Texts are code page 1252 bytes.
constexpr DefaultValue kConfiguratorRootValues[] = {{"Template", REG_SZ, "corvane2006.dwt"}};
constexpr DefaultValue kEngineRootValues[] = {{"Template", REG_SZ, "corvane2007.dwt"}};

constexpr DefaultValue kFillValues[] = {
    {"1", REG_SZ, "5"}, {"2", REG_SZ, "1"},  {"3", REG_SZ, "2"},   {"4", REG_SZ, "3"}, {"5", REG_SZ, "4"},
    {"6", REG_SZ, "6"}, {"7", REG_SZ, "30"}, {"8", REG_SZ, "202"}, {"0", REG_SZ, "9"},
};

constexpr DefaultValue kPenValues[] = {
    {"1", REG_SZ, "1"}, {"2", REG_SZ, "5"}, {"3", REG_SZ, "7"}, {"4", REG_SZ, "3"},
    {"5", REG_SZ, "2"}, {"6", REG_SZ, "6"}, {"7", REG_SZ, "4"}, {"8", REG_SZ, "8"},
};

// LineWeightFromText turns a text such as "25" into 25 and the word "Default" into
// kLineWeightDefault.
constexpr DefaultValue kLineWeightValues[] = {
    {"1", REG_SZ, "25"},      {"2", REG_SZ, "35"},      {"3", REG_SZ, "50"},      {"4", REG_SZ, "70"},
    {"5", REG_SZ, "Default"}, {"6", REG_SZ, "Default"}, {"7", REG_SZ, "Default"}, {"8", REG_SZ, "Default"},
};

// A REG_DWORD row leaves the text empty and gives its value in the fourth member; WriteIfMissing
// looks at the type to decide which of the two to write.
constexpr DefaultValue kDimensionValues[] = {{"ACADKoord", REG_DWORD, {}, 0},
                                             {"TolDezimal", REG_DWORD, {}, 0}};

// The rows must stay in the order 0 to 15 without gaps, because DefaultArrows takes them by
// position and does not look at the names.
constexpr DefaultValue kArrowValues[] = {
    {"0", REG_SZ, "_Open"},    {"1", REG_SZ, "_Open"},      {"2", REG_SZ, "_Open30"},
    {"3", REG_SZ, "_Open90"},  {"4", REG_SZ, "_Closed"},    {"5", REG_SZ, "_Closed"},
    {"6", REG_SZ, "_Closed"},  {"7", REG_SZ, "_Closed"},    {"8", REG_SZ, "."},
    {"9", REG_SZ, "."},        {"10", REG_SZ, "."},         {"11", REG_SZ, "."},
    {"12", REG_SZ, "_Origin"}, {"13", REG_SZ, "_DotSmall"}, {"14", REG_SZ, "_Oblique"},
    {"15", REG_SZ, "_None"},
};

constexpr DefaultValue kGroupValues[] = {
    {"Schraffur", REG_DWORD, {}, 0},    {"TVXGruppen", REG_DWORD, {}, 0}, {"Interaktiv", REG_DWORD, {}, 1},
    {"DopSchraffur", REG_DWORD, {}, 0}, {"Color", REG_DWORD, {}, 1},      {"Winkel", REG_SZ, "0"},
    {"Abstand", REG_SZ, "10"},
};

constexpr DefaultValue kLayerValues[] = {{"Info", REG_DWORD, {}, 1}};

// The names run from 3 to 35 and then skip to 37, so no default is written for 1, 2 or 36.
constexpr DefaultValue kLinestyleValues[] = {
    {"3", REG_SZ, "corvane.lin@CV_FREIHAND"}, {"4", REG_SZ, "cvmline.mln@N4"},
    {"5", REG_SZ, "cvmline.mln@N5|2"},        {"6", REG_SZ, "cvmline.mln@N6|2"},
    {"7", REG_SZ, "cvmline.mln@N7|2"},        {"8", REG_SZ, "cvmline.mln@N8|1"},
    {"9", REG_SZ, "cvmline.mln@N9|2"},        {"10", REG_SZ, "cvmline.mln@N10"},
    {"11", REG_SZ, "cvmline.mln@N11|1"},      {"12", REG_SZ, "cvmline.mln@N12"},
    {"13", REG_SZ, "cvmline.mln@N13"},        {"14", REG_SZ, "cvmline.mln@N14|1"},
    {"15", REG_SZ, "cvmline.mln@N15|1"},      {"16", REG_SZ, "cvmline.mln@N16|1"},
    {"17", REG_SZ, "cvmline.mln@N17|1"},      {"18", REG_SZ, "cvmline.mln@N18|1"},
    {"19", REG_SZ, "cvmline.mln@N19|1"},      {"20", REG_SZ, "cvmline.mln@N20|1"},
    {"21", REG_SZ, "cvmline.mln@N21|1"},      {"22", REG_SZ, "cvmline.mln@N22|1"},
    {"23", REG_SZ, "cvmline.mln@N23|2"},      {"24", REG_SZ, "cvmline.mln@N24|2"},
    {"25", REG_SZ, "cvmline.mln@N25|2"},      {"26", REG_SZ, "cvmline.mln@N26|2"},
    {"27", REG_SZ, "cvmline.mln@N27|2"},      {"28", REG_SZ, "cvmline.mln@N28|1"},
    {"29", REG_SZ, "cvmline.mln@N29|1"},      {"30", REG_SZ, "cvmline.mln@N30|2"},
    {"31", REG_SZ, "cvmline.mln@N31|2"},      {"32", REG_SZ, "cvmline.mln@N32|2"},
    {"33", REG_SZ, "cvmline.mln@N33|2"},      {"34", REG_SZ, "cvmline.mln@N34|2"},
    {"35", REG_SZ, "cvmline.mln@N35|2"},      {"37", REG_SZ, "cvmline.mln@N37|1"},
};

// The factors are texts with a decimal point, a form that LeadingReal reads the same way in any
// locale.
constexpr DefaultValue kTextValues[] = {
    {"Absatz", REG_DWORD, {}, 1},
    {"Absatzfaktor", REG_SZ, "0.9"},
    {"Einzeilenfaktor", REG_SZ, "0.88"},
    {"Zeilenabstandsfaktor", REG_SZ, "1.0"},
};

// Character replacements: the name is the Tarvix character, "\x7F" is DEL.
constexpr DefaultValue kDin1Values[] = {
    {"AutoCADStil", REG_SZ, "DIN1"},
    {"FontDat", REG_SZ, "isoct.shx"},
    {"%", REG_SZ, "%%%"},
    {"[", REG_SZ, "\xC4"},
    {"\\", REG_SZ, "\xD6"},
    {"]", REG_SZ, "\xDC"},
    {"{", REG_SZ, "\xE4"},
    {"|", REG_SZ, "\xF6"},
    {"}", REG_SZ, "\xFC"},
    {"~", REG_SZ, "\xDF"},
    {"\x7F", REG_SZ, "?"},
};

// The same name can have another replacement than in kDin1Values: "[" gives byte C4 there and E4
// here, so the two tables cannot be merged.
constexpr DefaultValue kIso3098Values[] = {
    {"AutoCADStil", REG_SZ, "ISO3098-1"},
    {"FontDat", REG_SZ, "isoct.shx"},
    {"%", REG_SZ, "%%%"},
    {"@", REG_SZ, "\xC4"},
    {"$", REG_SZ, "\xD6"},
    {"#", REG_SZ, "\xDC"},
    {"[", REG_SZ, "\xE4"},
    {"\\", REG_SZ, "\xF6"},
    {"]", REG_SZ, "\xFC"},
    {"`", REG_SZ, "\xDF"},
    {"{", REG_SZ, "{\\Fcvdim;O} "},
    {"|", REG_SZ, "%%d"},
    {"}", REG_SZ, "%%c"},
    {"~", REG_SZ, "%%p"},
    {"\x7F", REG_SZ, "?"},
};

constexpr DefaultValue kMassValues[] = {
    {"%", REG_SZ, "%%%"},
    {"@", REG_SZ, "g"},
    {"{", REG_SZ, "{\\Fcvdim;O} "},
    {"|", REG_SZ, "%%d"},
    {"}", REG_SZ, "%%c"},
    {"~", REG_SZ, "%%p"},
    {"\x7F", REG_SZ, "?"},
    {"AutoCADStil", REG_SZ, "STANDARD"},
    {"FontDat", REG_SZ, "isocp.shx"},
};

constexpr DefaultValue kStdValues[] = {
    {"AutoCADStil", REG_SZ, "std"},
    {"FontDat", REG_SZ, "isoct.shx"},
    {"%", REG_SZ, "%%%"},
    {"\x7F", REG_SZ, "?"},
};

// The default set: the root with its template, then everything below it, the
// same for both writers.
constexpr std::array<DefaultKey, 17> MakeSet(std::span<const DefaultValue> rootValues) {
    // The spans only refer to the tables above, which have static storage, so copying a set copies
    // no values. Keys with an empty value list are still created, just without defaults. The array
    // size in the return type has to follow when a key is added.
    return {DefaultKey{"", rootValues},
            DefaultKey{"Color", {}},
            DefaultKey{"Color\\Fill", kFillValues},
            DefaultKey{"Color\\Pen", kPenValues},
            DefaultKey{"Color\\LineWeight", kLineWeightValues},
            DefaultKey{"Dimension", kDimensionValues},
            DefaultKey{"Dimension\\Arrows", kArrowValues},
            DefaultKey{"Group", kGroupValues},
            DefaultKey{"Layer", kLayerValues},
            DefaultKey{"Layer\\Pen2Layer", {}},
            DefaultKey{"Layer\\Layer2Layer", {}},
            DefaultKey{"Linestyle", kLinestyleValues},
            DefaultKey{"Text", kTextValues},
            DefaultKey{"Text\\DIN1", kDin1Values},
            DefaultKey{"Text\\ISO3098-1", kIso3098Values},
            DefaultKey{"Text\\mass", kMassValues},
            DefaultKey{"Text\\std", kStdValues}};
}

constexpr std::array<DefaultKey, 17> kConfiguratorSet = MakeSet(kConfiguratorRootValues);
constexpr std::array<DefaultKey, 17> kEngineSet = MakeSet(kEngineRootValues);

// Reads a number from the start of a value name and ignores what follows, so "12abc" gives 12.
// Signs and blanks are not accepted. Without a leading digit it returns false and leaves number
// untouched.
template <typename Char> bool ParseDecimalNameT(std::basic_string_view<Char> name, unsigned& number) {
    // The leading decimal digits, leading zeros included ("07" is 7); a
    // number too large for the range saturates, so that it is out of every
    // range a caller checks.
    std::size_t i = 0;
    unsigned long long value = 0;
    // The value is capped after each digit, so the next multiplication by 10 starts from at most
    // UINT_MAX and cannot overflow 64 bits. "4294967296" ends as 4294967295.
    for (; i < name.size() && name[i] >= Char('0') && name[i] <= Char('9'); ++i)
        value =
            std::min<unsigned long long>(value * 10 + static_cast<unsigned>(name[i] - Char('0')), UINT_MAX);
    if (i == 0) return false;
    number = static_cast<unsigned>(value);
    return true;
}

// Spelled out instead of calling isspace, so that it works for both character types and ignores
// the locale.
template <typename Char> bool IsBlank(Char c) {
    return c == Char(' ') || c == Char('\t') || c == Char('\n') || c == Char('\r') || c == Char('\v') ||
           c == Char('\f');
}

template <typename Char> bool IsDigit(Char c) {
    return c >= Char('0') && c <= Char('9');
}

// Works like atoi, but with defined results at the limits: " -12x" gives -12, a text without a
// number gives 0, and values beyond int are clamped.
template <typename Char> int LeadingIntT(std::basic_string_view<Char> text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == Char('+') || text[i] == Char('-'))) {
        negative = text[i] == Char('-');
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - Char('0'));
        // The cap is one above INT_MAX, so that a negated value can still reach INT_MIN.
        // "2147483648" is held as it is and clamped to 2147483647 at the end, while "-2147483648"
        // comes out exactly.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Returns 0 when the text has no leading number. A point needs a digit on at least one side: ".5"
// gives 0.5 and "5." gives 5, but "." gives 0.
template <typename Char> float LeadingRealT(std::basic_string_view<Char> text) {
    // Copy the leading number as plain ASCII, then convert without any locale.
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    std::string number;
    if (i < text.size() && (text[i] == Char('+') || text[i] == Char('-'))) {
        // Only the minus is copied, because std::from_chars does not accept a leading plus.
        if (text[i] == Char('-')) number += '-';
        ++i;
    }
    bool digits = false;
    for (; i < text.size() && IsDigit(text[i]) && number.size() < 400; ++i, digits = true)
        number += static_cast<char>(text[i]);
    if (i < text.size() && text[i] == Char('.')) {
        number += '.';
        for (++i; i < text.size() && IsDigit(text[i]) && number.size() < 400; ++i, digits = true)
            number += static_cast<char>(text[i]);
    }
    if (!digits) return 0.0f;
    // The exponent is collected apart and joined to the number only if a digit follows, so "2e"
    // and "2e+" read as 2 and "1.5e3" as 1500.
    if (i < text.size() && (text[i] == Char('e') || text[i] == Char('E'))) {
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == Char('+') || text[j] == Char('-'))) {
            exponent += static_cast<char>(text[j]);
            ++j;
        }
        if (j < text.size() && IsDigit(text[j])) {
            for (; j < text.size() && IsDigit(text[j]) && exponent.size() < 12; ++j)
                exponent += static_cast<char>(text[j]);
            number += exponent;
        }
    }
    double value = 0.0;
    const char* begin = number.data();
    // Beyond the range of double (an exponent past 308) reads as 0.
    if (std::from_chars(begin, begin + number.size(), value, std::chars_format::general).ec != std::errc())
        return 0.0f;
    // Clamping comes before the cast because converting a double outside the range of float is
    // undefined. "1e39" therefore gives FLT_MAX.
    return static_cast<float>(std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

// Creates or opens one key of the default set.
HKEY CreateDefaultKey(const std::wstring& path, DefaultsWriter writer, const ConvKeySecurity& security) {
    // The security attributes take effect only when the key is new; an existing key is opened with
    // the security it has. The caller owns the returned handle and must close it. Any failure
    // gives nullptr.
    HKEY key = nullptr;
    DWORD disposition = 0;
    LONG rc;
    if (writer == DefaultsWriter::Configurator)
        rc =
            RegCreateKeyExA(HKEY_LOCAL_MACHINE, WideToAnsi(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, security.Attributes(), &key, &disposition);
    else
        rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_ALL_ACCESS, security.Attributes(), &key, &disposition);
    return rc == ERROR_SUCCESS ? key : nullptr;
}

// The numbers that the text values of a key name by their leading digits:
// readers take "07" for entry 7, so a default of that number is present.
std::vector<unsigned> NumberedTexts(HKEY key) {
    // An empty result, also after a failed query, means that only the exact name check in
    // WriteIfMissing decides.
    std::vector<unsigned> numbers;
    DWORD maxName = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName,
                         nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return numbers;
    // The reported maximum length does not count the terminating null, but RegEnumValueW needs
    // room for it.
    std::vector<wchar_t> name(maxName + 1);
    for (DWORD index = 0;; ++index) {
        // The length goes in as the buffer size and comes back as the length of the name, so it
        // must be set again before each call.
        DWORD length = static_cast<DWORD>(name.size());
        DWORD type = 0;
        const LONG rc = RegEnumValueW(key, index, name.data(), &length, nullptr, &type, nullptr, nullptr);
        if (rc == ERROR_MORE_DATA) continue; // grew meanwhile: not taken as present
        if (rc != ERROR_SUCCESS) break;
        unsigned number = 0;
        // Only REG_SZ values count. A REG_DWORD named "07" does not keep the default "7" from
        // being written.
        if (type == REG_SZ && ParseDecimalName(std::wstring_view(name.data(), length), number))
            numbers.push_back(number);
    }
    return numbers;
}

// Whether a default named by a number has a text value of that number
// under another name ("07" for "7").
bool NumberPresent(std::string_view name, const std::vector<unsigned>& numbers) {
    // Names without leading digits, such as "Info" or "%", give false here and are left to the
    // exact name check.
    unsigned number = 0;
    return ParseDecimalName(name, number) &&
           std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}

// Writes one default value when the key has no value of that name.
// True when the value was missing and is now written.
bool WriteIfMissing(HKEY key, const DefaultValue& value, DefaultsWriter writer) {
    const std::string name(value.name);
    if (writer == DefaultsWriter::Configurator) {
        // The null buffers make this a pure test for existence. Only ERROR_FILE_NOT_FOUND leads to
        // a write; with any other result, an access error included, the value is left alone.
        if (RegQueryValueExA(key, name.c_str(), nullptr, nullptr, nullptr, nullptr) != ERROR_FILE_NOT_FOUND)
            return false;
        if (value.type == REG_DWORD) {
            const auto bytes = DwordBytes(static_cast<int>(value.number));
            return RegSetValueExA(key, name.c_str(), 0, REG_DWORD, bytes.data(), 4) == ERROR_SUCCESS;
        }
        // Texts are stored with their terminating null, as the platform's
        // readers expect of REG_SZ.
        const std::string text(value.text);
        // The size is in bytes and includes the null: "25" is stored as 3 bytes here and as 6 by
        // the wide branch below.
        return RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
    }
    const std::wstring wideName = AnsiToWide(value.name);
    if (RegQueryValueExW(key, wideName.c_str(), nullptr, nullptr, nullptr, nullptr) != ERROR_FILE_NOT_FOUND)
        return false;
    if (value.type == REG_DWORD) {
        const auto bytes = DwordBytes(static_cast<int>(value.number));
        return RegSetValueExW(key, wideName.c_str(), 0, REG_DWORD, bytes.data(), 4) == ERROR_SUCCESS;
    }
    // The table bytes are converted to UTF-16 first, since RegSetValueExW stores text data as it
    // is given.
    const std::wstring text = AnsiToWide(value.text);
    return RegSetValueExW(key, wideName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR))) == ERROR_SUCCESS;
}

} // namespace

// The returned span refers to static data and stays valid for the life of the program.
std::span<const DefaultKey> DefaultSet(DefaultsWriter writer) {
    if (writer == DefaultsWriter::Configurator) return kConfiguratorSet;
    return kEngineSet;
}

const std::array<std::string_view, kArrowCount>& DefaultArrows() {
    // Filled at compile time. Should kArrowCount exceed the rows of kArrowValues, the build fails
    // instead of reading past the table.
    static constexpr std::array<std::string_view, kArrowCount> arrows = [] {
        std::array<std::string_view, kArrowCount> a{};
        for (int i = 0; i < kArrowCount; ++i)
            a[i] = kArrowValues[i].text;
        return a;
    }();
    return arrows;
}

std::string DecimalName(long long number) {
    // The longest number, -9223372036854775808, has 20 characters, so the buffer always suffices.
    // std::to_chars writes no terminating null, hence the length taken from result.ptr.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    return std::string(buffer, result.ptr);
}

std::wstring DecimalNameW(long long number) {
    const std::string name = DecimalName(number);
    // Widening character by character is enough because the text holds only ASCII digits and
    // perhaps a minus.
    return std::wstring(name.begin(), name.end());
}

bool ParseDecimalName(std::string_view name, unsigned& number) {
    return ParseDecimalNameT(name, number);
}
bool ParseDecimalName(std::wstring_view name, unsigned& number) {
    return ParseDecimalNameT(name, number);
}

int LeadingInt(std::string_view text) {
    return LeadingIntT(text);
}
int LeadingInt(std::wstring_view text) {
    return LeadingIntT(text);
}

float LeadingReal(std::string_view text) {
    return LeadingRealT(text);
}
float LeadingReal(std::wstring_view text) {
    return LeadingRealT(text);
}

std::string FormatReal(float value) {
    char buffer[48];
    // Seven significant digits hide the rounding of float: 0.88f is about 0.87999999523 as a
    // double, yet comes out as "0.88". The point does not depend on the locale, and large values
    // switch to an exponent, so 12345678 becomes "1.234568e+07".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                      std::chars_format::general, 7);
    return std::string(buffer, result.ptr);
}

// The words must match exactly, case included. Everything else goes through LeadingInt, so an
// unknown word gives 0.
int LineWeightFromText(std::wstring_view text) {
    if (text == L"ByLayer") return kLineWeightByLayer;
    if (text == L"ByBlock") return kLineWeightByBlock;
    if (text == L"Default" || text == L"ByLwDefault") return kLineWeightDefault;
    return LeadingInt(text);
}

// Counterpart of DwordBytes: the low byte of a little-endian DWORD comes first, so a stored 1
// reads back as 1. Empty data reads as 0.
int FirstByte(std::span<const BYTE> data) {
    return data.empty() ? 0 : data[0];
}

// Only the low byte of the setting is kept, so settings must lie within 0 to 255; 300 would be
// stored as 44.
std::array<BYTE, 4> DwordBytes(int setting) {
    return {static_cast<BYTE>(setting & 0xFF), 0, 0, 0};
}

// Registry texts may come with their terminating null or without it. Without one, find returns
// npos and the whole data is kept.
std::string_view TextFromData(std::string_view data) {
    return data.substr(0, data.find('\0'));
}
std::wstring_view TextFromData(std::wstring_view data) {
    return data.substr(0, data.find(L'\0'));
}

// Returns the number of values written, not of keys created. As existing values are skipped, a
// second run on a complete tree returns 0.
int WriteConversionDefaults(std::wstring_view rootPath, DefaultsWriter writer) {
    int written = 0;
    // With an empty root the first path would be empty too, and the defaults would land directly
    // in HKEY_LOCAL_MACHINE.
    if (rootPath.empty()) return written;
    // Declared outside the loop, so that one set of security attributes serves all keys and
    // outlives the calls that use it.
    const ConvKeySecurity security;
    for (const DefaultKey& defaults : DefaultSet(writer)) {
        std::wstring path(rootPath);
        // The first entry of the set has an empty path and means the root itself; a trailing
        // backslash must not be added for it.
        if (!defaults.path.empty()) {
            path += L'\\';
            path += AnsiToWide(defaults.path);
        }
        HKEY key = CreateDefaultKey(path, writer, security);
        // A key that cannot be opened is skipped with its values, and the remaining keys are still
        // tried.
        if (!key) continue;
        // Collected once before writing, so a default is compared with what the key held
        // beforehand, not with defaults written in this pass.
        const std::vector<unsigned> numbers = NumberedTexts(key);
        for (const DefaultValue& value : defaults.values)
            if (!NumberPresent(value.name, numbers)) written += WriteIfMissing(key, value, writer) ? 1 : 0;
        RegCloseKey(key);
    }
    return written;
}

} // namespace convtree
