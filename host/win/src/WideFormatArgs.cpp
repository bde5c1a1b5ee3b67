// Wide formatting with narrow text arguments (%S, %hs, %C, %hc): the
// platform reads narrow text in its ANSI code page, where the C library
// would refuse every byte above 127 in the C locale and lose the whole text.
// The format is taken one conversion at a time; narrow text is widened from
// code page 1252 and formatted as wide text.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include "win/TextCodec.h"

namespace win::detail {

namespace {

// The test for zero comes first because wcschr also finds the terminator of the set. Without it,
// the loops that skip flags and lengths would run past the end of the format.
bool In(wchar_t c, const wchar_t* set) {
    return c && std::wcschr(set, c) != nullptr;
}

// One conversion formatted with one argument (the spec in the platform's
// terms; the process's swprintf reads it so).
template <class T> bool Append(std::wstring& out, const std::wstring& spec, T value) {
    // A wide swprintf returns a negative number for a short buffer and does not tell the size it
    // needs, so the buffer grows by four and the conversion runs again. A result of 1000
    // characters fails at 256 and fits at 1024. A value that cannot be formatted fails at each
    // size, and the limit of 12 tries ends that.
    std::vector<wchar_t> buf(256);
    for (int i = 0; i < 12; ++i) {
        const int n = std::swprintf(buf.data(), buf.size(), spec.c_str(), value);
        if (n >= 0) {
            // The count n leaves out the terminator, so only the text itself is added.
            out.append(buf.data(), static_cast<std::size_t>(n));
            return true;
        }
        buf.resize(buf.size() * 4);
    }
    return false;
}

// Formats a value whose width or precision was given as a star. The caller has already taken the
// star numbers from the argument list, so they are passed again here, ahead of the value, in the
// order of the stars. For "%*.*f" with 8 and 2, stars[0] is the width and stars[1] the precision.
template <class T>
bool AppendStar(std::wstring& out, const std::wstring& spec, const int* stars, int count, T v) {
    if (count == 0) return Append(out, spec, v);
    std::vector<wchar_t> buf(256);
    for (int i = 0; i < 12; ++i) {
        // The count of ints passed must equal the stars still in spec, since swprintf takes one
        // int for each star before it reads the value.
        const int n = count == 1 ? std::swprintf(buf.data(), buf.size(), spec.c_str(), stars[0], v)
                                 : std::swprintf(buf.data(), buf.size(), spec.c_str(), stars[0], stars[1], v);
        if (n >= 0) {
            out.append(buf.data(), static_cast<std::size_t>(n));
            return true;
        }
        buf.resize(buf.size() * 4);
    }
    return false;
}

} // namespace

// Whether the format has a narrow text conversion and no argument positions.
bool HasNarrowText(const wchar_t* format) {
    bool narrow = false;
    for (const wchar_t* p = format; p && *p; ++p) {
        if (*p != L'%') continue;
        ++p;
        // Here p is on the second percent sign and the loop steps past it, so the S in "%%S" is
        // plain text.
        if (*p == L'%') continue;
        while (In(*p, L"-+ #0123456789.*"))
            ++p;
        // Arguments with positions, as in "%1$s", cannot be taken in sequence, so the answer is
        // false even if a narrow conversion came earlier.
        if (*p == L'$') return false;
        if (*p == L'h' && In(p[1], L"sScC")) narrow = true;
        // The format ended inside a conversion; stop before the loop steps over the terminator.
        if (!*p) break;
        // Looks at the character right after the flags: "%-5S" counts as narrow, while in "%lS"
        // that character is l and the S is later passed over as plain text.
        if ((*p == L'S' || *p == L'C') && (p[-1] != L'l' && p[-1] != L'w')) narrow = true;
    }
    return narrow;
}

// The whole text, or false when an argument cannot be formatted.
bool FormatWithNarrowText(std::wstring& out, const wchar_t* format, va_list args) {
    // Arguments are taken strictly in format order, each with the type its conversion calls for;
    // one wrong type would shift all that follow. On false, out may already hold the text of
    // earlier conversions.
    const wchar_t* p = format;
    while (*p) {
        if (*p != L'%') {
            out += *p++;
            continue;
        }
        if (p[1] == L'%') {
            out += L'%';
            p += 2;
            continue;
        }
        const wchar_t* start = p++;
        int stars[2] = {0, 0};
        int starCount = 0;
        while (In(*p, L"-+ #0123456789.*")) {
            if (*p == L'*' && starCount < 2) stars[starCount++] = va_arg(args, int);
            ++p;
        }
        std::wstring length;
        while (In(*p, L"hlLqjztwI")) {
            if (*p == L'I' && p[1] == L'6' && p[2] == L'4') {
                length += L"I64";
                p += 3;
            } else if (*p == L'I' && p[1] == L'3' && p[2] == L'2') {
                length += L"I32";
                p += 3;
            } else {
                length += *p++;
            }
        }
        const wchar_t conv = *p;
        // The format ended before a conversion letter.
        if (!conv) return false;
        ++p;
        std::wstring spec(start, p);
        // The part before the length, kept so that a narrow conversion can be rebuilt without it.
        // "%-8hs" has 5 characters, less 1 for h and 1 for s, which leaves "%-8".
        const std::wstring head(start, static_cast<std::size_t>(p - start) - length.size() - 1);
        bool ok = true;
        switch (conv) {
        case L's':
        case L'S': {
            const bool narrow = length == L"h" || (conv == L'S' && length != L"l" && length != L"w");
            if (narrow) {
                const char* s = va_arg(args, const char*);
                const std::wstring wide = s ? Cp1252ToWide(std::string_view(s)) : std::wstring(L"(null)");
                // With the length dropped, a bare s reads the widened text, while flags, width and
                // precision stay as given.
                ok = AppendStar(out, head + L"s", stars, starCount, wide.c_str());
            } else {
                ok = AppendStar(out, spec, stars, starCount, va_arg(args, const wchar_t*));
            }
            break;
        }
        case L'c':
        case L'C': {
            const bool narrow = length == L"h" || (conv == L'C' && length != L"l" && length != L"w");
            // A character passed through variable arguments arrives as int, so it must be read as
            // one.
            const int v = va_arg(args, int);
            if (narrow) {
                const char byte = static_cast<char>(v);
                const std::wstring wide = Cp1252ToWide(std::string_view(&byte, 1));
                ok = AppendStar(out, head + L"c", stars, starCount,
                                static_cast<int>(wide.empty() ? L'?' : wide[0]));
            } else {
                ok = AppendStar(out, spec, stars, starCount, v);
            }
            break;
        }
        case L'd':
        case L'i':
        case L'o':
        case L'u':
        case L'x':
        case L'X':
            // The length decides which type is read from the list. Lengths not named here, such as
            // h, hh and I32, fall to int, as smaller types are promoted to it.
            if (length == L"ll" || length == L"I64" || length == L"q")
                ok = AppendStar(out, spec, stars, starCount, va_arg(args, long long));
            else if (length == L"l")
                ok = AppendStar(out, spec, stars, starCount, va_arg(args, long));
            else if (length == L"z" || length == L"I")
                ok = AppendStar(out, spec, stars, starCount, va_arg(args, std::size_t));
            else if (length == L"j")
                ok = AppendStar(out, spec, stars, starCount, va_arg(args, std::intmax_t));
            else if (length == L"t")
                ok = AppendStar(out, spec, stars, starCount, va_arg(args, std::ptrdiff_t));
            else
                ok = AppendStar(out, spec, stars, starCount, va_arg(args, int));
            break;
        case L'e':
        case L'E':
        case L'f':
        case L'F':
        case L'g':
        case L'G':
        case L'a':
        case L'A':
            if (length == L"L")
                ok = AppendStar(out, spec, stars, starCount, va_arg(args, long double));
            else
                ok = AppendStar(out, spec, stars, starCount, va_arg(args, double));
            break;
        case L'p':
            ok = AppendStar(out, spec, stars, starCount, va_arg(args, void*));
            break;
        // The pointer is still taken, so that the next conversion reads its own argument.
        case L'n':
            // Not written: the platform refuses %n by default.
            (void)va_arg(args, int*);
            break;
        // The type of an unknown conversion's argument cannot be known, so nothing after it could
        // be read either.
        default:
            return false;
        }
        if (!ok) return false;
    }
    return true;
}

} // namespace win::detail

namespace win::detail {

int FormatNarrowTextInto(wchar_t* buffer, std::size_t count, const wchar_t* format, va_list args) {
    std::wstring text;
    va_list copy;
    // Works on a copy, so the caller's list stays where it was and can be used again.
    va_copy(copy, args);
    const bool ok = FormatWithNarrowText(text, format, copy);
    va_end(copy);
    // The terminator needs a place too: 10 characters need a count of 11. The second limit keeps
    // the length within the int that is returned.
    if (!ok || text.size() >= count || text.size() > 0x7fffffff) {
        if (count > 0 && buffer) buffer[0] = L'\0';
        return -1;
    }
    std::wmemcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

} // namespace win::detail
