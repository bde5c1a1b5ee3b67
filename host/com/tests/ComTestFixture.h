// A stand-in machine with COM initialised; at the end every object the runtime
// or a server handed out must be released, every BSTR and SAFEARRAY freed.
#pragma once

#include <gtest/gtest.h>

#include "com/ComObject.h"
#include "com/ComRuntime.h"
#include "com/ObjBase.h"
#include "testsupport/TempRoot.h"

class ComTest : public cvtest::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        m_objects = com::LiveObjects();
        m_strings = com::LiveStrings();
        m_arrays = com::LiveArrays();
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
    }
    void TearDown() override {
        CoUninitialize();
        EXPECT_EQ(com::InitCount(), 0);
        EXPECT_EQ(com::LiveObjects(), m_objects) << "objects not released";
        EXPECT_EQ(com::LiveStrings(), m_strings) << "BSTRs not freed";
        EXPECT_EQ(com::LiveArrays(), m_arrays) << "SAFEARRAYs not destroyed";
        com::ResetForTests();
        RootTest::TearDown();
    }

private:
    std::size_t m_objects = 0;
    std::size_t m_strings = 0;
    std::size_t m_arrays = 0;
};
