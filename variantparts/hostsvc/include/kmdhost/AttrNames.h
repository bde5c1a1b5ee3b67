// The site's renaming of attribute tags: pairs of a library tag and the tag
// to use instead, kept in KELMONDA.ATR in the variant system's base folder
// and edited in the dialog normattr.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

inline constexpr int kAttrNamePairs = 121;

void AttrNamesSetDir(const wchar_t* folder);
// The file's path as set (the bare file name until a folder is set).
const wchar_t* AttrNamesPath();
void AttrNamesClear();
int AttrNamesLoad();
int AttrNamesRead();
int AttrNamesWrite();
int AttrNamesSetPair(int position, const wchar_t* from, const wchar_t* to);
// Copies at most `length` characters (terminator included) of each side.
int AttrNamesGetPair(int position, wchar_t* from, wchar_t* to, std::size_t length);
int AttrNamesCount();
const wchar_t* AttrNamesMap(const wchar_t* name);
int AttrNameEqual(const wchar_t* name, const wchar_t* from);
int AttrNamesDialog();

// The pairs of a file's bytes (text mode, code page 1252): two lines a pair,
// each of at most 499 characters, at most kAttrNamePairs pairs.
std::vector<std::pair<std::wstring, std::wstring>> AttrNamesParse(std::span<const std::uint8_t> bytes);

void AttrNamesResetForTests();
