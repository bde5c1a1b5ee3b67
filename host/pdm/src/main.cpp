// pdmdouble: the PDM double as a program of the root.
//
//   pdmdouble --root R --config FILE [--script FILE]
//
// It reads its configuration, serves its DDE service, prints "ready <pid>" and
// runs the verbs of the script (then ends), or those typed on standard input
// (until its end or "quit"), serving the calls of other programs between and
// during them. Each verb prints its result on standard output. The message
// boxes and dialogs of the modules it loads show on standard output too; their
// answers are the next lines of the script or of standard input, as in cvhost.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "com/ObjIdl.h"
#include "com/OleAuto.h"
#include "ed/EdSession.h"
#include "ed/InputSource.h"
#include "win/WinProcess.h"
#include "pdm/CaiInterfaces.h"
#include "pdm/PdmDouble.h"
#include "win/FileBytes.h"
#include "win/PeerService.h"
#include "win/TextCodec.h"
#include "win/WinFile.h"
#include "win/WinPath.h"
#include "win/WinWindow.h"
#include "win/WindowRecords.h"

namespace {

// The integration module the PDM calls (its in-process server).
constexpr wchar_t kCaiProgId[] = L"CrvnCAI18.CAI_Call";

void Say(const std::wstring& line) {
    const std::string text = win::WideToUtf8(line) + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// Serves other programs for `ms` milliseconds (at least one round).
void ServeFor(pdm::Pdm& pdm, int ms) {
    const std::int64_t end = pdm::NowMs() + ms;
    do {
        win::ipc::Pump(
            static_cast<int>(std::min<std::int64_t>(std::max<std::int64_t>(end - pdm::NowMs(), 0), 100)));
        win::DispatchPostedMessages();
        win::FireDueTimers();
        pdm.StartDueShells();
    } while (pdm::NowMs() < end);
}

std::wstring Hex(HRESULT hr) {
    wchar_t text[16];
    std::swprintf(text, 16, L"0x%08X", static_cast<unsigned>(hr));
    return text;
}

VARIANT Bstr(const std::wstring& text) {
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text.c_str());
    return v;
}

// "empty", "null", "i4 <n>", "bstr <text>", "array <a>|<b>|..." (strings).
bool ParseVariant(const std::wstring& text, VARIANT& v) {
    VariantInit(&v);
    const std::size_t blank = text.find(L' ');
    const std::wstring kind = text.substr(0, blank);
    const std::wstring rest = blank == std::wstring::npos ? L"" : text.substr(blank + 1);
    if (kind == L"empty") return true;
    if (kind == L"null") {
        v.vt = VT_NULL;
        return true;
    }
    if (kind == L"i4") {
        v.vt = VT_I4;
        v.lVal = static_cast<LONG>(std::wcstol(rest.c_str(), nullptr, 10));
        return true;
    }
    if (kind == L"bstr") {
        v = Bstr(rest);
        return true;
    }
    if (kind == L"array") {
        std::vector<std::wstring> items;
        for (std::size_t start = 0; blank != std::wstring::npos && start <= rest.size();) {
            std::size_t end = rest.find(L'|', start);
            if (end == std::wstring::npos) end = rest.size();
            items.push_back(rest.substr(start, end - start));
            start = end + 1;
        }
        SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(items.size()));
        if (!array) return false;
        for (LONG i = 0; i < static_cast<LONG>(items.size()); ++i) {
            VARIANT item = Bstr(items[static_cast<std::size_t>(i)]);
            SafeArrayPutElement(array, &i, &item);
            VariantClear(&item);
        }
        v.vt = VT_ARRAY | VT_VARIANT;
        v.parray = array;
        return true;
    }
    return false;
}

// Calls of the integration module under way (it serves one at a time).
int g_moduleCalls = 0;

// The PDM's call of the integration module with the current record's callback.
HRESULT CallModule(pdm::Pdm& pdm, VARIANT& argument) {
    if (g_moduleCalls > 0) {
        Say(L"error: a call of the integration module is under way");
        return E_FAIL;
    }
    struct Depth {
        Depth() { ++g_moduleCalls; }
        ~Depth() { --g_moduleCalls; }
    } depth;
    CLSID clsid{};
    HRESULT hr = CLSIDFromProgID(kCaiProgId, &clsid);
    ICAI_Call* module = nullptr;
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ICAI_Call,
                              reinterpret_cast<void**>(&module));
    if (FAILED(hr)) return hr;
    const pdm::Record* current = pdm.Current();
    IDispatch* callback = pdm.Callback(current ? current->key : L"");
    hr = module->Call(callback, argument);
    callback->Release();
    module->Release();
    return hr;
}

BOOL ListWindow(HWND hwnd, LPARAM) {
    wchar_t title[512] = {};
    GetWindowTextW(hwnd, title, 512);
    Say(L"window \"" + std::wstring(title) + L"\"");
    return TRUE;
}

void ListRunning() {
    IRunningObjectTable* rot = nullptr;
    if (FAILED(GetRunningObjectTable(0, &rot))) return;
    IEnumMoniker* e = nullptr;
    IBindCtx* pbc = nullptr;
    CreateBindCtx(0, &pbc);
    if (SUCCEEDED(rot->EnumRunning(&e))) {
        IMoniker* m = nullptr;
        while (e->Next(1, &m, nullptr) == S_OK) {
            LPOLESTR name = nullptr;
            if (SUCCEEDED(m->GetDisplayName(pbc, nullptr, &name))) {
                Say(L"rot " + std::wstring(name));
                CoTaskMemFree(name);
            }
            m->Release();
        }
        e->Release();
    }
    pbc->Release();
    rot->Release();
}

// A call on a drawing of the vault that fails because the drawing is not
// there says so (the module's result alone does not).
void SayMissingFile(const std::wstring& word, const std::wstring& file) {
    std::wstring upper = word;
    for (wchar_t& c : upper)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    static const wchar_t* const kOnFile[] = {L"AIMDOPEN", L"AIMDOPENREADONLY", L"AIMDINSERT",
                                             L"AIMDUPDATETITLEBLOCKS"};
    if (file.empty() || std::find(std::begin(kOnFile), std::end(kOnFile), upper) == std::end(kOnFile)) return;
    if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES)
        Say(L"  " + file + L" does not exist (make the drawing first)");
}

// Set once a call of the module has returned: a box that another thread of
// the module still asks is withdrawn before it can take a line typed for the
// verbs that follow (the main thread clears it when it reads again).
std::atomic<bool> gCallEnded{false};

// Runs one verb; false for "quit".
bool RunVerb(pdm::Pdm& pdm, const std::wstring& line) {
    const std::size_t blank = line.find(L' ');
    const std::wstring verb = line.substr(0, blank);
    const std::wstring rest = blank == std::wstring::npos ? L"" : line.substr(blank + 1);
    if (verb.empty() || verb[0] == L'#') return true;
    if (verb == L"quit") return false;
    if (verb == L"record") {
        Say(pdm.Select(rest) ? L"record " + rest : L"no record " + rest);
    } else if (verb == L"call") {
        const std::size_t split = rest.find(L' ');
        const std::wstring word = rest.substr(0, split);
        SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 2);
        VARIANT parts[2] = {Bstr(word), Bstr(split == std::wstring::npos ? L"" : rest.substr(split + 1))};
        for (LONG i = 0; i < 2; ++i) {
            SafeArrayPutElement(array, &i, &parts[i]);
            VariantClear(&parts[i]);
        }
        VARIANT argument;
        argument.vt = VT_ARRAY | VT_VARIANT;
        argument.parray = array;
        const HRESULT hr = CallModule(pdm, argument);
        gCallEnded = true;
        VariantClear(&argument);
        Say(L"call " + word + L" -> " + Hex(hr));
        if (FAILED(hr)) SayMissingFile(word, split == std::wstring::npos ? L"" : rest.substr(split + 1));
    } else if (verb == L"call-raw") {
        VARIANT argument;
        if (!ParseVariant(rest, argument)) {
            Say(L"error: call-raw: no such value \"" + rest + L"\"");
            return true;
        }
        const HRESULT hr = CallModule(pdm, argument);
        gCallEnded = true;
        VariantClear(&argument);
        Say(L"call-raw -> " + Hex(hr));
    } else if (verb == L"wait-host") {
        // wait-host <application> <seconds>: bound once a second until found or the time is up.
        const std::size_t split = rest.rfind(L' ');
        const std::wstring application = split == std::wstring::npos ? rest : rest.substr(0, split);
        const long seconds =
            split == std::wstring::npos ? 0 : std::wcstol(rest.c_str() + split + 1, nullptr, 10);
        const std::int64_t end = pdm::NowMs() + std::max(0L, std::min(seconds, 3600L)) * 1000;
        for (;;) {
            IDispatch* host = nullptr;
            if (SUCCEEDED(pdm.BindHost(application, &host))) {
                host->Release();
                Say(L"host " + application + L" found");
                break;
            }
            if (pdm::NowMs() >= end) {
                Say(L"host " + application + L" not found");
                break;
            }
            ServeFor(pdm, 1000);
        }
    } else if (verb == L"serve") {
        ServeFor(pdm,
                 static_cast<int>(std::max(0L, std::min(std::wcstol(rest.c_str(), nullptr, 10), 3600L))) *
                     1000);
    } else if (verb == L"windows") {
        EnumWindows(ListWindow, 0);
    } else if (verb == L"rot") {
        ListRunning();
    } else if (verb == L"busy") {
        pdm.SetBusy(static_cast<int>(std::max(0L, std::wcstol(rest.c_str(), nullptr, 10))));
    } else {
        Say(L"error: unknown verb \"" + verb + L"\"");
    }
    return true;
}

constexpr char kUsage[] = "usage: pdmdouble --root DIR --config FILE [--script FILE]\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// An option that is not pdmdouble's, or one without its value, is named
// before the usage, as every program of the suite does.
int OptionError(const std::string& option, bool known) {
    std::fprintf(stderr, known ? "pdmdouble: option %s needs a value\n" : "pdmdouble: unknown option %s\n",
                 option.c_str());
    return Usage();
}

// The lines the verbs and the answers of the boxes come from: the script's,
// or standard input's. One reader at a time: a box of a module's other
// thread (the question whether to go on waiting for the drafting program)
// reads while the main thread is inside a call; once the main thread reads
// again (the call has ended, or it asks a box of its own), such a box is
// withdrawn and takes its default answer. The main thread serves other
// programs while it waits; a box of another thread waits without serving.
class Lines {
public:
    enum class Got { Line, End, Withdrawn };

    Lines(pdm::Pdm& pdm, const std::string* script) : m_pdm(pdm), m_script(script) {}
    bool FromScript() const { return m_script != nullptr; }

    Got Next(std::wstring& line) {
        const bool main = std::this_thread::get_id() == m_main;
        if (main) {
            // A box of another thread still waiting gives up its reading.
            m_withdraw = true;
            while (m_otherReaders.load() > 0)
                ServeFor(m_pdm, 20);
            m_withdraw = false;
            gCallEnded = false;
        } else {
            ++m_otherReaders;
        }
        std::unique_lock<std::recursive_mutex> lock(m_mutex);
        const Got got = m_script ? NextScriptLine(line) : NextStdinLine(line, main);
        if (!main) --m_otherReaders;
        return got;
    }

    // A whole line typed meanwhile, without waiting: none while a box of
    // another thread reads (its answer is not a verb), from a script, or when
    // nothing waits.
    bool TryNext(std::wstring& line) {
        if (m_script || m_otherReaders.load() > 0 || std::this_thread::get_id() != m_main) return false;
        // Inside the main thread's own wait for a line (it serves meanwhile)
        // the reading is already its own.
        std::unique_lock<std::recursive_mutex> lock(m_mutex, std::try_to_lock);
        if (!lock.owns_lock()) return false;
        pollfd p{STDIN_FILENO, POLLIN, 0};
        while (m_open && m_pending.find('\n') == std::string::npos && ::poll(&p, 1, 0) > 0) {
            char buffer[4096];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0)
                m_open = false;
            else
                m_pending.append(buffer, static_cast<std::size_t>(n));
        }
        if (m_pending.find('\n') == std::string::npos && (m_open || m_pending.empty())) return false;
        return NextStdinLine(line, true) == Got::Line;
    }

private:
    Got NextScriptLine(std::wstring& line) {
        if (m_at >= m_script->size()) return Got::End;
        std::size_t end = m_script->find('\n', m_at);
        if (end == std::string::npos) end = m_script->size();
        std::string text = m_script->substr(m_at, end - m_at);
        m_at = end + 1;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        line = win::Utf8ToWide(text);
        return Got::Line;
    }

    Got NextStdinLine(std::wstring& line, bool main) {
        for (;;) {
            // A box of another thread gives way before it takes a line: what
            // is typed once the call has ended, or while the main thread
            // wants to read, is the verbs'.
            if (!main && (m_withdraw || gCallEnded)) return Got::Withdrawn;
            const std::size_t newline = m_pending.find('\n');
            if (newline != std::string::npos) {
                std::string text = m_pending.substr(0, newline);
                m_pending.erase(0, newline + 1);
                if (!text.empty() && text.back() == '\r') text.pop_back();
                line = win::Utf8ToWide(text);
                return Got::Line;
            }
            if (!m_open) {
                if (m_pending.empty()) return Got::End;
                line = win::Utf8ToWide(m_pending);
                m_pending.clear();
                return Got::Line;
            }
            pollfd p{STDIN_FILENO, POLLIN, 0};
            if (::poll(&p, 1, 0) > 0) {
                char buffer[4096];
                const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
                if (n <= 0) {
                    m_open = false;
                } else {
                    m_pending.append(buffer, static_cast<std::size_t>(n));
                }
                continue;
            }
            if (main) {
                ServeFor(m_pdm, 100);
            } else {
                ::poll(&p, 1, 100);
            }
        }
    }

    pdm::Pdm& m_pdm;
    const std::string* m_script;
    std::size_t m_at = 0;
    std::string m_pending;
    bool m_open = true;
    const std::thread::id m_main = std::this_thread::get_id();
    // One reader at a time; the main thread's reading nests (a verb that
    // runs while it waits may ask a box of its own).
    std::recursive_mutex m_mutex;
    std::atomic<int> m_otherReaders{0};  // boxes of other threads reading or about to
    std::atomic<bool> m_withdraw{false}; // the main thread wants to read
};

// The answers of message boxes and dialogs: the prompt is shown when it is
// asked, the answer is the next line (shown after it unless a terminal shows
// what is typed).
class AnswerInput : public ed::InputSource {
public:
    explicit AnswerInput(Lines& lines)
        : m_lines(lines), m_echo(lines.FromScript() || !::isatty(STDIN_FILENO)) {}
    std::optional<ed::InputLine> next(const std::wstring& prompt) override {
        Write(prompt);
        std::wstring line;
        switch (m_lines.Next(line)) {
        case Lines::Got::End:
            Write(L"\n");
            return std::nullopt;
        case Lines::Got::Withdrawn:
            // As Enter: the box's default button.
            Write(L"\n(question withdrawn: answered with its default)\n");
            return ed::classifyLine(L"");
        case Lines::Got::Line:
            break;
        }
        if (m_echo) Write(line + L"\n");
        return ed::classifyLine(line);
    }
    bool interactive() const override { return true; }

private:
    static void Write(const std::wstring& text) {
        const std::string bytes = win::WideToUtf8(text);
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        std::fflush(stdout);
    }

    Lines& m_lines;
    bool m_echo;
};

// Registers the proxy-stub of the PDM's interfaces built beside this program,
// so that other programs of the root can call the PDM's objects by vtable.
// Without it they still reach them late-bound: said once, not fatal.
void RegisterCaiProxyStub() {
    const std::wstring path = (win::ExecutableFolder() / "cai_dllps.so").wstring();
    HMODULE module = LoadLibraryW(path.c_str());
    auto reg =
        module ? reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllRegisterServer")) : nullptr;
    const HRESULT hr = reg ? reg() : E_FAIL;
    if (FAILED(hr))
        std::fprintf(stderr, "pdmdouble: the proxy-stub of the PDM's interfaces is not registered (0x%08X)\n",
                     static_cast<unsigned>(hr));
    if (module) FreeLibrary(module);
}

} // namespace

int main(int argc, char** argv) {
    std::string root, configPath, scriptPath;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        const bool known = a == "--root" || a == "--config" || a == "--script";
        if (!known && a.size() > 1 && a[0] == '-') return OptionError(a, false);
        if (i + 1 >= argc) return known ? OptionError(a, true) : Usage();
        if (a == "--root") {
            root = argv[++i];
        } else if (a == "--config") {
            configPath = argv[++i];
        } else if (a == "--script") {
            scriptPath = argv[++i];
        } else {
            return Usage();
        }
    }
    if (configPath.empty()) return Usage();
    ::signal(SIGPIPE, SIG_IGN); // a reader that stopped reading ends nothing here
    const std::filesystem::path resolved = win::ResolveRoot(root);
    // The files of the command line are named from the Linux folder the
    // program was started in; it then works in the root's documents folder.
    configPath = win::AbsoluteArgument(configPath);
    scriptPath = win::AbsoluteArgument(scriptPath);
    if (std::string error; !win::CheckRoot(resolved, error) || !win::EnterDocumentsFolder(error)) {
        std::fprintf(stderr, "pdmdouble: %s\n", error.c_str());
        return 1;
    }
    std::string bytes;
    pdm::Config config = pdm::DefaultConfig();
    std::string error;
    if (win::ReadFileBytes(configPath, bytes)) {
        std::fprintf(stderr, "pdmdouble: cannot read %s\n", configPath.c_str());
        return 1;
    }
    if (!pdm::ReadConfig(bytes, config, error)) {
        std::fprintf(stderr, "pdmdouble: %s: %s\n", configPath.c_str(), error.c_str());
        return 1;
    }
    std::string script;
    if (!scriptPath.empty() && win::ReadFileBytes(scriptPath, script)) {
        std::fprintf(stderr, "pdmdouble: cannot read %s\n", scriptPath.c_str());
        return 1;
    }
    if (FAILED(CoInitialize(nullptr))) return 1;
    RegisterCaiProxyStub();
    int rc = 0;
    {
        pdm::Pdm pdm(std::move(config), win::Root() / "pdm" / "pdm.log");
        if (!pdm.StartDde()) {
            std::fprintf(stderr, "pdmdouble: cannot serve DDE\n");
            rc = 1;
        } else {
            Say(L"ready " + std::to_wstring(::getpid()));
            Lines lines(pdm, scriptPath.empty() ? nullptr : &script);
            AnswerInput answers(lines);
            // While a call waits for another program (a host's box that waits
            // inside a call of the double), the verbs typed meanwhile run, as
            // the platform's modal loop of a call delivers the program's own
            // input; quit ends the double there and then.
            bool inWaitHook = false;
            win::ipc::SetCallWaitHook([&] {
                std::wstring verb;
                if (inWaitHook || !lines.TryNext(verb)) return;
                inWaitHook = true;
                const bool goOn = RunVerb(pdm, verb);
                inWaitHook = false;
                if (!goOn) {
                    std::fflush(stdout);
                    win::ipc::Stop();
                    std::_Exit(0);
                }
            });
            ed::Session& session = ed::session();
            session.setStdout(true);
            session.pushInput(&answers);
            std::wstring line;
            while (lines.Next(line) == Lines::Got::Line)
                if (!RunVerb(pdm, line)) break;
            win::ipc::SetCallWaitHook(nullptr);
            session.popInput(&answers);
        }
    }
    CoUninitialize();
    win::ipc::Stop();
    return rc;
}
