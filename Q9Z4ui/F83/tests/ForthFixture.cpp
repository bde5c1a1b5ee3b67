/*
 * Gathers a test machine's output and commands, answering each command with 7. Eval clears only
 * the output first, so commands pile up over a test.
 */
#include "ForthFixture.h"

#include <bit>

ForthTest::ForthTest() {
    forth.SetOutput([this](std::string_view text) { out.append(text); });
    forth.SetCommandProcessor([this](const char* command) {
        commands.emplace_back(command);
        return 7;
    });
}

int ForthTest::Eval(const char* line) {
    out.clear();
    return forth.Evaluate(line);
}

std::vector<F83::Cell> ForthTest::Stack() {
    return {forth.GetStackBottom(), forth.GetStackPointer()};
}

// Keeps the bits of the double; the value is not converted.
F83::Cell ForthTest::Real(double x) {
    return std::bit_cast<F83::Cell>(x);
}
