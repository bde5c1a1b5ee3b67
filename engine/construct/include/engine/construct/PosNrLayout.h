// The layout file of position numbers: one attribute per line as
// "TAG|Prompt". Knows nothing of drawings, so that it can be tested and
// fuzzed alone.
#pragma once

#include <string>
#include <vector>

struct PosNrLayoutLine {
    std::wstring tag;    // at most 127 characters
    std::wstring prompt; // at most 127 characters, without the line end
};

inline constexpr std::size_t kPosNrFieldChars = 127;

// The lines of the text that hold "|" and a tag before it, in their order;
// lines of any length, tag and prompt cut at 127 characters.
std::vector<PosNrLayoutLine> ParsePosNrLayout(const std::wstring& text);

// The name a user sees of a group's key: the key from its ninth character
// on when it starts with "$CV$" (the prefix and four counter letters),
// else the whole key.
std::wstring GroupDisplayName(const std::wstring& key);
