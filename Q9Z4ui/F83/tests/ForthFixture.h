// A machine of its own for each test, its output captured.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "f83/F83.h"
#include "Machine.h"

class ForthTest : public ::testing::Test {
protected:
    ForthTest();

    // Evaluates one line after clearing the captured output.
    int Eval(const char* line);
    std::vector<F83::Cell> Stack();
    static F83::Cell Real(double x);

    f83::Machine machine;
    F83 forth{machine};
    std::string out;
    std::vector<std::string> commands;
};

struct Case {
    const char* line;
    std::vector<F83::Cell> stack; // expected when status is 0
    int status = 0;
};
