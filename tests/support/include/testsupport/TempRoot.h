// A fresh stand-in machine for a test: a new empty folder under the Linux
// temporary folder, made the root with win::ResetForTests (the in-memory
// registry dropped, the environment defaults inside the root, the current
// directory on drive C).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace cvtest {

// The Linux temporary folder as it was when the process started, outside of
// every root (roots are made and removed below it).
const std::filesystem::path& LinuxTempFolder();

// Lays into the current root what `prepare` lays into a fresh one. The first
// call of a `key` in the process runs `prepare` in a root of its own, which
// is kept until the process ends; every call copies that root's files into
// the current root (links kept as links) and reads the registry anew. A
// fixture whose every test starts from, say, the default installation pays
// for it once. False when `prepare` fails (nothing is kept or copied then).
bool CopyPreparedRoot(std::string_view key, const std::function<bool()>& prepare);

// Makes the root when constructed; when destroyed it writes out the wide text
// streams, drops the in-memory registry, leaves the folder and removes it.
// The tag goes into the folder's name ("corvane-<tag>-XXXXXX").
class TempRoot {
public:
    explicit TempRoot(std::string_view tag = "test");
    ~TempRoot();
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// The base of every fixture whose tests need a stand-in machine: m_root is a
// fresh root for each test (named after the test suite).
class RootTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The folder of a drive letter of the root ("C:\" is drives/c).
    std::filesystem::path Drive(char letter = 'c') const;

    std::filesystem::path m_root;

private:
    std::unique_ptr<TempRoot> m_temp;
};

} // namespace cvtest
