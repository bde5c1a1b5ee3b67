// Keyword lists of acedInitGet: "Start End Clear Level", with optional
// global names after an underscore ("Ja Nein _Yes No").
#pragma once

#include <string>
#include <vector>

namespace ed {

class Keywords {
public:
    Keywords() = default;
    explicit Keywords(const std::wstring& list);
    bool empty() const { return m_local.empty(); }
    // The keyword the input selects (its global name when the list has
    // global names), or "" when none matches. A keyword matches typed in
    // full or by its capital letters (or any longer prefix of it), without
    // regard to case; "_" before the input matches the global names.
    std::wstring match(const std::wstring& input) const;
    // 1-based position of the matching keyword in the list, 0 when none.
    int index(const std::wstring& input) const;
    const std::vector<std::wstring>& local() const { return m_local; }
    std::wstring text() const { return m_text; }

private:
    std::vector<std::wstring> m_local, m_global;
    std::wstring m_text;
};

} // namespace ed
