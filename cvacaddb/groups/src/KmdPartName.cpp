#include "cvacaddb/KmdPartName.h"

namespace {
// Texts come from the drawing: each attribute's text may hold the next
// attribute's placeholder several times, so the name could grow
// exponentially. A group name holds far fewer characters; expansion stops
// at this length and what is left of the template is cleaned as usual.
constexpr std::size_t kMaxExpandedName = 64 * 1024;
} // namespace

std::wstring BuildKmdPartName(std::wstring tmpl,
                              const std::vector<std::pair<std::wstring, std::wstring>>& attributes) {
    bool full = false;
    for (const auto& [tag, text] : attributes) {
        if (full) break;
        if (text.empty()) continue;
        const std::wstring placeholder = L"<" + tag + L">";
        // Texts may hold the placeholder again: the search goes on after each
        // inserted text.
        for (size_t at = tmpl.find(placeholder); at != std::wstring::npos; at = tmpl.find(placeholder, at)) {
            if (tmpl.size() - placeholder.size() + text.size() > kMaxExpandedName) {
                full = true;
                break;
            }
            tmpl.replace(at, placeholder.size(), text);
            at += text.size();
        }
    }
    // Tags without a text leave no trace: every span from a "<" to the next
    // ">" is cut out, in one pass.
    std::wstring name;
    name.reserve(tmpl.size());
    for (size_t pos = 0; pos < tmpl.size();) {
        const size_t open = tmpl.find(L'<', pos);
        const size_t close = open == std::wstring::npos ? std::wstring::npos : tmpl.find(L'>', open);
        if (close == std::wstring::npos) {
            name.append(tmpl, pos, std::wstring::npos);
            break;
        }
        name.append(tmpl, pos, open - pos);
        pos = close + 1;
    }
    return name;
}
