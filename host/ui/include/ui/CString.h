// The framework's text class: a wide string with the members dialog code
// uses. LoadString takes the text from the string table of the current
// resource module (ui/Resources.h).
#pragma once

#include <string>
#include <string_view>

#include "win/WinTypes.h"

using TCHAR = wchar_t;
using LPTSTR = wchar_t*;
using LPCTSTR = const wchar_t*;
#ifndef _T
// Pasting L in front turns _T("a") into L"a". The argument has to be a bare literal, because ##
// does not expand a macro passed as x.
#define _T(x) L##x
#endif

// Keeps the text in one std::wstring. The inline members read a null pointer as empty text and
// check character indexes, so callers need no checks of their own there.
class CString {
public:
    CString() = default;
    CString(const wchar_t* s) : m_s(s ? s : L"") {}
    // Copies exactly n characters without stopping at a terminator, so s must have n readable
    // ones: (L"abc", 2) gives "ab". A negative n counts as 0.
    CString(const wchar_t* s, int n)
        : m_s(s ? std::wstring(s, static_cast<std::size_t>(n < 0 ? 0 : n)) : L"") {}
    CString(std::wstring s) : m_s(std::move(s)) {}
    CString(std::wstring_view s) : m_s(s) {}
    // Repeats c n times; a negative n gives empty text instead of a huge unsigned count.
    CString(wchar_t c, int n = 1) : m_s(static_cast<std::size_t>(n < 0 ? 0 : n), c) {}

    // The pointer belongs to m_s and holds only until the text changes or the object dies. A
    // variadic call does not apply this conversion, so pass GetString() there.
    operator const wchar_t*() const { return m_s.c_str(); }
    const wchar_t* GetString() const { return m_s.c_str(); }
    const std::wstring& str() const { return m_s; }
    // Hands out the storage itself, so edits through it change this object and can end pointers
    // obtained earlier.
    std::wstring& str() { return m_s; }

    int GetLength() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    wchar_t GetAt(int i) const {
        // Any index outside the text reads as the terminator, including i == GetLength(), so a
        // scan may run until L'\0'.
        return i >= 0 && i < GetLength() ? m_s[static_cast<std::size_t>(i)] : L'\0';
    }
    void SetAt(int i, wchar_t c) {
        // Overwrites existing characters only; an index at or past the end is ignored and the text
        // never grows.
        if (i >= 0 && i < GetLength()) m_s[static_cast<std::size_t>(i)] = c;
    }
    wchar_t operator[](int i) const { return GetAt(i); }

    CString& operator=(const wchar_t* s) {
        m_s = s ? s : L"";
        return *this;
    }
    CString& operator+=(const CString& o) {
        m_s += o.m_s;
        return *this;
    }
    CString& operator+=(const wchar_t* o) {
        // Appending null leaves the text as it is.
        if (o) m_s += o;
        return *this;
    }
    CString& operator+=(wchar_t c) {
        m_s += c;
        return *this;
    }
    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_s + b.m_s); }
    friend CString operator+(const CString& a, const wchar_t* b) { return CString(a.m_s + (b ? b : L"")); }
    friend CString operator+(const wchar_t* a, const CString& b) { return CString((a ? a : L"") + b.m_s); }
    friend CString operator+(const CString& a, wchar_t c) { return CString(a.m_s + c); }
    friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
    // A null b equals empty text, and the matching != negates this, so the two always agree.
    friend bool operator==(const CString& a, const wchar_t* b) { return a.m_s == (b ? b : L""); }
    friend bool operator!=(const CString& a, const CString& b) { return a.m_s != b.m_s; }
    friend bool operator!=(const CString& a, const wchar_t* b) { return !(a == b); }
    // Orders by character value, so case counts: "Z" sorts before "a".
    friend bool operator<(const CString& a, const CString& b) { return a.m_s < b.m_s; }

    int Compare(const wchar_t* o) const;
    int CompareNoCase(const wchar_t* o) const;
    int Find(wchar_t c, int start = 0) const;
    int Find(const wchar_t* sub, int start = 0) const;
    int ReverseFind(wchar_t c) const;
    CString Left(int n) const;
    CString Right(int n) const;
    CString Mid(int first) const;
    CString Mid(int first, int n) const;
    CString& MakeUpper();
    CString& MakeLower();
    CString& Trim();
    CString& TrimLeft();
    CString& TrimRight();
    CString& TrimLeft(const wchar_t* chars);
    CString& TrimRight(const wchar_t* chars);
    int Replace(const wchar_t* from, const wchar_t* to);
    int Replace(wchar_t from, wchar_t to);
    int Remove(wchar_t c);
    int Insert(int index, const wchar_t* s);
    int Delete(int index, int count = 1);
    // printf-style formatting (%d %s %ls %f %g %x %c ...; %s takes a wide text).
    void Format(const wchar_t* fmt, ...);
    void AppendFormat(const wchar_t* fmt, ...);
    // Text of a string resource of the current resource module; FALSE when missing.
    BOOL LoadString(UINT id);
    // Room for at least minLength characters; ReleaseBuffer takes the length
    // from the terminator (or the given length).
    wchar_t* GetBuffer(int minLength = 0);
    wchar_t* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

private:
    std::wstring m_s;
};
