// Code page 1252 bytes of the joint files and their wide texts.
#pragma once

#include <string>
#include <string_view>

std::wstring JointWideOfBytes(std::string_view bytes);
std::string JointBytesOfWide(std::wstring_view text);
