// The wide formatting functions with the platform's reading of a format:
// in a wide format, %s and %c take a wide argument and %S, %C, %hs, %hc a
// narrow one (the C library reads %s as narrow); %ls, %lc, %ws, %wc stay wide;
// the size prefixes I64, I32 and I are understood. Each function rewrites the
// format into the C library's terms and passes on to the C library's own, so
// that every caller in the process (modules, the host, the C++ library) sees
// the platform's rule. The stream functions on _wfopen streams are in
// WideStdio.cpp and use the same rewrite.
//
// Like WideStdio.cpp, this file includes no header that declares the C
// library's wide functions, so that the definitions below are the only
// declarations the compiler sees.
#include <dlfcn.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>

#include <cerrno>
#include <new>

#include "win/WinCrt.h"

namespace win::detail {

// WideFormatArgs.cpp: formats with narrow text arguments widened from code
// page 1252.
bool HasNarrowText(const wchar_t* format);
int FormatNarrowTextInto(wchar_t* buffer, size_t count, const wchar_t* format, va_list args);

namespace {

bool In(wchar_t c, const wchar_t* set) {
    for (; *set; ++set) {
        if (*set == c) {
            return true;
        }
    }
    return false;
}

} // namespace

// A rewritten format, owned by the caller (delete[]); null when out of memory
// or when `format` is null.
wchar_t* PlatformWideFormat(const wchar_t* format, bool scan) {
    if (!format) {
        return nullptr;
    }
    size_t length = 0;
    while (format[length]) {
        ++length;
    }
    // A conversion grows by at most one character ("%s" -> "%ls").
    wchar_t* out = new (std::nothrow) wchar_t[2 * length + 1];
    if (!out) {
        return nullptr;
    }
    wchar_t* o = out;
    const wchar_t* p = format;
    while (*p) {
        if (*p != L'%') {
            *o++ = *p++;
            continue;
        }
        *o++ = *p++;
        if (*p == L'%') {
            *o++ = *p++;
            continue;
        }
        // Argument position, flags, width, precision (scan: suppression).
        while (*p && In(*p, scan ? L"*0123456789$" : L"-+ #0123456789.*$")) {
            *o++ = *p++;
        }
        // Size prefix: 'n' narrow, 'w' wide, 'o' another one, 0 none.
        char size = 0;
        wchar_t* lengthStart = o;
        if (p[0] == L'I' && p[1] == L'6' && p[2] == L'4') {
            *o++ = L'l';
            *o++ = L'l';
            p += 3;
            size = 'o';
        } else if (p[0] == L'I' && p[1] == L'3' && p[2] == L'2') {
            p += 3;
            size = 'o';
        } else if (p[0] == L'I' && In(p[1], L"diouxX")) {
            *o++ = L'z';
            ++p;
            size = 'o';
        } else if (*p == L'h' && In(p[1], L"sScC")) {
            ++p;
            size = 'n';
        } else if ((*p == L'l' || *p == L'w') && In(p[1], L"sScC[")) {
            ++p;
            size = 'w';
        } else {
            while (*p && In(*p, L"hlLqjzt")) {
                *o++ = *p++;
                size = 'o';
            }
        }
        const wchar_t conv = *p;
        if (!conv) {
            break;
        }
        ++p;
        const bool text = conv == L's' || conv == L'c' || (scan && conv == L'[');
        const bool upper = conv == L'S' || conv == L'C';
        if ((text || upper) && size != 'o') {
            o = lengthStart;
            const bool wide = size == 'w' || (size == 0 && text);
            if (wide) {
                *o++ = L'l';
            }
            *o++ = upper ? static_cast<wchar_t>(conv == L'S' ? L's' : L'c') : conv;
        } else {
            *o++ = conv;
        }
        if (scan && conv == L'[') {
            // The set is copied as it is; a leading ']' (after '^') belongs to it.
            if (*p == L'^') {
                *o++ = *p++;
            }
            if (*p == L']') {
                *o++ = *p++;
            }
            while (*p && *p != L']') {
                *o++ = *p++;
            }
            if (*p) {
                *o++ = *p++;
            }
        }
    }
    *o = L'\0';
    return out;
}

} // namespace win::detail

namespace {

// The rewritten format for one call.
class Format {
public:
    Format(const wchar_t* format, bool scan) : m_text(win::detail::PlatformWideFormat(format, scan)) {}
    ~Format() { delete[] m_text; }
    Format(const Format&) = delete;
    Format& operator=(const Format&) = delete;
    const wchar_t* get() const { return m_text; }

private:
    wchar_t* m_text;
};

template <class F> F Next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

using VswprintfFn = int (*)(wchar_t*, size_t, const wchar_t*, va_list);
using VswprintfChkFn = int (*)(wchar_t*, size_t, int, size_t, const wchar_t*, va_list);
using VwprintfFn = int (*)(const wchar_t*, va_list);
using VwprintfChkFn = int (*)(int, const wchar_t*, va_list);
using VswscanfFn = int (*)(const wchar_t*, const wchar_t*, va_list);

int RealVswprintf(wchar_t* buffer, size_t count, const wchar_t* format, va_list args) {
    if (format && win::detail::HasNarrowText(format)) {
        return win::detail::FormatNarrowTextInto(buffer, count, format, args);
    }
    static const auto real = Next<VswprintfFn>("vswprintf");
    const Format f(format, false);
    if (!real || !f.get()) {
        errno = real ? ENOMEM : ENOSYS;
        return -1;
    }
    return real(buffer, count, f.get(), args);
}

// Length of the formatted text, or -1.
int CountFormatted(const wchar_t* format, va_list args) {
    wchar_t small[256];
    va_list copy;
    va_copy(copy, args);
    int n = RealVswprintf(small, 256, format, copy);
    va_end(copy);
    for (size_t size = 1024; n < 0 && size <= (size_t{1} << 24); size *= 4) {
        wchar_t* big = new (std::nothrow) wchar_t[size];
        if (!big) {
            return -1;
        }
        va_copy(copy, args);
        n = RealVswprintf(big, size, format, copy);
        va_end(copy);
        delete[] big;
    }
    return n;
}

// Formats the whole text into fresh memory (delete[]); its length in `n`.
wchar_t* FormatWhole(const wchar_t* format, va_list args, int& n) {
    n = CountFormatted(format, args);
    if (n < 0) {
        return nullptr;
    }
    wchar_t* text = new (std::nothrow) wchar_t[static_cast<size_t>(n) + 1];
    if (!text) {
        n = -1;
        return nullptr;
    }
    va_list copy;
    va_copy(copy, args);
    RealVswprintf(text, static_cast<size_t>(n) + 1, format, copy);
    va_end(copy);
    return text;
}

} // namespace

extern "C" {

int vswprintf(wchar_t* buffer, size_t count, const wchar_t* format, va_list args) {
    return RealVswprintf(buffer, count, format, args);
}

int swprintf(wchar_t* buffer, size_t count, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = RealVswprintf(buffer, count, format, args);
    va_end(args);
    return n;
}

int __vswprintf_chk(wchar_t* buffer, size_t count, int flag, size_t bufferCount, const wchar_t* format,
                    va_list args) {
    static const auto real = Next<VswprintfChkFn>("__vswprintf_chk");
    const Format f(format, false);
    if (!real || !f.get()) {
        errno = real ? ENOMEM : ENOSYS;
        return -1;
    }
    return real(buffer, count, flag, bufferCount, f.get(), args);
}

int __swprintf_chk(wchar_t* buffer, size_t count, int flag, size_t bufferCount, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = __vswprintf_chk(buffer, count, flag, bufferCount, format, args);
    va_end(args);
    return n;
}

int vwprintf(const wchar_t* format, va_list args) {
    static const auto real = Next<VwprintfFn>("vwprintf");
    const Format f(format, false);
    if (!real || !f.get()) {
        errno = real ? ENOMEM : ENOSYS;
        return -1;
    }
    return real(f.get(), args);
}

int wprintf(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = vwprintf(format, args);
    va_end(args);
    return n;
}

int __vwprintf_chk(int flag, const wchar_t* format, va_list args) {
    static const auto real = Next<VwprintfChkFn>("__vwprintf_chk");
    const Format f(format, false);
    if (!real || !f.get()) {
        errno = real ? ENOMEM : ENOSYS;
        return -1;
    }
    return real(flag, f.get(), args);
}

int __wprintf_chk(int flag, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = __vwprintf_chk(flag, format, args);
    va_end(args);
    return n;
}

#define CV_VSWSCANF(name)                                                                                    \
    int name(const wchar_t* text, const wchar_t* format, va_list args) {                                     \
        static const auto real = Next<VswscanfFn>(#name);                                                    \
        const Format f(format, true);                                                                        \
        if (!real || !f.get()) {                                                                             \
            errno = real ? ENOMEM : ENOSYS;                                                                  \
            return EOF;                                                                                      \
        }                                                                                                    \
        return real(text, f.get(), args);                                                                    \
    }
CV_VSWSCANF(vswscanf)
CV_VSWSCANF(__isoc99_vswscanf)
#undef CV_VSWSCANF

int swscanf(const wchar_t* text, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = vswscanf(text, format, args);
    va_end(args);
    return n;
}

int __isoc99_swscanf(const wchar_t* text, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = __isoc99_vswscanf(text, format, args);
    va_end(args);
    return n;
}

} // extern "C"

// The platform's own wide formatting functions.

int _vsnwprintf(wchar_t* buffer, size_t count, const wchar_t* format, va_list args) {
    if (!format || (!buffer && count > 0)) {
        errno = EINVAL;
        return -1;
    }
    int n = 0;
    wchar_t* whole = FormatWhole(format, args, n);
    if (!whole) {
        return -1;
    }
    // All that fits; the terminator only when there is room for it.
    const size_t length = static_cast<size_t>(n);
    const size_t copied = length < count ? length + 1 : count;
    for (size_t i = 0; i < copied; ++i) {
        buffer[i] = whole[i];
    }
    delete[] whole;
    return length <= count ? n : -1;
}

int _snwprintf(wchar_t* buffer, size_t count, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = _vsnwprintf(buffer, count, format, args);
    va_end(args);
    return n;
}

int _vscwprintf(const wchar_t* format, va_list args) {
    if (!format) {
        errno = EINVAL;
        return -1;
    }
    return CountFormatted(format, args);
}

int _scwprintf(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = _vscwprintf(format, args);
    va_end(args);
    return n;
}

int vswprintf_s(wchar_t* buffer, size_t count, const wchar_t* format, va_list args) {
    if (!buffer || count == 0 || !format) {
        errno = EINVAL;
        return -1;
    }
    va_list copy;
    va_copy(copy, args);
    const int n = RealVswprintf(buffer, count, format, copy);
    va_end(copy);
    if (n < 0) {
        // Too long for the buffer (or not formattable): an empty text.
        buffer[0] = L'\0';
        errno = ERANGE;
        return -1;
    }
    return n;
}

int swprintf_s(wchar_t* buffer, size_t count, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = vswprintf_s(buffer, count, format, args);
    va_end(args);
    return n;
}
