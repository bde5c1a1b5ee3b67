// The index file (".JMP") that caches a library's variant index: the library
// path, its size, then per variant its name and the offset of its header.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kmd/LibraryReader.h"

namespace kmd {

// The library path with its last three characters replaced by "JMP"; empty
// for paths shorter than 6 or longer than 549 characters.
std::wstring IndexFileName(std::wstring_view libraryPath);

// The file's bytes (umlauts written as "/AE" ... "/SS", CR LF line ends).
std::string FormatIndexFile(std::wstring_view libraryPath, std::int64_t librarySize,
                            const std::vector<VariantIndexEntry>& variants);

struct IndexFileContent {
    std::wstring libraryPath;
    std::int64_t librarySize = -1;
    std::vector<VariantIndexEntry> variants;
    // Whether the file is whole as FormatIndexFile writes it: a size, then
    // pairs of name and offset lines to the end, the last line ended.
    bool complete = false;
};

// The most bytes an index of a library of `librarySize` bytes can take: each
// variant's lines are shorter than twice the variant's own records.
std::int64_t MaxIndexFileBytes(std::int64_t librarySize);

// False when line 1 cannot be read. Variants are read in pairs of lines
// until a number line cannot be read.
bool ParseIndexFile(std::span<const std::uint8_t> bytes, IndexFileContent& out);

} // namespace kmd
