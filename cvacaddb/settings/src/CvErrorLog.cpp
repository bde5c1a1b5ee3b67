/*
 * Appends formatted messages to a text file through one process-wide logger that exists only while
 * the level is nonzero. LogCvError filters by level, formats the text and hands it to the logger,
 * which opens and closes the file for each message unless OpenCvErrorLogFile has put it on hold.
 * The open, close and clear calls do nothing while logging is off, so InitCvErrorLog with a
 * nonzero level has to come first.
 */
#include "cvacaddb/CvErrorLog.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "win/Environment.h"
#include "win/WinFile.h"

namespace {

class CvErrorLog {
public:
    CvErrorLog() {
        const wchar_t* drive = _wgetenv(L"HOMEDRIVE");
        const wchar_t* path = _wgetenv(L"HOMEPATH");
        m_fileName = drive ? drive : L"c:";
        m_fileName += path ? path : L"\\temp";
        m_fileName += L"\\cvlog.txt";
    }
    ~CvErrorLog() { Close(); }
    CvErrorLog(const CvErrorLog&) = delete;
    CvErrorLog& operator=(const CvErrorLog&) = delete;

    int level = 1;

    void Write(const std::wstring& text) {
        // A held file is not flushed here, so text can sit in the stream's buffer until Close.
        if (m_file) {
            std::fputws(text.c_str(), m_file);
            return;
        }
        FILE* file = _wfopen(m_fileName.c_str(), L"a");
        if (!file) return;
        std::fputws(text.c_str(), file);
        std::fclose(file);
    }
    void Hold() {
        if (!m_file) m_file = _wfopen(m_fileName.c_str(), L"a");
    }
    void Close() {
        if (m_file) std::fclose(m_file);
        m_file = nullptr;
    }
    // A held file is closed first and not reopened: later writes open the file per message until
    // the next Hold.
    void Clear() {
        Close();
        if (FILE* file = _wfopen(m_fileName.c_str(), L"w")) std::fclose(file);
    }

private:
    std::wstring m_fileName;
    FILE* m_file = nullptr;
};

// The process's logger; null while logging is off.
std::unique_ptr<CvErrorLog>& TheLog() {
    static std::unique_ptr<CvErrorLog> log;
    return log;
}

std::wstring FormatText(const wchar_t* format, va_list args) {
    std::vector<wchar_t> buffer(512);
    while (true) {
        // Each vswprintf call uses up its va_list, so every retry needs a fresh copy.
        va_list copy;
        va_copy(copy, args);
        const int n = std::vswprintf(buffer.data(), buffer.size(), format, copy);
        va_end(copy);
        if (n >= 0) return std::wstring(buffer.data(), static_cast<std::size_t>(n));
        // vswprintf does not tell a short buffer from a bad format.
        if (buffer.size() >= (1u << 22)) return std::wstring();
        // Sizes go 512, 2048, 8192 and on to 8388608, the first past the limit; if that fails too,
        // the text is empty.
        buffer.resize(buffer.size() * 4);
    }
}

} // namespace

void InitCvErrorLog(int level) {
    std::unique_ptr<CvErrorLog>& log = TheLog();
    if (level == 0) {
        log.reset();
        return;
    }
    // An existing logger is kept, so a change of level leaves a held file open.
    if (!log) log = std::make_unique<CvErrorLog>();
    log->level = level;
}

int GetCvErrorLogLevel() {
    const std::unique_ptr<CvErrorLog>& log = TheLog();
    return log ? log->level : 0;
}

void LogCvError(int level, const wchar_t* format, ...) {
    const std::unique_ptr<CvErrorLog>& log = TheLog();
    if (!log || !format || level > log->level) return;
    va_list args;
    va_start(args, format);
    const std::wstring text = FormatText(format, args);
    va_end(args);
    log->Write(text);
}

void OpenCvErrorLogFile() {
    if (TheLog()) TheLog()->Hold();
}

void CloseCvErrorLogFile() {
    if (TheLog()) TheLog()->Close();
}

void ClearCvErrorLogFile() {
    if (TheLog()) TheLog()->Clear();
}
