#include "HostText.h"

#include <sys/stat.h>

#include <cstdint>

namespace f83 {

namespace {

// Code page 1252 bytes 0x80 to 0x9F; the unassigned ones map to themselves.
const char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

wchar_t ByteToWide(unsigned char b) {
  return (b >= 0x80 && b < 0xA0) ? static_cast<wchar_t>(kHigh[b - 0x80]) : static_cast<wchar_t>(b);
}

char WideToByte(wchar_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (int i = 0; i < 32; ++i)
    if (static_cast<wchar_t>(kHigh[i]) == c) return static_cast<char>(0x80 + i);
  return '?';
}

// UTF-8 for the Linux file system.
std::string Utf8(const wchar_t* text) {
  std::string out;
  for (; *text; ++text) {
    auto c = static_cast<std::uint32_t>(*text);
    if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) c = 0xFFFD;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace

std::string WideToNarrow(const wchar_t* text, std::size_t maxBytes) {
  std::string out;
  if (!text) return out;
  for (; *text && out.size() < maxBytes; ++text) out.push_back(WideToByte(*text));
  return out;
}

void NarrowToWide(std::string_view text, wchar_t* out, std::size_t cap) {
  if (cap == 0) return;
  std::size_t n = 0;
  for (; n < text.size() && n + 1 < cap; ++n) out[n] = ByteToWide(static_cast<unsigned char>(text[n]));
  out[n] = 0;
}

std::FILE* OpenForReading(const wchar_t* path) {
  if (!path || !*path) return nullptr;
  std::FILE* f = std::fopen(Utf8(path).c_str(), "rb");
  struct stat info {};
  if (f && (fstat(fileno(f), &info) != 0 || S_ISDIR(info.st_mode))) {
    std::fclose(f);
    return nullptr;
  }
  return f;
}

}  // namespace f83
