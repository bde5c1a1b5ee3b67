// The plug-in's files are code page 1252 bytes, one byte a character: their
// wide texts and back.
#pragma once

#include <string>
#include <string_view>

std::wstring WideOfCp1252(std::string_view bytes);
std::string Cp1252OfWide(std::wstring_view text);
