// ACADErrorHandler: the error handler of a module inside the host. Errors
// and warnings appear as alert boxes with the product number in their title
// line, messages and traces on the command line.
#pragma once

#include "common/ISErrorHandler.h"

class ACADErrorHandler : public ISErrorHandler {
public:
    void Error(const wchar_t* text) override;
    void Warning(const wchar_t* text) override;
    void Message(const wchar_t* text) override;
    void Trace(const wchar_t* text) override;
};
