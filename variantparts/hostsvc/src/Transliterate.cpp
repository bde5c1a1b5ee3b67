/*
 * Turns German umlauts and the sharp s into three-character sequences starting with a slash, and
 * back, with one table serving both directions. The direction picks the pass, and a null text
 * gives an empty string. The two buffer functions run the same conversion and copy its result over
 * the caller's text.
 */
#include "kmdhost/Transliterate.h"

#include <cwchar>

namespace {

struct Pair {
    wchar_t umlaut;
    const wchar_t* sequence;
};

constexpr Pair kPairs[] = {{L'Ä', L"/AE"}, {L'ä', L"/ae"}, {L'Ö', L"/OE"}, {L'ö', L"/oe"},
                           {L'Ü', L"/UE"}, {L'ü', L"/ue"}, {L'ß', L"/SS"}};

std::wstring Outward(const wchar_t* text) {
    std::wstring out;
    for (const wchar_t* p = text; *p && out.size() < kTranslitMaxChars; ++p) {
        const wchar_t* seq = nullptr;
        for (const Pair& pair : kPairs)
            if (*p == pair.umlaut) seq = pair.sequence;
        if (seq)
            out += seq;
        else
            out += *p;
    }
    // The loop tests the length only before each character, so a sequence appended one short of
    // the limit ends two characters over it.
    if (out.size() > kTranslitMaxChars) out.resize(kTranslitMaxChars);
    return out;
}

std::wstring Inward(const wchar_t* text) {
    std::wstring out;
    for (const wchar_t* p = text; *p && out.size() < kTranslitMaxChars; ++p) {
        // Both following characters must exist, which keeps the look-ahead inside the text. Case
        // counts: "/ae" becomes ä, while "/Ae" is copied unchanged.
        if (*p == L'/' && p[1] && p[2]) {
            wchar_t found = 0;
            for (const Pair& pair : kPairs)
                if (p[1] == pair.sequence[1] && p[2] == pair.sequence[2]) found = pair.umlaut;
            // "/ss" is read as a sharp s too.
            if (!found && p[1] == L's' && p[2] == L's') found = L'ß';
            if (found) {
                out += found;
                p += 2;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

int InPlace(wchar_t* buffer, std::size_t length, int direction) {
    if (!buffer) return 0;
    if (length == 0) return 1;
    // Terminates the buffer first, so that reading stops inside it. Going out, one character can
    // become three, hence the cut to length - 1 below.
    buffer[length - 1] = L'\0';
    const std::wstring result = Transliterate(buffer, direction);
    const std::size_t n = result.size() < length - 1 ? result.size() : length - 1;
    std::wmemcpy(buffer, result.data(), n);
    buffer[n] = L'\0';
    return 1;
}

} // namespace

std::wstring Transliterate(const wchar_t* text, int direction) {
    if (!text) return std::wstring();
    return direction == kTranslitIn ? Inward(text) : Outward(text);
}

int TransliterateOut(wchar_t* buffer, std::size_t length) {
    return InPlace(buffer, length, kTranslitOut);
}

int TransliterateIn(wchar_t* buffer, std::size_t length) {
    return InPlace(buffer, length, kTranslitIn);
}
