#include "install/CorvaneInstall.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The record numbers of a catalogue in file order: a number outside the
// quotes starts a record; a quote preceded by a backslash stays in the text.
std::vector<long> RecordNumbers(const std::string& bytes) {
    std::vector<long> numbers;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const char c = bytes[i];
        if (c == '"') {
            for (++i; i < bytes.size() && !(bytes[i] == '"' && bytes[i - 1] != '\\'); ++i) {
            }
            ++i;
        } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+') {
            std::size_t end = i + 1;
            while (end < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[end])))
                ++end;
            if (end > i + 1 || std::isdigit(static_cast<unsigned char>(c)))
                numbers.push_back(std::stol(bytes.substr(i, end - i)));
            i = end;
        } else {
            ++i;
        }
    }
    return numbers;
}

// Every installed catalogue gives each number one text: a second record of a
// number is never read, so its text would be lost without a word.
TEST(InstalledCatalogues, NoNumberAppearsTwice) {
    const fs::path lib = cvinstall::InstallationSource() / "lib";
    ASSERT_TRUE(fs::is_directory(lib));
    int catalogues = 0;
    for (const auto& entry : fs::recursive_directory_iterator(lib)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".txt") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::map<long, int> seen;
        for (long number : RecordNumbers(bytes))
            ++seen[number];
        if (seen.empty()) continue; // a list of another kind (cvposnr.txt)
        ++catalogues;
        for (const auto& [number, count] : seen)
            EXPECT_EQ(count, 1) << entry.path().filename() << ": number " << number;
    }
    EXPECT_GT(catalogues, 0);
}

} // namespace
