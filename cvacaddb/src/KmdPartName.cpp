#include "KmdPartName.h"

std::wstring BuildKmdPartName(std::wstring tmpl,
                              const std::vector<std::pair<std::wstring, std::wstring>>& attributes) {
    for (const auto& [tag, text] : attributes) {
        if (text.empty()) continue;
        const std::wstring placeholder = L"<" + tag + L">";
        // Texts come from the drawing and may hold the placeholder again: the
        // search goes on after each inserted text.
        for (size_t at = tmpl.find(placeholder); at != std::wstring::npos; at = tmpl.find(placeholder, at)) {
            tmpl.replace(at, placeholder.size(), text);
            at += text.size();
        }
    }
    // Tags without a text leave no trace.
    for (size_t open = tmpl.find(L'<'); open != std::wstring::npos; open = tmpl.find(L'<', open)) {
        const size_t close = tmpl.find(L'>', open);
        if (close == std::wstring::npos) break;
        tmpl.erase(open, close - open + 1);
    }
    return tmpl;
}
