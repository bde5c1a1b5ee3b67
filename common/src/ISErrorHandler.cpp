#include "common/ISErrorHandler.h"

#include <cstdarg>
#include <cwchar>
#include <vector>

#include "common/ACADErrorHandler.h"

namespace {

// The module-wide handler, created when the module is loaded.
ISErrorHandler* g_errorHandler = new ACADErrorHandler;

// Only traces up to this level are reported; nothing in the system changes it.
const unsigned g_traceThreshold = 0;

// Formats into the report buffer. A text that does not fit is cut to the
// buffer; vswprintf refuses such texts outright, so the text is formatted
// again into a larger scratch buffer first.
bool FormatReport(wchar_t (&buffer)[kReportBufferSize], const wchar_t* format, va_list args) {
    if (format == nullptr) return false;
    va_list copy;
    va_copy(copy, args);
    int written = std::vswprintf(buffer, kReportBufferSize, format, copy);
    va_end(copy);
    if (written >= 0) return true;
    for (std::size_t size = 4 * kReportBufferSize; size <= (std::size_t{1} << 20); size *= 4) {
        std::vector<wchar_t> scratch(size);
        va_copy(copy, args);
        written = std::vswprintf(scratch.data(), size, format, copy);
        va_end(copy);
        if (written >= 0) {
            std::wmemcpy(buffer, scratch.data(), kReportBufferSize - 1);
            buffer[kReportBufferSize - 1] = L'\0';
            return true;
        }
    }
    // Not formattable at all (an encoding error in an argument).
    return false;
}

// Formats the text and hands it to the handler's channel, if there is a handler.
void Report(void (ISErrorHandler::*channel)(const wchar_t*), const wchar_t* format, va_list args) {
    if (g_errorHandler == nullptr) return;
    wchar_t buffer[kReportBufferSize];
    if (FormatReport(buffer, format, args)) (g_errorHandler->*channel)(buffer);
}

} // namespace

ISErrorHandler* GetErrorHandler() {
    return g_errorHandler;
}

void SetErrorHandler(ISErrorHandler* handler) {
    if (handler == g_errorHandler) return;
    delete g_errorHandler;
    g_errorHandler = handler;
}

void ReportError(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    Report(&ISErrorHandler::Error, format, args);
    va_end(args);
}

void ReportWarning(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    Report(&ISErrorHandler::Warning, format, args);
    va_end(args);
}

void ReportMessage(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    Report(&ISErrorHandler::Message, format, args);
    va_end(args);
}

void ReportTrace(unsigned level, const wchar_t* format, ...) {
    if (level > g_traceThreshold) return;
    va_list args;
    va_start(args, format);
    Report(&ISErrorHandler::Trace, format, args);
    va_end(args);
}
