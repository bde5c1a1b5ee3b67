// A fresh machine with the default installation, an empty Forth dictionary,
// no panel state, and every report recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/CorvaneInstall.h"
#include "f83/F83.h"
#include "ed/AcApDocManager.h"
#include "ed/EdSession.h"
#include "common/ISErrorHandler.h"
#include "testsupport/TempRoot.h"

namespace paneltest {

class Recorder : public ISErrorHandler {
public:
    explicit Recorder(std::vector<std::wstring>* out) : m_out(out) {}
    void Error(const wchar_t* t) override { m_out->push_back(L"E:" + std::wstring(t)); }
    void Warning(const wchar_t* t) override { m_out->push_back(L"W:" + std::wstring(t)); }
    void Message(const wchar_t* t) override { m_out->push_back(L"M:" + std::wstring(t)); }

private:
    std::vector<std::wstring>* m_out;
};

class PanelTest : public cvtest::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        // The default installation, made once in the process and copied.
        ASSERT_TRUE(cvtest::CopyPreparedRoot("installation", [] {
            return cvinstall::EnsureDefaultInstallation().outcome != cvinstall::InstallOutcome::Failed;
        }));
        SetErrorHandler(new Recorder(&m_reports));
        acDocManager->closeAll();
        ed::session().clearTranscript();
    }
    void TearDown() override {
        acDocManager->closeAll();
        SetErrorHandler(nullptr);
        RootTest::TearDown();
    }
    // Evaluates Forth source (one line at a time).
    void Forth(const std::string& source) {
        std::size_t start = 0;
        while (start <= source.size()) {
            std::size_t end = source.find('\n', start);
            if (end == std::string::npos) end = source.size();
            const std::string line = source.substr(start, end - start);
            ASSERT_EQ(m_forth.Evaluate(line.c_str()), 0) << line;
            start = end + 1;
        }
    }
    // Writes a file on the machine (Windows path) with the given bytes.
    void WriteFile(const std::wstring& path, const std::string& bytes);

    F83 m_forth;
    std::vector<std::wstring> m_reports;
};

} // namespace paneltest
