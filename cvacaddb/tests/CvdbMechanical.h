// A drawing with cvacaddb24 loaded, COM up for the host application's
// automation object, and the host's mechanical add-on loadable as a user
// loads it; the companion bridge is forgotten around every test.
#pragma once

#include <string>

#include "CvdbGroups.h"

class CvdbMechanical : public CvdbGroups {
protected:
    void SetUp() override;
    void TearDown() override;
    // Loads "acadm" as a user does; false with the transcript when it fails.
    bool LoadMechanical();
    // The add-on's call log holds the line.
    static bool Logged(const std::wstring& line);
    void Run() { ed::session().runCommandLoop(); }

private:
    bool m_ole = false;
};
