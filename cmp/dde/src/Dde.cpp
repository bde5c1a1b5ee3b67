/*
 * Carries out one DDE transaction per call, an execute or a request, and turns its outcome into a
 * code. Both entry points take the same path: claim g_busy, check the arguments, start an
 * instance, make the name handles, connect, repeat the transaction while the server says it is
 * busy, disconnect, then Finish. Finish gives back the shared handles and clears g_busy, so every
 * return after the claim has to pass through it. A nested call, lack of memory and a server busy
 * to the end leave no line in the log; the other failures do.
 */
#include "cmpdde/Dde.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cwchar>

#include "com/Ddeml.h"
#include "ui/MessageBox.h"
#include "win/WinFile.h"
#include "win/WinProcess.h"

namespace {

// Set while an operation runs: a nested call (from a wait inside a
// transaction) is turned away. Not a lock: everything runs on the main thread.
int g_busy = 0;
// Service and topic of the running conversation.
HSZ g_hszService = nullptr;
HSZ g_hszTopic = nullptr;

// Bounds the wait on a busy server: 5000 attempts have 4999 pauses of 10 ms between them, about 50
// s plus the time of the transactions themselves.
constexpr int kExecuteAttempts = 5000;
constexpr int kRequestAttempts = 2048;
// A busy server gets this long before it is asked again, so that the retries
// do not spin the main thread.
constexpr DWORD kRetryPauseMs = 10;
constexpr DWORD kWaitMs = 10000;

void PauseBySleep(DWORD ms) {
    Sleep(ms);
}

// Never null: SetDdeRetryPause puts PauseBySleep in place of a null, so the retry loops call it
// unchecked.
DdeRetryPause g_pause = PauseBySleep;

// One line of "log_dde.err": the time, the module and the site, then the message.
void LogLine(int site, const wchar_t* format, ...) {
    FILE* f = _wfopen(L"log_dde.err", L"a");
    if (!f) return;
    const std::time_t now = std::time(nullptr);
    const char* stamp = std::ctime(&now);
    // ctime ends its 24 characters of date and time with a newline; the precision of 24 cuts it
    // off, so the entry stays on one line. Site 218 prints as (00218).
    std::fwprintf(f, L"%24.24S :%s (%5.5d)", stamp ? stamp : "", L"dde", site);
    va_list args;
    va_start(args, format);
    std::vfwprintf(f, format, args);
    va_end(args);
    std::fputwc(L'\n', f);
    std::fclose(f);
}

const wchar_t* OrNull(const wchar_t* text) {
    return text ? text : L"(null)";
}

const wchar_t* OrEmpty(const wchar_t* text) {
    return text ? text : L"";
}

HDDEDATA CALLBACK DdeCallback(UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
    if (type == XTYP_ADVDATA) return reinterpret_cast<HDDEDATA>(static_cast<ULONG_PTR>(DDE_FACK));
    return nullptr;
}

// Frees the conversation's names and ends the instance.
void Finish(DWORD inst) {
    // 0 stands for no instance: there is nothing to free, only the shared state to reset.
    // Otherwise the handles go first, as they belong to the instance that DdeUninitialize ends.
    if (inst != 0) {
        if (g_hszService) DdeFreeStringHandle(inst, g_hszService);
        if (g_hszTopic) DdeFreeStringHandle(inst, g_hszTopic);
        DdeUninitialize(inst);
    }
    g_hszService = nullptr;
    g_hszTopic = nullptr;
    g_busy = 0;
}

} // namespace

DdeRetryPause SetDdeRetryPause(DdeRetryPause pause) {
    const DdeRetryPause old = g_pause;
    g_pause = pause ? pause : PauseBySleep;
    return old;
}

const wchar_t* DdeErrorName(UINT code) {
    static const wchar_t* const kNames[] = {
        L"ADVACKTIMEOUT",       L"BUSY",
        L"DATAACKTIMEOUT",      L"DLL_NOT_INITIALIZED",
        L"DLL_USAGE",           L"EXECACKTIMEOUT",
        L"INVALIDPARAMETER",    L"LOW_MEMORY",
        L"MEMORY_ERROR",        L"NOTPROCESSED",
        L"NO_CONV_ESTABLISHED", L"POKEACKTIMEOUT",
        L"POSTMSG_FAILED",      L"REENTRANCY",
        L"SERVER_DIED",         L"SYS_ERROR",
        L"UNADVACKTIMEOUT",     L"UNFOUND_QUEUE_ID",
    };
    // The table is indexed by the distance from the first code, so its order must be that of the
    // DMLERR_ values: BUSY, one above ADVACKTIMEOUT, is entry 1. The assertion catches a wrong
    // count, not a wrong order.
    static_assert(sizeof kNames / sizeof kNames[0] == DMLERR_UNFOUND_QUEUE_ID - DMLERR_ADVACKTIMEOUT + 1);
    if (code < DMLERR_ADVACKTIMEOUT || code > DMLERR_UNFOUND_QUEUE_ID) return L"unknown";
    return kNames[code - DMLERR_ADVACKTIMEOUT];
}

int ddeexec(const wchar_t* service, const wchar_t* topic, const wchar_t* command, int mode) {
    // Returns without Finish, which would free the outer call's handles and clear its flag.
    if (g_busy) return -1;
    g_busy = 1;
    if (!service || !topic || !command) {
        LogLine(218, L"ddeexec(%s %s)%s -> Argument NULL!", OrNull(service), OrNull(topic), OrNull(command));
        Finish(0);
        return -2;
    }
    DWORD inst = 0;
    if (DdeInitializeW(&inst, DdeCallback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) {
        LogLine(226, L"ddeexec(%s %s)%s -> DDE Initialize Error", service, topic, command);
        Finish(0);
        return -2;
    }
    g_hszService = DdeCreateStringHandleW(inst, service, CP_WINUNICODE);
    g_hszTopic = DdeCreateStringHandleW(inst, topic, CP_WINUNICODE);
    HCONV conv = DdeConnect(inst, g_hszService, g_hszTopic, nullptr);
    if (!conv) {
        LogLine(232, L"ddeexec(%s %s)%s -> DDE Connect Error", service, topic, command);
        Finish(inst);
        return -3;
    }
    // Because 1 selects the asynchronous form, a wait of one millisecond can't be asked for; 500
    // waits 500 ms.
    const DWORD timeout = mode == 0 ? kWaitMs : mode == 1 ? TIMEOUT_ASYNC : static_cast<DWORD>(mode);
    const auto bytes = static_cast<DWORD>((std::wcslen(command) + 1) * sizeof(wchar_t));
    int result = -4;
    for (int attempts = kExecuteAttempts; attempts > 0 && result == -4;) {
        HDDEDATA answer = nullptr;
        try {
            answer = DdeClientTransaction(reinterpret_cast<LPBYTE>(const_cast<wchar_t*>(command)), bytes,
                                          conv, nullptr, 0, XTYP_EXECUTE, timeout, nullptr);
        } catch (...) {
            MessageBoxW(nullptr, L"Exception in DdeClientTransaction", L"dde", MB_OK);
            // An exception counts as no answer; the error code read below then decides whether to
            // try again.
            answer = nullptr;
        }
        if (answer) {
            // Done in every waiting mode; an error the library still reports is only logged.
            result = 0;
            DdeFreeDataHandle(answer);
            if (const UINT error = DdeGetLastError(inst); error != DMLERR_NO_ERROR)
                LogLine(282, L"ddeexec(%s %s)%s -> %s", service, topic, command, DdeErrorName(error));
            break;
        }
        const UINT error = DdeGetLastError(inst);
        if (error != DMLERR_BUSY) {
            LogLine(299, L"ddeexec(%s %s)%s -> %s", service, topic, command, DdeErrorName(error));
            break;
        }
        // No pause follows the last attempt. Running out of attempts ends the loop with -4 still
        // in place.
        if (--attempts > 0) g_pause(kRetryPauseMs);
    }
    DdeDisconnect(conv);
    Finish(inst);
    return result;
}

char* dderequest(const wchar_t* service, const wchar_t* topic, const wchar_t* item, int& status) {
    // Stands until a later outcome replaces it, so running out of busy attempts also reports -1.
    status = -1;
    if (g_busy) return nullptr;
    g_busy = 1;
    if (!service || !*service || !topic || !*topic || !item || !*item) {
        LogLine(333, L"(dderequest \"%s\" \"%s\" \"%s\" )-> service|topic|item leer", OrEmpty(service),
                OrEmpty(topic), OrEmpty(item));
        Finish(0);
        return nullptr;
    }
    DWORD inst = 0;
    if (DdeInitializeW(&inst, DdeCallback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) {
        LogLine(340, L"(dderequest \"%s\" \"%s\" \"%s\" ) -> DDE Initialize Error", service, topic, item);
        status = -2;
        Finish(0);
        return nullptr;
    }
    g_hszService = DdeCreateStringHandleW(inst, service, CP_WINUNICODE);
    g_hszTopic = DdeCreateStringHandleW(inst, topic, CP_WINUNICODE);
    HCONV conv = DdeConnect(inst, g_hszService, g_hszTopic, nullptr);
    if (!conv) {
        LogLine(346, L"(dderequest \"%s\" \"%s\" \"%s\" ) -> DDE Connect Error", service, topic, item);
        status = -3;
        Finish(inst);
        return nullptr;
    }
    // Not among the handles Finish frees, so it is freed below while the instance still exists.
    HSZ hszItem = DdeCreateStringHandleW(inst, item, CP_WINUNICODE);
    char* buffer = nullptr;
    for (int attempts = kRequestAttempts; attempts > 0;) {
        HDDEDATA data =
            DdeClientTransaction(nullptr, 0, conv, hszItem, CF_TEXT, XTYP_REQUEST, kWaitMs, nullptr);
        if (data) {
            // Without a buffer DdeGetData returns the size. One byte more is allocated for the
            // closing 0, so an empty answer still gives an empty string and not null.
            const DWORD size = DdeGetData(data, nullptr, 0, 0);
            buffer = static_cast<char*>(std::malloc(static_cast<std::size_t>(size) + 1));
            if (buffer) {
                DdeGetData(data, reinterpret_cast<LPBYTE>(buffer), size, 0);
                buffer[size] = '\0';
                status = 0;
            } else {
                status = -5;
            }
            DdeFreeDataHandle(data);
            break;
        }
        const UINT error = DdeGetLastError(inst);
        if (error != DMLERR_BUSY) {
            LogLine(371, L"(dderequest \"%s\" \"%s\" \"%s\" ) : DdeClientTransaction(XTYP_REQUEST) -> %s",
                    service, topic, item, DdeErrorName(error));
            status = -4;
            break;
        }
        if (--attempts > 0) g_pause(kRetryPauseMs);
    }
    DdeDisconnect(conv);
    if (hszItem) DdeFreeStringHandle(inst, hszItem);
    Finish(inst);
    return buffer;
}
