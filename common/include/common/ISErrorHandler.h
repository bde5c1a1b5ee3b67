// ISErrorHandler: the one exchangeable receiver of the base library's
// errors, warnings, messages and traces, and the printf-style report
// functions that format a text and hand it to the current handler.
#pragma once

class ISErrorHandler {
public:
    virtual ~ISErrorHandler() = default;
    virtual void Error(const wchar_t* /*text*/) {}
    virtual void Warning(const wchar_t* /*text*/) {}
    virtual void Message(const wchar_t* /*text*/) {}
    virtual void Trace(const wchar_t* /*text*/) {}
};

// The module's global handler; null when there is none.
ISErrorHandler* GetErrorHandler();
// Destroys the current global handler and makes the given one global
// (null is allowed: the reports then go nowhere).
void SetErrorHandler(ISErrorHandler* handler);

// Texts are formatted with the C library's vswprintf into 1024 wide
// characters (a longer text is cut). Wide string arguments are "%s".
// Outside text must only ever be an argument, never the format itself.
// Without a global handler the functions do nothing.
void ReportError(const wchar_t* format, ...);
void ReportWarning(const wchar_t* format, ...);
void ReportMessage(const wchar_t* format, ...);
// Reported only when the level is not above the module's trace threshold (0).
void ReportTrace(unsigned level, const wchar_t* format, ...);

// Size of the report buffer in wide characters, terminator included.
inline constexpr int kReportBufferSize = 1024;
