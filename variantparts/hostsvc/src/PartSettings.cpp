/*
 * Keeps the part settings in one shared object and carries them between memory and the text file
 * KELMONDA.CFG under the base path. A read first lays down defaults, then lets recognised lines of
 * the file override them; a write turns the object back into the same format. A line holds a
 * four-digit key, one separator and a value, so ConfigText and ConfigParse must agree on those
 * positions. A missing file is no error, while a failed write is reported.
 */
#include "kmdhost/PartSettings.h"

#include "Cp1252Text.h"

#include <cstdio>
#include <cwchar>

#include "kmdhost/BrvBridge.h"
#include "kmdhost/LangText.h"
#include "win/CodePage.h"
#include "win/WinFile.h"

namespace {

constexpr std::string_view kConfigHeader = "KELMONDACONFIGFILE";
// fgets-sized reads: at most 400 characters a piece, the line feed included.
constexpr std::size_t kConfigLineChars = 400;

// The key of a line: the number that its first four characters begin with.
int ConfigKey(std::string_view line) {
    // Only four characters count, so the key cannot pass 9999 or overflow. A line that starts with
    // a letter yields 0, which no case in ConfigParse takes.
    std::string_view head = line.substr(0, 4);
    std::size_t i = 0;
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t'))
        ++i;
    int key = 0;
    for (; i < head.size() && head[i] >= '0' && head[i] <= '9'; ++i)
        key = key * 10 + (head[i] - '0');
    return key;
}

std::string_view SkipBlanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    return text.substr(i);
}

} // namespace

PartSettings& KmdSettings() {
    static PartSettings settings;
    return settings;
}

PartCommandState& KmdCommand() {
    static PartCommandState state;
    return state;
}

std::wstring ConfigPath() {
    return std::wstring(GetBasePath()) + L"KELMONDA.CFG";
}

void ConfigDefaults() {
    PartSettings& s = KmdSettings();
    s.view = 0;
    s.library = 0;
    s.variant = 0;
    s.selection = 0;
    s.group = 1;
    s.exaggerated = 1;
    s.registerPath = std::wstring(GetBasePath()) + L"KELMONDA.REG";
}

// Collects up to five digits and passes over other characters between them, so "12x3" gives 123
// and "123456" gives 12345; the value stays well within an int. Text without a digit leaves *out
// as it was, so such a line keeps the earlier setting.
void ConfigParseNumber(std::string_view text, int* out) {
    text = SkipBlanks(text);
    int value = 0;
    int digits = 0;
    for (char c : text) {
        if (digits == 5) break;
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            ++digits;
        }
    }
    if (digits > 0 && out) *out = value;
}

void ConfigParseFlag(std::string_view text, int* out) {
    text = SkipBlanks(text);
    if (text.empty() || !out) return;
    if (text[0] == '1') *out = 1;
    if (text[0] == '0') *out = 0;
}

void ConfigCopyField(std::string_view text, std::string* out) {
    // A carriage return of a file written elsewhere ends the field too.
    const std::size_t end = text.find_first_of(";\n\r");
    if (out) *out = std::string(text.substr(0, end));
}

void ConfigParse(std::string_view bytes, PartSettings& settings) {
    std::size_t at = 0;
    auto next = [&](std::string_view& line) {
        if (at >= bytes.size()) return false;
        // A piece ends after its line feed or at 400 characters. The rest of a longer line comes
        // back as a line of its own and is tested for a key again.
        std::size_t end = at;
        while (end < bytes.size() && end - at < kConfigLineChars) {
            if (bytes[end++] == '\n') break;
        }
        line = bytes.substr(at, end - at);
        at = end;
        return true;
    };
    std::string_view line;
    // Without the header at the start, nothing is taken from the bytes and the settings stay as
    // passed in.
    if (!next(line) || line.substr(0, kConfigHeader.size()) != kConfigHeader) return;
    while (next(line)) {
        // Key and separator fill positions 0 to 4, so a line needs a sixth character to have a
        // value at position 5.
        if (line.size() < 6) continue;
        const std::string_view value = line.substr(5);
        switch (ConfigKey(line)) {
        case 1000: {
            // Only the five views exist; another number keeps the view.
            int view = settings.view;
            ConfigParseNumber(value, &view);
            if (view <= 4) settings.view = view;
            break;
        }
        case 1001:
            ConfigParseNumber(value, &settings.library);
            break;
        case 1002:
            ConfigParseNumber(value, &settings.variant);
            break;
        case 1003:
            ConfigParseNumber(value, &settings.selection);
            break;
        case 1050:
            ConfigParseFlag(value, &settings.group);
            break;
        case 1055:
            ConfigParseFlag(value, &settings.regionsOff);
            break;
        case 2222:
            ConfigParseFlag(value, &settings.exaggerated);
            break;
        case 2000: {
            std::string path;
            ConfigCopyField(value, &path);
            settings.registerPath = WideOfCp1252(path);
            break;
        }
        default:
            break;
        }
    }
}

std::string ConfigText(const PartSettings& s) {
    auto number = [](int v) { return std::to_string(static_cast<unsigned>(v)); };
    std::string text(kConfigHeader);
    text += "\n1000 " + number(s.view) + "\n";
    text += "1001 " + number(s.library) + "\n";
    text += "1002 " + number(s.variant) + "\n";
    text += "1003 " + number(s.selection) + "\n";
    text += "1050 " + number(s.group) + "\n";
    text += "1055 " + number(s.regionsOff) + "\n";
    text += "2000 " + Cp1252OfWide(s.registerPath) + "\n";
    text += "2222 " + number(s.exaggerated) + "\n";
    return text;
}

int ConfigReadWrite(int write) {
    const std::wstring path = ConfigPath();
    if (!write) {
        // Defaults come first because ConfigParse sets only the keys it finds, and because a
        // missing file returns 1 with them in place.
        ConfigDefaults();
        FILE* f = _wfopen(path.c_str(), L"rb");
        if (!f) return 1;
        std::string bytes;
        char chunk[4096];
        std::size_t n = 0;
        // The file is a handful of short lines; a huge one is not read whole.
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && bytes.size() < (1u << 20))
            bytes.append(chunk, n);
        std::fclose(f);
        ConfigParse(bytes, KmdSettings());
        return 1;
    }
    const std::string text = ConfigText(KmdSettings());
    FILE* f = _wfopen(path.c_str(), L"wb");
    bool ok = f != nullptr;
    if (f) {
        ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
        // fclose stands first so that the file is closed even after a short write. Buffered bytes
        // may reach the disk only here, so its result counts as well.
        ok = std::fclose(f) == 0 && ok;
    }
    if (!ok) {
        const std::wstring message = L"\nError: <failed to write configfile " + path + L">!";
        LangPrint(message.c_str());
        return 0;
    }
    return 1;
}

void PartSettingsResetForTests() {
    KmdSettings() = PartSettings{};
    KmdCommand() = PartCommandState{};
}
