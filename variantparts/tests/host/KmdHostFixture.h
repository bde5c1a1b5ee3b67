// A drawing open in the editor with the product installed on a fresh root,
// and the services' module state at its start.
#pragma once

#include <string>

#include "EdFixture.h"

class KmdHostTest : public EdTest {
protected:
    void SetUp() override;
    // The installation folder written as the product's `Location`.
    static constexpr const wchar_t* kLocation = L"C:\\Corvane\\";
    // Removes one product value (or the whole key for null).
    void RemoveProductValue(const wchar_t* name);
    // Loads a companion double from the program folder.
    bool LoadCompanion(const wchar_t* name);
    // Sets the reply of a companion double to a request (a LISP value text).
    void SetReply(const wchar_t* module, int code, resbuf* value);
    int Calls(const wchar_t* module);
};
