// Single-byte texts in the Windows code page (1252: files, registry names of
// the A interface, the Tarvix file's texts) and wide texts, converted by the
// platform. Every byte has a character; a character without a byte becomes '?'.
#pragma once

#include <string>
#include <string_view>

std::wstring AnsiToWide(std::string_view bytes);
std::string WideToAnsi(std::wstring_view text);
