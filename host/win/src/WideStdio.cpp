// The C library's wide stream functions, as the process sees them, in front of
// the C library's own: before the first wide function orients a stream that
// _wfopen returned, the stream is switched to code page 1252 (see
// win::detail::PrepareWideStream). Every other stream goes straight through.
//
// This file includes no header that declares these functions, so that the
// definitions below are the only declarations the compiler sees.
#include <dlfcn.h>
#include <stdarg.h>
#include <stdio.h>
#include <wctype.h>

#include <cerrno>
#include <new>

namespace win::detail {
void PrepareWideStream(FILE* stream);
// WideFormat.cpp: the format in the C library's terms (delete[]).
wchar_t* PlatformWideFormat(const wchar_t* format, bool scan);
// WideFormatArgs.cpp: formats with narrow text arguments widened from code
// page 1252.
bool HasNarrowText(const wchar_t* format);
int FormatNarrowTextInto(wchar_t* buffer, size_t count, const wchar_t* format, va_list args);
} // namespace win::detail

namespace {

// The next definition of `name` after this library: the C library's (or a
// sanitizer's, which passes on to it).
template <class F> F Next(const char* name) {
    // A lookup by the plain name could find the wrapper in this library, which would then call
    // itself without end. RTLD_NEXT starts the search after this library.
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// Declares a local named real, so it can stand once in a function and the lines after it must test
// real. The lookup runs on the first call and its result is kept, even when nothing was found. In
// that case errno is set on each call, and the wrapper returns the failure value of its own
// function.
#define CV_NEXT(type, name)                                                                                  \
    static const auto real = Next<type>(name);                                                               \
    if (!real) {                                                                                             \
        errno = ENOSYS;                                                                                      \
    }

// Asks the C library directly, past the fwide defined below, which would come back here through
// BeforeWide. If the function is not found, -1 reads as a byte stream, so BeforeWide leaves the
// stream alone.
int RealFwide(FILE* stream, int mode) {
    static const auto real = Next<int (*)(FILE*, int)>("fwide");
    return real ? real(stream, mode) : -1;
}

// The rewritten format for one call.
class Format {
public:
    // Owns the array that PlatformWideFormat returns, for as long as the wrapper's call lasts. The
    // pointer can be null, so callers test get() before they pass it on.
    Format(const wchar_t* format, bool scan) : m_text(win::detail::PlatformWideFormat(format, scan)) {}
    ~Format() { delete[] m_text; }
    // A copy would hold the same pointer, and the array would be deleted twice.
    Format(const Format&) = delete;
    Format& operator=(const Format&) = delete;
    const wchar_t* get() const { return m_text; }

private:
    wchar_t* m_text;
};

// Only a stream without orientation can still be switched.
void BeforeWide(FILE* stream) {
    // Mode 0 only asks and changes nothing. A result above zero means wide and below zero means
    // bytes; either way the orientation is fixed until the stream is reopened, so the work is done
    // at most before the first wide call.
    if (stream && RealFwide(stream, 0) == 0) {
        win::detail::PrepareWideStream(stream);
    }
}

} // namespace

extern "C" {

int fwide(FILE* stream, int mode) {
    // Only a positive mode asks for a wide stream. A query or a request for bytes must not prepare
    // it, or merely asking would change how the stream reads.
    if (mode > 0) {
        BeforeWide(stream);
    }
    return RealFwide(stream, mode);
}

// Makes one wrapper for each name. BeforeWide has to come first, because the real call orients the
// stream and after that it can no longer be switched. The name is also turned into the string to
// look up, so each wrapper reaches its own counterpart and the unlocked forms stay unlocked.
#define CV_WIDE_GET(name)                                                                                    \
    wint_t name(FILE* stream) {                                                                              \
        BeforeWide(stream);                                                                                  \
        CV_NEXT(wint_t (*)(FILE*), #name)                                                                    \
        return real ? real(stream) : WEOF;                                                                   \
    }
CV_WIDE_GET(fgetwc)
CV_WIDE_GET(getwc)
CV_WIDE_GET(fgetwc_unlocked)
CV_WIDE_GET(getwc_unlocked)
#undef CV_WIDE_GET

#define CV_WIDE_PUT(name)                                                                                    \
    wint_t name(wchar_t c, FILE* stream) {                                                                   \
        BeforeWide(stream);                                                                                  \
        CV_NEXT(wint_t (*)(wchar_t, FILE*), #name)                                                           \
        return real ? real(c, stream) : WEOF;                                                                \
    }
CV_WIDE_PUT(fputwc)
CV_WIDE_PUT(putwc)
CV_WIDE_PUT(fputwc_unlocked)
CV_WIDE_PUT(putwc_unlocked)
#undef CV_WIDE_PUT

wint_t ungetwc(wint_t c, FILE* stream) {
    // Pushing a character back orients the stream as well, so it needs the same preparation even
    // when nothing has been read yet.
    BeforeWide(stream);
    CV_NEXT(wint_t(*)(wint_t, FILE*), "ungetwc")
    return real ? real(c, stream) : WEOF;
}

// The same steps as for single characters, but failure is a null pointer here, as fgetws reports
// it.
#define CV_WIDE_GETS(name)                                                                                   \
    wchar_t* name(wchar_t* buffer, int count, FILE* stream) {                                                \
        BeforeWide(stream);                                                                                  \
        CV_NEXT(wchar_t* (*)(wchar_t*, int, FILE*), #name)                                                   \
        return real ? real(buffer, count, stream) : nullptr;                                                 \
    }
CV_WIDE_GETS(fgetws)
CV_WIDE_GETS(fgetws_unlocked)
#undef CV_WIDE_GETS

#define CV_WIDE_GETS_CHK(name)                                                                               \
    wchar_t* name(wchar_t* buffer, size_t size, int count, FILE* stream) {                                   \
        BeforeWide(stream);                                                                                  \
        CV_NEXT(wchar_t* (*)(wchar_t*, size_t, int, FILE*), #name)                                           \
        return real ? real(buffer, size, count, stream) : nullptr;                                           \
    }
CV_WIDE_GETS_CHK(__fgetws_chk)
CV_WIDE_GETS_CHK(__fgetws_unlocked_chk)
#undef CV_WIDE_GETS_CHK

#define CV_WIDE_PUTS(name)                                                                                   \
    int name(const wchar_t* text, FILE* stream) {                                                            \
        BeforeWide(stream);                                                                                  \
        CV_NEXT(int (*)(const wchar_t*, FILE*), #name)                                                       \
        return real ? real(text, stream) : EOF;                                                              \
    }
CV_WIDE_PUTS(fputws)
CV_WIDE_PUTS(fputws_unlocked)
#undef CV_WIDE_PUTS

// The formatted functions read their format by the platform's rule (see
// WideFormat.cpp).
#define CV_WIDE_VPRINTF(name, scan, failed)                                                                  \
    int name(FILE* stream, const wchar_t* format, va_list args) {                                            \
        BeforeWide(stream);                                                                                  \
        CV_NEXT(int (*)(FILE*, const wchar_t*, va_list), #name)                                              \
        const Format f(format, scan);                                                                        \
        return real && f.get() ? real(stream, f.get(), args) : failed;                                       \
    }
CV_WIDE_VPRINTF(vfwscanf, true, EOF)
CV_WIDE_VPRINTF(__isoc99_vfwscanf, true, EOF)
#undef CV_WIDE_VPRINTF

// Narrow text arguments: the text is formatted first, then written.
int NarrowTextToStream(FILE* stream, const wchar_t* format, va_list args) {
    // The formatter returns -1 both for a short buffer and for a format it cannot handle, so the
    // buffer grows until one try succeeds or the limit is passed. The sizes run 1024, 4096, 16384
    // and so on up to 16777216 characters, eight in all. Nothing reaches the stream unless the
    // whole text was formatted.
    for (size_t size = 1024; size <= (size_t{1} << 24); size *= 4) {
        // Callers expect a C function that reports failure by its result, so a failed allocation
        // gives null here and -1 to them, not an exception.
        wchar_t* text = new (std::nothrow) wchar_t[size];
        if (!text) {
            return -1;
        }
        va_list copy;
        // Each try reads the arguments from the start, and a list that has been read cannot be
        // used again, so each gets its own copy.
        va_copy(copy, args);
        const int n = win::detail::FormatNarrowTextInto(text, size, format, copy);
        va_end(copy);
        if (n >= 0) {
            // This is the fputws defined above, which prepares the stream first. That is why the
            // callers may come here without calling BeforeWide.
            const int rc = fputws(text, stream);
            delete[] text;
            // The result of fputws only tells success from failure; the printf functions return
            // the number of characters, which is n.
            return rc < 0 ? -1 : n;
        }
        delete[] text;
    }
    return -1;
}

// Chooses the path for the whole format: one narrow conversion sends all of it through
// NarrowTextToStream. Otherwise the format is rewritten and the C library does the formatting,
// with the arguments untouched.
int vfwprintf(FILE* stream, const wchar_t* format, va_list args) {
    if (format && win::detail::HasNarrowText(format)) {
        return NarrowTextToStream(stream, format, args);
    }
    BeforeWide(stream);
    CV_NEXT(int (*)(FILE*, const wchar_t*, va_list), "vfwprintf")
    const Format f(format, false);
    // A null rewritten format ends the call with -1 and is not passed on.
    return real && f.get() ? real(stream, f.get(), args) : -1;
}

// Goes through vfwprintf above, since variable arguments can be handed on only as a va_list. Both
// forms therefore choose between the same two paths.
int fwprintf(FILE* stream, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = vfwprintf(stream, format, args);
    va_end(args);
    return n;
}

// Calls the vfwscanf wrapper, which prepares the stream and has the format rewritten with scan set
// to true, as scan and print formats are treated apart. The result is the number of items stored,
// or EOF.
int fwscanf(FILE* stream, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = vfwscanf(stream, format, args);
    va_end(args);
    return n;
}

// The C library's headers can redirect fwscanf to this name under C99 rules. It calls the list
// form with the same prefix, so the real function with those rules does the reading.
int __isoc99_fwscanf(FILE* stream, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = __isoc99_vfwscanf(stream, format, args);
    va_end(args);
    return n;
}

// Programs built with the C library's fortify option call this name in place of vfwprintf, so it
// needs the same choice of path. The flag is handed unchanged to the real function.
int __vfwprintf_chk(FILE* stream, int flag, const wchar_t* format, va_list args) {
    if (format && win::detail::HasNarrowText(format)) {
        return NarrowTextToStream(stream, format, args);
    }
    BeforeWide(stream);
    CV_NEXT(int (*)(FILE*, int, const wchar_t*, va_list), "__vfwprintf_chk")
    const Format f(format, false);
    return real && f.get() ? real(stream, flag, f.get(), args) : -1;
}

int __fwprintf_chk(FILE* stream, int flag, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    // Uses the checked list form, so that the flag is kept on the way to the C library.
    const int n = __vfwprintf_chk(stream, flag, format, args);
    va_end(args);
    return n;
}

} // extern "C"
