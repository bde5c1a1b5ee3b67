// A fresh stand-in machine with the default installation, cvacaddb24 and the
// group editor loaded as cvhost loads them (before the first drawing), one
// drawing open, and helpers that build groups and read the palette's trees.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GedManager.h"
#include "GroupPage.h"
#include "cvacaddb/GroupManager.h"
#include "ed/AcApDocManager.h"
#include "ed/EdSession.h"
#include "ed/InputSource.h"
#include "testsupport/TempRoot.h"

class GedTest : public cvtest::RootTest {
protected:
    void SetUp() override;
    void TearDown() override;

    GedManager* Ged() const { return TheGedManager(); }
    CGroupPage* Page() const { return Ged() ? Ged()->GroupPage() : nullptr; }
    GroupManager* Gm(AcApDocument* doc = nullptr) const { return TheGroupMgr(doc ? doc : m_doc); }
    const std::wstring& Transcript() const { return ed::session().transcript(); }

    // A line in the model space of the current drawing.
    AcDbObjectId Line(double y = 0.0);
    // A named child of parent (null: the root) holding one new line (none
    // when empty); the actual group is left as it was.
    AcDbObjectId Group(const wchar_t* name, AcDbObjectId parent = AcDbObjectId(), bool empty = false);
    // The text queued for the document's command line since the last call.
    std::wstring TakeSent(AcApDocument* doc = nullptr);
    // The tree's items below parent (null: the top level) as "text" lines with
    // their depth, in display order (expanded branches only, with "+" for a
    // branch that can open and "img n").
    std::vector<std::wstring> TreeLines(HTREEITEM parent = nullptr, int depth = 0);
    HTREEITEM Item(const std::wstring& path);
    void Expand(const std::wstring& path);
    void Collapse(const std::wstring& path);

    AcApDocument* m_doc = nullptr;
    ed::QueueInput m_input;
};
