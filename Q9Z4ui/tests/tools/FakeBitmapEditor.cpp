// Stands in for the outside bitmap editor of the menu editor: replaces the
// picture file it is given (a Windows path on the stand-in machine) with a
// 24 x 24 picture of one colour, blue unless a second argument names another
// as six hexadecimal digits (RRGGBB).
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "win/WinPath.h"

namespace {

void Put(std::string& s, std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const unsigned long rgb = argc > 2 ? std::strtoul(argv[2], nullptr, 16) : 0x0000FF;
    const int size = 24;
    const std::size_t row = (size * 3 + 3) / 4 * 4;
    std::string bmp(54 + row * size, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    Put(bmp, 2, static_cast<std::uint32_t>(bmp.size()), 4);
    Put(bmp, 10, 54, 4);
    Put(bmp, 14, 40, 4);
    Put(bmp, 18, size, 4);
    Put(bmp, 22, size, 4);
    Put(bmp, 26, 1, 2);
    Put(bmp, 28, 24, 2);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const std::size_t at = 54 + row * y + x * 3;
            bmp[at] = static_cast<char>(rgb & 0xFF);
            bmp[at + 1] = static_cast<char>((rgb >> 8) & 0xFF);
            bmp[at + 2] = static_cast<char>((rgb >> 16) & 0xFF);
        }
    const std::string narrow(argv[1]);
    const std::wstring path(narrow.begin(), narrow.end());
    std::ofstream out(win::MapPath(path), std::ios::binary | std::ios::trunc);
    out.write(bmp.data(), static_cast<std::streamsize>(bmp.size()));
    return out ? 0 : 1;
}
