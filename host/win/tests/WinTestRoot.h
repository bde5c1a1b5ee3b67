// A fresh stand-in machine (temporary root folder) for each test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testsupport/TempRoot.h"
#include "win/WinFile.h"
#include "win/WinPath.h"

class WinTestRoot : public cvtest::RootTest {
protected:
    static std::string Read(const std::filesystem::path& p) {
        std::string bytes;
        EXPECT_FALSE(win::ReadFileBytes(p, bytes)) << p;
        return bytes;
    }
};
