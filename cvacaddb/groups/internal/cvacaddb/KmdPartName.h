// The group name of a placed variant part: the name template of the
// configuration with the part's attribute texts put in for their tags.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Each "<TAG>" of an attribute with a text is replaced by the text; then every
// span from a "<" to the next ">" that is left is cut out.
std::wstring BuildKmdPartName(std::wstring tmpl,
                              const std::vector<std::pair<std::wstring, std::wstring>>& attributes);
