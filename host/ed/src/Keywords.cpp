/*
 * Matches typed words against a keyword list in which capitals mark the shortest accepted form.
 * The constructor splits the list at the first word with an underscore into local and global
 * names, paired by position. index gives the position of a match and match the word itself, and
 * input with a leading underscore is looked up among the global names when there are some.
 */
#include "ed/Keywords.h"

#include <cwctype>

#include "ed/EdText.h"

namespace ed {

namespace {

std::vector<std::wstring> words(const std::wstring& s) {
    std::vector<std::wstring> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == L' ' || s[i] == L','))
            ++i;
        size_t j = i;
        while (j < s.size() && s[j] != L' ' && s[j] != L',')
            ++j;
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// "LType" accepts "lt", "lty" up to "ltype" in any case, but not "l", which is shorter than its
// leading capitals.
bool matches(const std::wstring& kw, const std::wstring& in) {
    std::wstring K = upper(kw), u = upper(in);
    if (u.empty()) return false;
    if (u == K) return true;
    // The leading capitals (and digits) are the shortest accepted form.
    size_t abbr = 0;
    bool hasLower = false;
    for (wchar_t c : kw)
        if (std::iswlower(c)) hasLower = true;
    if (!hasLower) return false; // all capitals: only in full
    while (abbr < kw.size() && !std::iswlower(kw[abbr]))
        ++abbr;
    if (abbr == 0) {
        // Capitals inside the word ("eXit"): the capitals alone also select it.
        std::wstring caps;
        for (wchar_t c : kw)
            if (std::iswupper(c)) caps += c;
        return !caps.empty() && u == caps;
    }
    return u.size() >= abbr && u.size() <= K.size() && K.compare(0, u.size(), u) == 0;
}

} // namespace

Keywords::Keywords(const std::wstring& list) : m_text(list) {
    std::vector<std::wstring> all = words(list);
    size_t split = all.size();
    for (size_t i = 0; i < all.size(); ++i)
        if (!all[i].empty() && all[i][0] == L'_') {
            split = i;
            break;
        }
    // "Ja Nein _Yes No" gives the local words Ja and Nein and the global words Yes and No.
    m_local.assign(all.begin(), all.begin() + static_cast<long>(split));
    if (split < all.size()) {
        m_global.assign(all.begin() + static_cast<long>(split), all.end());
        m_global[0].erase(0, 1);
        if (m_global.size() != m_local.size()) {
            // Not a pair of lists: treat every word as a local keyword.
            for (auto& g : m_global)
                m_local.push_back(g);
            m_global.clear();
        }
    }
}

// Counts from 1, so 0 is free to mean no match; the first keyword that fits wins.
int Keywords::index(const std::wstring& input) const {
    bool global = !input.empty() && input[0] == L'_';
    std::wstring bare = global ? input.substr(1) : input;
    const auto& list = global && !m_global.empty() ? m_global : m_local;
    for (size_t i = 0; i < list.size(); ++i)
        if (matches(list[i], bare)) return static_cast<int>(i) + 1;
    return 0;
}

// Answers with the global word when there is one, whichever form was typed: with "Ja Nein _Yes No"
// both "j" and "_y" give "Yes".
std::wstring Keywords::match(const std::wstring& input) const {
    if (!input.empty() && input[0] == L'_') {
        std::wstring bare = input.substr(1);
        const auto& list = m_global.empty() ? m_local : m_global;
        for (const auto& k : list)
            if (matches(k, bare)) return k;
        return {};
    }
    for (size_t i = 0; i < m_local.size(); ++i)
        if (matches(m_local[i], input)) return m_global.empty() ? m_local[i] : m_global[i];
    return {};
}

} // namespace ed
