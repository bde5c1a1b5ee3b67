#include "common/MessageCatalog.h"

#include <climits>
#include <cstdio>
#include <string>

#include "common/AnsiText.h"
#include "win/WinFile.h"

namespace {

// The module's one missing-number text (internal linkage: each module that
// compiles this file in has its own).
std::wstring& SharedMissingText() {
    static std::wstring text;
    return text;
}

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads the whole file in the C runtime's text mode (CR LF arrives as LF).
bool ReadTextFile(const wchar_t* path, std::string& bytes) {
    if (!path) return false;
    FILE* file = _wfopen(path, L"rt");
    if (!file) return false;
    char chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.append(chunk, got);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

// The "%d" conversion of the C runtime: white space, an optional sign and
// decimal digits. Values beyond the range of int are clamped.
bool ScanInt(std::string_view bytes, std::size_t& pos, int& value) {
    while (pos < bytes.size() && IsCSpace(bytes[pos]))
        ++pos;
    bool negative = false;
    if (pos < bytes.size() && (bytes[pos] == '+' || bytes[pos] == '-')) {
        negative = bytes[pos] == '-';
        ++pos;
    }
    if (pos >= bytes.size() || bytes[pos] < '0' || bytes[pos] > '9') return false;
    long long magnitude = 0;
    while (pos < bytes.size() && bytes[pos] >= '0' && bytes[pos] <= '9') {
        if (magnitude <= static_cast<long long>(INT_MAX) + 1) magnitude = magnitude * 10 + (bytes[pos] - '0');
        ++pos;
    }
    const long long signedValue = negative ? -magnitude : magnitude;
    value = static_cast<int>(signedValue < INT_MIN ? INT_MIN : signedValue > INT_MAX ? INT_MAX : signedValue);
    return true;
}

} // namespace

MessageCatalog::MessageCatalog(const wchar_t* path) {
    std::string bytes;
    if (ReadTextFile(path, bytes)) Load(bytes);
}

MessageCatalog MessageCatalog::FromBytes(std::string_view bytes) {
    MessageCatalog catalog;
    catalog.Load(bytes);
    return catalog;
}

void MessageCatalog::Load(std::string_view bytes) {
    std::size_t pos = 0;
    bool haveNumber = false;
    int number = 0;
    while (pos < bytes.size()) {
        // A record without a number of its own belongs to the number read last.
        int scanned = 0;
        if (ScanInt(bytes, pos, scanned)) {
            number = scanned;
            haveNumber = true;
        }
        const std::size_t open = bytes.find('"', pos);
        if (open == std::string_view::npos) return;
        pos = open + 1;

        // The text runs to the next quote not preceded by a backslash.
        const std::size_t start = pos;
        bool closed = false;
        bool cut = false;
        while (pos < bytes.size()) {
            if (bytes[pos] == '"' && (pos == start || bytes[pos - 1] != '\\')) {
                closed = true;
                break;
            }
            ++pos;
            if (pos - start == kMaxTextLength) {
                cut = true;
                break;
            }
        }
        if (!closed && !cut) return; // the file ended inside the text
        const std::string_view text = bytes.substr(start, pos - start);
        if (closed) ++pos;
        if (haveNumber) m_texts.try_emplace(number, AnsiToWide(text));
        if (cut) return;
    }
}

const std::wstring& MessageCatalog::GetMessageText(int number) const {
    const auto found = m_texts.find(number);
    if (found != m_texts.end()) return found->second;
    return MissingText(number);
}

const std::wstring& MessageCatalog::MissingText(int number) {
    std::wstring& text = SharedMissingText();
    text = L"no message with number ";
    text += std::to_wstring(number);
    text += L'!';
    return text;
}
