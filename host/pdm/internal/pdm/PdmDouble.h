// The PDM double: what the PDM link relies on of the PDM, standing in for it
// on this machine. Its configuration file gives macro values, document
// records, catalogue texts and function results; it answers the callbacks of
// ICAI_Callback, serves the DDE service "AIM.COMPASS5.DDE" (topic "System")
// and logs every call it receives in <root>/pdm/pdm.log.
//
// Configuration file (UTF-8, one statement a line, "#" starts a comment line,
// blanks around "=" and at the ends are dropped):
//   version <n>                   the PDM's version ("$_CMPXVER"), default 600
//   application <name>            the application profile whose host it looks
//                                 for ("Instance:<name>"), default "Corvane 2024"
//   macro <expression> = <value>  the value of an expression as it is sent
//   text <key> = <text>           a catalogue text (CRVN001..007 and CRVN103..111
//                                 have German texts already)
//   function <name> = <n>         the result of a named function
//   shell-delay <ms>              "___Shell" starts the program that much later
//   record <key>                  a document record; the "field" lines after it
//   field <NAME> = <value>        belong to it (FILE_NAME, FILE_TYPE, CONTAINERKEY ...)
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "com/OleAuto.h"

namespace pdm {

struct Record {
    std::wstring key;
    std::vector<std::pair<std::wstring, std::wstring>> fields; // in file order
    const std::wstring* Field(std::wstring_view name) const;
    void SetField(const std::wstring& name, const std::wstring& value);
};

struct Config {
    int version = 600;
    std::wstring application = L"Corvane 2024";
    std::map<std::wstring, std::wstring> macros;
    std::map<std::wstring, std::wstring> texts;
    std::map<std::wstring, LONG> functions;
    int shellDelayMs = 0;
    std::vector<Record> records;
};

// The built-in catalogue texts and values, before a file is read.
Config DefaultConfig();
// A configuration line longer than this (bytes) is refused, as the other readers do.
inline constexpr std::size_t kMaxConfigLine = 1u << 20;
// Reads a configuration file's bytes over `config`: false with "line N: why"
// for a statement it does not know or cannot read (nothing else is taken then).
bool ReadConfig(std::string_view bytes, Config& config, std::string& error);

// The service and topic the PDM serves.
inline constexpr wchar_t kDdeService[] = L"AIM.COMPASS5.DDE";
inline constexpr wchar_t kDdeTopic[] = L"System";
// The host plug-in's automation class that receives the callback.
inline constexpr wchar_t kHostLinkProgId[] = L"CRVNCmp.CRVNApplication17.1";

// The PDM's state: records, environment, log; one for the process.
class Pdm {
public:
    Pdm(Config config, std::filesystem::path log);
    ~Pdm();
    Pdm(const Pdm&) = delete;
    Pdm& operator=(const Pdm&) = delete;

    // The evaluation of a macro expression in the context of a record (null: the current one).
    std::wstring Evaluate(const std::wstring& expression, const Record* record = nullptr) const;
    // The catalogue text, empty for an unknown key.
    std::wstring Text(const std::wstring& key) const;
    // A named function; -1 for one it does not know or arguments it cannot use.
    LONG CallFunction(const std::wstring& name, const wchar_t* argument1, const wchar_t* argument2,
                      Record* record = nullptr);

    Record* Find(const std::wstring& key);
    Record* Current() { return Find(m_current); }
    bool Select(const std::wstring& key);
    // The environment set by "___Environment".
    const std::map<std::wstring, std::wstring>& Environment() const { return m_environment; }
    const Config& config() const { return m_config; }

    // The callback object of a record (null: the current one), with a reference for the caller.
    IDispatch* Callback(const std::wstring& recordKey);

    // The DDE server: started by StartDde, answers busy to the next `n` transactions.
    bool StartDde();
    void StopDde();
    void SetBusy(int n) { m_busy = n; }
    int Busy() const { return m_busy; }
    bool TakeBusy();
    // The DDE execute and request as the server runs them: their log lines too.
    UINT Execute(const std::wstring& command); // DDE_FACK, DDE_FBUSY or DDE_FNOTPROCESSED
    // The text of a request (code page 1252); false: not processed.
    enum class RequestResult { kData, kBusy, kNotProcessed };
    RequestResult Request(const std::wstring& item, std::string& data);

    // "___ForRela(... FILE_NAME='<base>' ...)": selects the record of that
    // base name and hands its callback to the host of the application; the
    // HRESULT of the hand-over.
    HRESULT ForRela(const std::wstring& request);
    // Binds the host's application object through "Instance:<application>".
    HRESULT BindHost(const std::wstring& application, IDispatch** host);

    // Programs that "___Shell" put off, started when their time has come.
    void StartDueShells();
    // One line in the log.
    void Log(const std::wstring& line);

private:
    Config m_config;
    std::filesystem::path m_log;
    std::wstring m_current;
    std::map<std::wstring, std::wstring> m_environment;
    std::map<std::wstring, IDispatch*> m_callbacks;
    int m_busy = 0;
    DWORD m_ddeInst = 0;
    struct PendingShell {
        std::wstring exe, arguments, folder;
        std::int64_t dueMs = 0;
    };
    std::vector<PendingShell> m_shells;
};

// The process's PDM (for the DDE callback), set while one exists.
Pdm* ThePdm();

// Milliseconds of a steady clock; tests put their own.
using ClockMs = std::int64_t (*)();
ClockMs SetClock(ClockMs clock);
std::int64_t NowMs();

} // namespace pdm
