// cvhost: starts like the CAD host, loads plug-in modules, opens or creates
// a drawing and runs the command line, interactively or from a script;
// saves and exports the drawing at the end.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "CvhostOptions.h"
#include "DrawingPicture.h"
#include "HostRegistration.h"
#include "MachineSetup.h"
#include "ServeInput.h"
#include "TerminalInput.h"
#include "ui/UiHostCommands.h"
#include "ui/WinApp.h"
#include "com/HostAutomation.h"
#include "com/PropertyPalette.h"
#include "office/OfficePrograms.h"
#include "ed/AcApDocManager.h"
#include "ed/AcEdCommandStack.h"
#include "ed/AcRxApp.h"
#include "ed/AcadAppInfo.h"
#include "ed/AppLoading.h"
#include "ed/DocFiles.h"
#include "ed/Display.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/HostCommand.h"
#include "ed/InputSource.h"
#include "ed/SupportPath.h"
#include "win/CodePage.h"
#include "win/PeerService.h"
#include "win/WinPath.h"
#include "win/WindowRecords.h"
#include "win/TextCodec.h"

namespace {

constexpr const char* kVersion = "cvhost 24.0 (Corvane 2024 stand-in host)";

int fail(const std::string& message) {
    std::fprintf(stderr, "cvhost: %s\n", message.c_str());
    return 1;
}

bool readFile(const std::string& path, std::string& bytes, std::string& error) {
    std::error_code ec;
    std::filesystem::path p = win::MapPath(win::Utf8ToWide(path));
    if (std::filesystem::is_directory(p, ec)) {
        error = "cannot read " + path + ": it is a folder";
        return false;
    }
    if (!std::filesystem::exists(p, ec)) {
        error = "cannot read " + path + ": file not found";
        return false;
    }
    if (!std::filesystem::is_regular_file(p, ec)) {
        error = "cannot read " + path + ": not a regular file";
        return false;
    }
    // Opened without waiting and judged on what was opened: a name that became
    // a FIFO or a larger file meanwhile is refused too.
    if (const std::error_code read = win::ReadFileBounded(p, ed::kMaxInputBytes, bytes)) {
        error = "cannot read " + path + (read == std::errc::file_too_large ? ": file too large" : "");
        return false;
    }
    return true;
}

// Whether an output file can be written where it is asked for: its folder
// exists and takes a new file (tried with a probe file that goes at once),
// and the file itself, when there, is no folder and takes writing. Checked
// before the script runs, so that its work is not lost at the end.
bool checkOutputTarget(const std::string& path, std::string& error) {
    std::error_code ec;
    std::filesystem::path p = win::MapPath(win::Utf8ToWide(path));
    std::filesystem::path folder = p.has_parent_path() ? p.parent_path() : std::filesystem::path(".");
    if (std::filesystem::is_directory(p, ec)) {
        error = "cannot write " + path + ": it is a folder";
        return false;
    }
    if (!std::filesystem::is_directory(folder, ec)) {
        error = "cannot write " + path + ": the folder does not exist";
        return false;
    }
    if (std::filesystem::exists(p, ec)) {
        // Never waited on: a FIFO that nobody reads, or any other file that
        // is not a regular one, is no output file.
        int fd = win::OpenFileWithoutWaiting(p, O_WRONLY | O_APPEND);
        if (fd < 0) {
            error = "cannot write " + path + ": " +
                    (errno == EACCES && !std::filesystem::is_regular_file(p, ec) ? "not a regular file"
                                                                                 : std::strerror(errno));
            return false;
        }
        ::close(fd);
    }
    std::string probe = (folder / (".cvhost-probe-" + std::to_string(::getpid()))).string();
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot write " + path + ": the folder cannot be written (" + std::strerror(errno) + ")";
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

// Runs a script (a file's or standard input's bytes) on the session; false
// with the reason, and nothing run, when the bytes are no script.
bool runScript(ed::Session& session, const std::string& bytes, std::string& error) {
    ed::ScriptInput input(bytes);
    if (!input.error().empty()) {
        error = input.error();
        return false;
    }
    session.pushInput(&input);
    session.setScriptRunning(true);
    session.runCommandLoop();
    session.setScriptRunning(false);
    session.popInput(&input);
    return true;
}

// The host's own commands beyond the editor's: the dialog framework's, the
// picture command, the property palette's PROPERTIES and the spreadsheet
// program's XLSAVE.
void wireHostCommands() {
    ed::session();
    ui::RegisterHostCommands();
    picture::RegisterPictureCommand();
    com::RegisterPropertiesCommand();
    office::RegisterSpreadsheetCommands();
}

// Every command a user can type: the host's own, then those the loaded
// modules registered, each with its module's name.
void listCommands() {
    std::vector<std::wstring> names = ed::hostCommandNames();
    std::sort(names.begin(), names.end());
    for (const std::wstring& n : names)
        std::printf("%s\n", ed::toUtf8(n).c_str());
    std::vector<std::pair<std::wstring, std::wstring>> registered;
    for (AcEdCommand* c : acedRegCmds->commands()) {
        std::wstring module = std::filesystem::path(acrxDynamicLinker->appPath(c->appId())).stem().wstring();
        registered.emplace_back(c->globalName(), module.empty() ? std::wstring(c->groupName()) : module);
    }
    std::sort(registered.begin(), registered.end());
    for (const auto& [name, module] : registered)
        std::printf("%s (%s)\n", ed::toUtf8(name).c_str(), ed::toUtf8(module).c_str());
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    CvhostOptions opt;
    std::string error;
    if (!parseCvhostOptions(args, opt, error)) {
        std::fprintf(stderr, "cvhost: %s\n\n%s", error.c_str(), cvhostUsage());
        return 2;
    }
    if (opt.help) {
        std::fputs(cvhostUsage(), stdout);
        return 0;
    }
    if (opt.version) {
        std::printf("%s\n", kVersion);
        return 0;
    }

    if (opt.commands && opt.modules.empty()) {
        // The host's own command table, wired as for a run; without modules
        // no root is needed.
        wireHostCommands();
        listCommands();
        return 0;
    }

    // A root that is no usable folder stops cvhost before anything runs.
    if (!win::CheckRoot(win::ResolveRoot(opt.root), error)) return fail(error);
    // The files of the command line are named from the Linux folder cvhost
    // was started in; the host itself then works in the user's documents
    // folder of the root, as it starts there, and writes nothing where it
    // was started.
    for (std::string* path :
         {&opt.open, &opt.script, &opt.save, &opt.dxf, &opt.png, &opt.svg, &opt.drawingTemplate})
        *path = win::AbsoluteArgument(*path);
    // A profile named by its file is read from there too; a profile's name stays as given.
    if (!opt.profile.empty()) {
        std::error_code ec;
        const std::string file = win::AbsoluteArgument(opt.profile);
        if (std::filesystem::is_regular_file(win::MapPath(win::Utf8ToWide(file)), ec)) opt.profile = file;
    }
    for (std::string& m : opt.modules)
        if (m.find('/') != std::string::npos) m = win::AbsoluteArgument(m);
    if (!win::EnterDocumentsFolder(error)) return fail(error);
    // The host's own registration, as its set-up leaves it: the suite's
    // set-up programs find the host and start it through it.
    if (std::wstring regError; !hostreg::EnsureHostRegistration(regError))
        std::fprintf(stderr, "cvhost: %s\n", ed::toUtf8(regError).c_str());
    // A new stand-in machine runs the set-up programs the build listed beside
    // cvhost (the suite's default installation); without it the modules
    // report their missing files themselves.
    std::vector<std::string> setupErrors;
    machine::RunMachineSetup(win::ExecutableFolder() / "machine-setup.txt", setupErrors);
    for (const std::string& e : setupErrors)
        std::fprintf(stderr, "cvhost: %s\n", e.c_str());
    // The profile of the start option /p becomes the current one, as the
    // host takes it; a profile that cannot be used leaves the current one.
    if (!opt.profile.empty())
        if (std::wstring why; !hostreg::UseProfile(win::Utf8ToWide(opt.profile), why))
            std::fprintf(stderr, "cvhost: %s\n", ed::toUtf8(why).c_str());
    ed::profileGeneralKey() = hostreg::CurrentProfileGeneralKey();
    // The support path of the host's profile, where the set-up put the
    // folders of the host's linetype and pattern files.
    for (const std::wstring& folder : hostreg::ProfileSupportFolders())
        ed::supportPath().push_back(folder);

    // Everything that decides whether there is any work is checked before the
    // first output file could be written.
    std::string script;
    if (!opt.script.empty() && !readFile(opt.script, script, error)) return fail(error);
    for (const std::string* out : {&opt.save, &opt.dxf, &opt.png, &opt.svg})
        if (!out->empty() && !checkOutputTarget(*out, error)) return fail(error);

    // The areas are wired here, once: the editor's session with the host's
    // own commands, then the commands of the dialog framework.
    ed::Session& session = ed::session();
    // A command listing shows only the list, not what the modules say while loading.
    session.setStdout(!opt.commands);
    // The cursor aid of a point filter: what it drew next to the cursor and
    // the tooltip it set, a line each, as the screen would show them.
    ed::filterShown() = [&session] {
        std::wstring lines;
        for (const cvgi::Primitive& p : ed::filterDrawing())
            if (p.kind == cvgi::Primitive::Kind::Text) lines += L"[cursor] " + p.text + L"\n";
        if (!ed::filterTooltip().empty()) lines += L"[tooltip] " + ed::filterTooltip() + L"\n";
        if (!lines.empty()) session.output((session.atLineStart() ? L"" : L"\n") + lines);
    };
    wireHostCommands();
    // Other programs of the root find cvhost's main window and call it
    // through the peer service; without it cvhost still works alone.
    if (std::string ipcError; !win::ipc::Start(ipcError)) {
        std::fprintf(stderr, "cvhost: %s\n", ipcError.c_str());
        if (opt.serve) return fail("cannot serve other programs");
    }
    if (opt.serve) ServeInput::InstallTermHandler();
    adsw_acadMainWnd();
    // The application's automation object, found by other programs in the
    // running object table.
    if (SUCCEEDED(OleInitialize(nullptr))) com::RegisterHostAutomation();
    // The outside programs the modules drive by automation: served here,
    // installed on the root and started when the options ask for it.
    office::RegisterOfficePrograms();
    if (!opt.spreadsheet.empty() && FAILED(office::InstallSpreadsheet()))
        return fail("cannot install the spreadsheet program");
    if (opt.spreadsheet == "running") office::StartSpreadsheet();
    if (!opt.modeller.empty() && FAILED(office::InstallModeller(opt.modellerMajor, opt.modellerMinor)))
        return fail("cannot install the modeller");
    if (opt.modeller == "running" || opt.modeller == "sketch")
        office::StartModeller(opt.modeller == "sketch");

    AcApDocManager* dm = acDocManager;

    // Applications registered for the host's start come first, then those
    // named on the command line. They are loaded before the drawing is read,
    // so that their classes are registered when its objects are filed in
    // (otherwise they would come in as proxies); the drawing then reaches
    // them with kLoadDwgMsg.
    // The current profile's start-up applications follow, in their order.
    bool failed = ed::loadStartupApplications() > 0;
    std::vector<std::string> modules;
    for (const std::wstring& m : hostreg::ProfileStartupModules())
        modules.push_back(ed::toUtf8(m));
    modules.insert(modules.end(), opt.modules.begin(), opt.modules.end());
    for (const std::string& m : modules) {
        // A failure is reported once, on the error output; a module loaded
        // is announced on the command line as the host does.
        const size_t before = acrxDynamicLinker->loadedAppNames().size();
        if (!acrxDynamicLinker->loadModule(win::Utf8ToWide(m), false)) {
            std::fprintf(stderr, "cvhost: cannot load module %s: %s\n", m.c_str(),
                         acrxDynamicLinker->lastError().c_str());
            failed = true;
        } else if (auto names = acrxDynamicLinker->loadedAppNames(); names.size() > before) {
            session.output((session.atLineStart() ? L"" : L"\n") + names.back() + L" loaded.\n");
        } else if (!acrxDynamicLinker->lastError().empty()) {
            // The same module from another file: the one loaded first stays.
            std::fprintf(stderr, "cvhost: %s\n", acrxDynamicLinker->lastError().c_str());
        }
    }

    if (opt.commands) {
        listCommands();
        acrxDynamicLinker->unloadAll();
        return failed ? 1 : 0;
    }

    AcApDocument* doc = nullptr;
    if (!opt.open.empty()) {
        doc = dm->openDocument(win::Utf8ToWide(opt.open), opt.readOnly);
    } else {
        // The start option /t: the first drawing starts from that template.
        doc = dm->newDocument(win::Utf8ToWide(opt.drawingTemplate));
        if (!doc && !opt.drawingTemplate.empty()) {
            std::fprintf(stderr, "cvhost: cannot start from the template %s: %s\n",
                         opt.drawingTemplate.c_str(), ed::toUtf8(dm->lastError()).c_str());
            doc = dm->newDocument();
        }
    }
    if (!doc) {
        const std::string why = ed::toUtf8(dm->lastError());
        acrxDynamicLinker->unloadAll();
        return fail(why);
    }

    // A drawing that the host saves or exports at the end is not offered
    // for saving by QUIT and CLOSE.
    session.setAskSaveChanges(opt.save.empty() && opt.dxf.empty());
    if (!opt.script.empty()) {
        if (!runScript(session, script, error)) {
            std::fprintf(stderr, "cvhost: %s: %s\n", opt.script.c_str(), error.c_str());
            failed = true;
        }
    }
    if (opt.serve) {
        // Serves until QUIT or SIGTERM, with or without a drawing open.
        ServeInput input(true);
        WireMainWindow(adsw_acadMainWnd(), input);
        // A long text queued by a call (SendCommand) runs an answer at a
        // time, the other programs served between them; SIGTERM ends it.
        session.setBetweenQueuedAnswers([] {
            win::ipc::Pump(0);
            return !ServeInput::Terminated();
        });
        if (!session.quitRequested()) {
            session.pushInput(&input);
            session.runCommandLoop();
            session.popInput(&input);
        }
        session.setBetweenQueuedAnswers(nullptr);
        win::SetWindowHandler(adsw_acadMainWnd(), nullptr);
    } else if (!opt.script.empty()) {
        // The script was the whole work.
    } else if (isatty(STDIN_FILENO)) {
        session.output(std::wstring(session.atLineStart() ? L"" : L"\n") +
                       L"Corvane 2024 stand-in host. Commands at \"Command:\"; Ctrl-C cancels, QUIT ends.\n");
        TerminalInput term;
        session.pushInput(&term);
        session.runCommandLoop();
        session.popInput(&term);
    } else {
        // A script piped to standard input runs whatever else is asked; it
        // has the size limit of script files.
        std::string piped;
        if (!ed::readInputStream(std::cin, piped)) {
            std::fprintf(stderr, "cvhost: standard input: script too large\n");
            failed = true;
        } else if (!runScript(session, piped, error)) {
            std::fprintf(stderr, "cvhost: standard input: %s\n", error.c_str());
            failed = true;
        }
    }
    // The last line is ended, without adding an empty one.
    if (!session.atLineStart()) session.output(L"\n");
    if (session.errorCount() > 0) {
        for (const ed::Session::ScriptError& e : session.scriptErrors())
            std::fprintf(stderr, "cvhost: script line %d: %s\n", e.line, ed::toUtf8(e.message).c_str());
        std::fprintf(stderr, "cvhost: %d input error(s) in the script\n", session.errorCount());
        failed = true;
    }

    // The drawing that is current at the end is the one saved.
    doc = dm->curDocument();
    if (!opt.save.empty()) {
        std::wstring why;
        if (!doc || !ed::saveDocument(doc, win::Utf8ToWide(opt.save), why)) {
            std::fprintf(stderr, "cvhost: cannot save %s: %s\n", opt.save.c_str(),
                         ed::toUtf8(doc ? why : L"no drawing").c_str());
            failed = true;
        }
    }
    if (!opt.dxf.empty()) {
        std::wstring why;
        if (!doc || !ed::exportDxf(doc, win::Utf8ToWide(opt.dxf), why)) {
            std::fprintf(stderr, "cvhost: cannot write %s: %s\n", opt.dxf.c_str(),
                         ed::toUtf8(doc ? why : L"no drawing").c_str());
            failed = true;
        }
    }

    for (const std::string* pic : {&opt.png, &opt.svg}) {
        if (pic->empty()) continue;
        // The picture's kind follows the option, whatever the file's name.
        std::string path = *pic, why;
        if (!doc || !picture::WriteCurrentView(path, why, pic == &opt.svg)) {
            std::fprintf(stderr, "cvhost: cannot write %s: %s\n", path.c_str(),
                         doc ? why.c_str() : "no drawing");
            failed = true;
        }
    }

    // Host end: drawings close, then every module gets kUnloadAppMsg.
    dm->closeAll();
    acrxDynamicLinker->unloadAll();
    win::ipc::Stop();
    return failed ? 1 : 0;
}
