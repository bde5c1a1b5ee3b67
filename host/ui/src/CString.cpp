/*
 * A wide string class over one std::wstring. Searches return an index or -1, and the methods that
 * take a part of the text clamp positions and counts, so values out of range do not throw. The
 * trimming and case methods change the string in place and return it for chaining. GetBuffer and
 * GetBufferSetLength hand out the storage itself, and ReleaseBuffer must follow to set the real
 * length.
 */
#include "ui/CString.h"

#include <algorithm>
#include <cstdarg>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "ui/ResourceTable.h"
#include "win/CodePage.h"
#include "win/TextCodec.h"

namespace {

std::wstring VFormat(const wchar_t* rawFmt, va_list args) {
    if (!rawFmt) {
        return {};
    }
    // The C library's wide printf reads the format by the platform's rule
    // (host_win).
    const wchar_t* fmt = rawFmt;
    std::vector<wchar_t> buf(256);
    // A negative result does not say how much room is needed, so the buffer grows from 256 to
    // 1024, 4096 and on. A format that cannot be converted also gives a negative result, which is
    // why the attempts are limited; the text is then empty.
    for (int attempt = 0; attempt < 16; ++attempt) {
        va_list copy;
        // Each call uses up its argument list, so every attempt needs a fresh copy.
        va_copy(copy, args);
        const int n = std::vswprintf(buf.data(), buf.size(), fmt, copy);
        va_end(copy);
        if (n >= 0 && static_cast<std::size_t>(n) < buf.size()) {
            return std::wstring(buf.data(), static_cast<std::size_t>(n));
        }
        buf.resize(buf.size() * 4);
    }
    return {};
}

} // namespace

int CString::Compare(const wchar_t* o) const {
    return m_s.compare(o ? o : L"");
}

int CString::CompareNoCase(const wchar_t* o) const {
    return win::CompareNoCase(m_s, o ? o : L"");
}

int CString::Find(wchar_t c, int start) const {
    if (start < 0 || start > GetLength()) return -1;
    auto p = m_s.find(c, static_cast<std::size_t>(start));
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

// A start equal to the length is allowed; an empty `sub` is then found there, while a longer one
// gives -1.
int CString::Find(const wchar_t* sub, int start) const {
    if (!sub || start < 0 || start > GetLength()) return -1;
    auto p = m_s.find(sub, static_cast<std::size_t>(start));
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(wchar_t c) const {
    auto p = m_s.rfind(c);
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

// "abc" gives "abc" for 5 and an empty string for -1.
CString CString::Left(int n) const {
    n = std::clamp(n, 0, GetLength());
    return CString(m_s.substr(0, static_cast<std::size_t>(n)));
}

CString CString::Right(int n) const {
    n = std::clamp(n, 0, GetLength());
    return CString(m_s.substr(m_s.size() - static_cast<std::size_t>(n)));
}

CString CString::Mid(int first) const {
    first = std::clamp(first, 0, GetLength());
    return CString(m_s.substr(static_cast<std::size_t>(first)));
}

CString CString::Mid(int first, int n) const {
    first = std::clamp(first, 0, GetLength());
    // Limited to what is left after `first`: from "abcdef", Mid(4, 5) takes 2 characters and gives
    // "ef".
    n = std::clamp(n, 0, GetLength() - first);
    return CString(m_s.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(n)));
}

CString& CString::MakeUpper() {
    m_s = win::FoldUpper(m_s);
    return *this;
}

CString& CString::MakeLower() {
    for (auto& c : m_s)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return *this;
}

CString& CString::Trim() {
    return TrimLeft().TrimRight();
}

CString& CString::TrimLeft() {
    return TrimLeft(L" \t\r\n\v\f");
}

CString& CString::TrimRight() {
    return TrimRight(L" \t\r\n\v\f");
}

CString& CString::TrimLeft(const wchar_t* chars) {
    auto p = m_s.find_first_not_of(chars ? chars : L"");
    // When every character is in the set, nothing is found and the whole text goes. A null set
    // trims nothing.
    m_s.erase(0, p == std::wstring::npos ? m_s.size() : p);
    return *this;
}

CString& CString::TrimRight(const wchar_t* chars) {
    auto p = m_s.find_last_not_of(chars ? chars : L"");
    m_s.erase(p == std::wstring::npos ? 0 : p + 1);
    return *this;
}

int CString::Replace(const wchar_t* from, const wchar_t* to) {
    // An empty search text would match at every position, so it is refused.
    if (!from || !*from) return 0;
    const std::wstring f(from);
    const std::wstring t(to ? to : L"");
    int n = 0;
    // The search goes on behind the inserted text, so a replacement that contains `from` is not
    // replaced again: "a" to "aa" turns "aba" into "aabaa" and returns 2.
    for (std::size_t p = m_s.find(f); p != std::wstring::npos; p = m_s.find(f, p + t.size())) {
        m_s.replace(p, f.size(), t);
        ++n;
    }
    return n;
}

int CString::Replace(wchar_t from, wchar_t to) {
    int n = 0;
    for (auto& c : m_s) {
        if (c == from) {
            c = to;
            ++n;
        }
    }
    return n;
}

int CString::Remove(wchar_t c) {
    const auto before = m_s.size();
    m_s.erase(std::remove(m_s.begin(), m_s.end(), c), m_s.end());
    return static_cast<int>(before - m_s.size());
}

int CString::Insert(int index, const wchar_t* s) {
    index = std::clamp(index, 0, GetLength());
    m_s.insert(static_cast<std::size_t>(index), s ? s : L"");
    return GetLength();
}

int CString::Delete(int index, int count) {
    // An index outside the text changes nothing; a count past the end deletes up to the end.
    if (index >= 0 && index < GetLength() && count > 0) {
        m_s.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
    }
    return GetLength();
}

void CString::Format(const wchar_t* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // Assigned only after the new text is complete, so an argument that points into this string
    // can still be read while formatting.
    m_s = VFormat(fmt, args);
    va_end(args);
}

void CString::AppendFormat(const wchar_t* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    m_s += VFormat(fmt, args);
    va_end(args);
}

// An unknown id leaves the present text as it is.
BOOL CString::LoadString(UINT id) {
    const std::wstring* text = ui::FindString(id);
    if (!text) {
        return FALSE;
    }
    m_s = *text;
    return TRUE;
}

// Never shortens the text. Added room is filled with null characters that count towards GetLength
// until ReleaseBuffer is called. The pointer holds only until the string is next changed.
wchar_t* CString::GetBuffer(int minLength) {
    if (minLength > GetLength()) {
        m_s.resize(static_cast<std::size_t>(minLength));
    }
    return m_s.data();
}

wchar_t* CString::GetBufferSetLength(int length) {
    m_s.resize(static_cast<std::size_t>(length < 0 ? 0 : length));
    return m_s.data();
}

// A negative length cuts at the first null character: after GetBuffer(260) and writing "abc", the
// length becomes 3. A length beyond the present size is ignored.
void CString::ReleaseBuffer(int newLength) {
    if (newLength < 0) {
        m_s.resize(std::wcslen(m_s.c_str()));
    } else if (static_cast<std::size_t>(newLength) <= m_s.size()) {
        m_s.resize(static_cast<std::size_t>(newLength));
    }
}
