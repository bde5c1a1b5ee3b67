// A fresh stand-in machine (temporary root folder) for each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "win/WinFile.h"
#include "win/WinPath.h"

class WinTestRoot : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (Base() / "corvane-win-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        win::ResetForTests(m_root);
    }

    void TearDown() override {
        win::SyncTextFiles();
        std::error_code ec;
        std::filesystem::current_path(Base(), ec);
        std::filesystem::remove_all(m_root, ec);
    }

    // The Linux temporary folder as it was before the first root changed TMPDIR.
    static const std::filesystem::path& Base() {
        static const std::filesystem::path base = std::filesystem::temp_directory_path();
        return base;
    }

    std::filesystem::path Drive(char letter = 'c') const {
        return win::Root() / "drives" / std::string(1, letter);
    }

    static std::string Read(const std::filesystem::path& p) {
        std::string bytes;
        EXPECT_FALSE(win::ReadFileBytes(p, bytes)) << p;
        return bytes;
    }

    std::filesystem::path m_root;
};
