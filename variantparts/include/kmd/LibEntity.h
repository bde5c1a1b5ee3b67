// One node of a library table: an optional text and an optional list of child
// entities (options of a choice, parameters of a code line, matrix entries).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kmd {

struct LibEntity {
    std::optional<std::wstring> text;
    std::vector<LibEntity> children; // the sub-list; empty when the entity has none

    bool hasList() const { return !children.empty(); }
};

using LibEntityList = std::vector<LibEntity>;

} // namespace kmd
