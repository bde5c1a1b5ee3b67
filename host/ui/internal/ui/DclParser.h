// The DCL reader: dialog definitions as a tree of tiles with attributes.
//
// A file holds top-level definitions "name : base { ... }": a definition
// whose base resolves to "dialog" is a dialog, any other is a prototype that
// later tiles may use as their base. Inside braces: attributes
// "name = value;" (a quoted string, a number or a word), child tiles
// ": base { ... }", and references to prototypes or predefined clusters
// "ok_cancel;". Comments "//" and "/* */"; "@include" lines are accepted and
// skipped (the predefined tiles are built in).
//
// Built-in tile types: dialog, row, column, boxed_row, boxed_column,
// radio_row, radio_column, boxed_radio_row, boxed_radio_column,
// concatenation, paragraph, button, edit_box, list_box, popup_list, toggle,
// radio_button, text, text_part, image, image_button, slider, spacer,
// errtile; predefined clusters and tiles: ok_only, ok_cancel,
// ok_cancel_help, ok_cancel_help_info, ok_cancel_help_errtile, spacer_0,
// spacer_1, default_button, retirement_button, cancel_button, help_button,
// info_button.
//
// The reader takes a byte span (UTF-8 or code page 1252), checks every
// length against the bytes that remain, bounds the nesting (64 levels, also
// through prototypes) and the size (1 MB, 20000 tiles), and reports the
// first error with its line; it never throws.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace ui::dcl {

using Attrs = std::vector<std::pair<std::wstring, std::wstring>>;

// The value of the last attribute `name` (later ones override), or `fallback`.
std::wstring AttrValue(const Attrs& attrs, const std::wstring& name, const std::wstring& fallback = {});

struct Tile {
    std::wstring type; // a built-in type after resolution
    Attrs attrs;       // in order; later ones override
    std::vector<Tile> children;
    int line = 0;

    // The attribute's value, or `fallback`.
    std::wstring Attr(const std::wstring& name, const std::wstring& fallback = {}) const;
    bool HasAttr(const std::wstring& name) const;
    void SetAttr(const std::wstring& name, const std::wstring& value);
};

struct DclFile {
    // Dialogs and prototypes by name, resolved.
    std::map<std::wstring, Tile> dialogs;
    std::map<std::wstring, Tile> prototypes;
};

struct DclParseResult {
    bool ok = false;
    int line = 0;
    std::wstring message;
};

// No dialog file comes near this size: a larger one is refused (by the
// loader before it reads more of it).
inline constexpr std::size_t kMaxDclBytes = 1u << 20;

DclParseResult ParseDcl(std::span<const std::uint8_t> bytes, DclFile& out);

bool IsClusterType(const std::wstring& type);
bool IsRadioClusterType(const std::wstring& type);

} // namespace ui::dcl
