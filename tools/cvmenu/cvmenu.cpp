// cvmenu [--root DIR] [--start FILE]... [--cmdactive N] [--press N]... MENU
// cvmenu [--root DIR] --profile [NAME]
//
// Lays out the default installation on a root without one, loads the panels'
// start files (default: the installed ones), resolves and reads MENU into a
// panel without windows and prints one line per button; then presses the
// buttons asked for, with a drawing open, and prints each text sent.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ToolInput.h"
#include "common/ACADErrorHandler.h"
#include "q9z4ui/ButtonComp.h"
#include "q9z4ui/CDib.h"
#include "common/CVApplicationManager.h"
#include "q9z4ui/CommandSender.h"
#include "install/CorvaneInstall.h"
#include "q9z4ui/MenuFile.h"
#include "q9z4ui/ModelMenuPanel.h"
#include "q9z4ui/StartFiles.h"
#include "q9z4ui/UIConfiguration.h"
#include "ed/AcApDocManager.h"
#include "ed/DocState.h"
#include "ed/EdSession.h"
#include "ui/File.h"
#include "win/TextCodec.h"
#include "win/WinPath.h"

namespace {

std::string Utf8(const std::wstring& text) {
    return win::WideToUtf8(text);
}

// Keeps a sent text on one printed line: ESC becomes \e and a line feed becomes \n, so ESC, ESC,
// "LINE", line feed prints as \e\eLINE\n. Other characters, a backslash among them, pass
// unchanged.
std::string Escaped(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text) {
        if (c == 0x1B)
            out += L"\\e";
        else if (c == L'\n')
            out += L"\\n";
        else
            out += c;
    }
    return Utf8(out);
}

// Prints each text and then hands it to the base class. The flush comes before the hand-over, so
// the line is out before anything the base's Send sets off; a null text prints as an empty one but
// is passed on as null.
class PrintingSender : public WIN_Sender {
public:
    void Send(const wchar_t* text) override {
        std::printf("send %s\n", Escaped(text ? text : L"").c_str());
        std::fflush(stdout);
        WIN_Sender::Send(text);
    }
};

// Tries a full load, not just the opening, so a file that is there but broken counts as
// unreadable. CFileException is thrown by pointer, and the catcher must release it with Delete.
bool ReadsAsPicture(const std::wstring& path) {
    CFile file;
    if (!file.Open(path.c_str(), CFile::modeRead)) return false;
    CDib dib;
    try {
        dib.LoadFromStream(&file);
    } catch (CFileException* e) {
        e->Delete();
        return false;
    }
    return true;
}

// Whether each picture file reads, each looked at once however many buttons
// show it.
class Pictures {
public:
    bool Reads(const std::wstring& folder, const std::wstring& name) {
        // try_emplace adds the entry only for a new path, so the file is opened on the first
        // question and later ones get the stored answer, a failure included. The key is folder and
        // name simply joined: the folder must bring its own backslash.
        const auto [at, added] = m_reads.try_emplace(folder + name, false);
        if (added) at->second = ReadsAsPicture(at->first);
        return at->second;
    }

private:
    std::map<std::wstring, bool> m_reads;
};

const char* const kUsage =
    "usage: cvmenu [--root DIR] [--start FILE]... [--cmdactive N] [--press N]... MENU\n"
    "       cvmenu [--root DIR] --profile [NAME]\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 1;
}

// A file named on the command line is found from the folder cvmenu was
// started in when it is there; a bare name that is not there is left to the
// panels' own search (the menu path, the installation).
std::string StartedFrom(const std::string& name) {
    std::error_code ec;
    if (name.empty() || name[0] == '/' || !std::filesystem::exists(name, ec)) return name;
    return win::AbsoluteArgument(name);
}

// Accepts a whole decimal number from -1000000 to 1000000 and leaves value alone otherwise. An
// empty text fails, and "12x" fails because the scan stops at the x. strtol gives the limit of
// long for a number too large for it, which the range check then refuses.
bool ParseInt(const char* text, int& value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!text[0] || *end || v < -1000000 || v > 1000000) return false;
    value = static_cast<int>(v);
    return true;
}

int Profile(const std::wstring& name, bool named) {
    CVApplicationManager manager;
    if (named) {
        // Only a profile that is there: an unknown name would show defaults.
        std::vector<std::wstring> names;
        manager.GetApplications(names);
        bool found = false;
        for (const std::wstring& n : names)
            found = found || n == name;
        if (!found) {
            std::fprintf(stderr, "cvmenu: no profile %s\n", Utf8(name).c_str());
            return 1;
        }
        // Reached only with a name that was found by exact comparison; without a name the manager
        // stays as it was constructed.
        manager.SetAppName(name);
    }
    int x, y, w, h;
    manager.GetMenuGeometry(x, y, w, h, CVApplicationManager::kMainMenu);
    std::printf("main %d %d %d %d\n", x, y, w, h);
    manager.GetMenuGeometry(x, y, w, h, CVApplicationManager::kSubMenu);
    std::printf("sub %d %d %d %d\n", x, y, w, h);
    return 0;
}

} // namespace

// Reads the whole command line before it looks at the root, so a wrong argument ends the run
// before anything is laid out there. After that the order is root, installation, start files,
// menu, listing and presses, each step using what the ones before it set up.
int main(int argc, char** argv) {
    std::string root;
    std::vector<std::string> starts;
    std::vector<int> presses;
    int cmdActive = 0;
    bool profile = false;
    std::string profileName;
    bool profileNamed = false;
    std::string menu;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        // Checked ahead of the single options, so their branches can take the next argument
        // without running past the end. That argument is taken even when it begins with "-":
        // "--press -1" reads as a number here and is refused when the buttons are pressed.
        const bool takesValue =
            arg == "--root" || arg == "--start" || arg == "--cmdactive" || arg == "--press";
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (takesValue && !hasValue) {
            return tools::MissingValue("cvmenu", arg, kUsage);
        } else if (arg == "--root" && hasValue) {
            root = argv[++i];
        } else if (arg == "--start" && hasValue) {
            starts.push_back(argv[++i]);
        } else if (arg == "--cmdactive" && hasValue) {
            if (!ParseInt(argv[++i], cmdActive)) return Usage();
        } else if (arg == "--press" && hasValue) {
            int n = 0;
            if (!ParseInt(argv[++i], n)) return Usage();
            presses.push_back(n);
        } else if (arg == "--profile") {
            profile = true;
            // The name is optional, so an argument that begins with "-" is left to be read as the
            // next option. A bare word right after --profile is always taken as the name, not as
            // MENU.
            if (hasValue && argv[i + 1][0] != '-') {
                profileName = argv[++i];
                profileNamed = true;
            }
        } else if (!arg.empty() && arg[0] != '-' && menu.empty()) {
            menu = arg;
        } else if (tools::IsOption(arg)) {
            return tools::UnknownOption("cvmenu", arg, kUsage);
        } else {
            // A second menu name, a lone "-" or an empty argument ends up here.
            return Usage();
        }
    }
    // Profile mode needs no menu; one given beside it is not read, as Profile returns first.
    if (!profile && menu.empty()) return Usage();
    // Done before the root is set up, while the current folder is still the one cvmenu was started
    // in.
    menu = StartedFrom(menu);
    for (std::string& s : starts)
        s = StartedFrom(s);

    const std::filesystem::path resolved = win::ResolveRoot(root);
    std::string rootError;
    if (!win::CheckRoot(resolved, rootError)) {
        std::fprintf(stderr, "cvmenu: %s\n", rootError.c_str());
        return 1;
    }
    // A failure is reported but does not end the run.
    const cvinstall::InstallResult installed = cvinstall::EnsureDefaultInstallation();
    if (installed.outcome == cvinstall::InstallOutcome::Failed)
        std::fprintf(stderr, "cvmenu: %s\n", Utf8(installed.message).c_str());
    if (profile) return Profile(win::Utf8ToWide(profileName), profileNamed);

    ed::Session& session = ed::session();
    session.setStdout(true);
    // Both are in place before any file is loaded or button pressed, so that the presses find the
    // printing sender.
    SetErrorHandler(new ACADErrorHandler());
    SetCommandSender(new PrintingSender());

    std::vector<std::wstring> files;
    for (const std::string& s : starts)
        files.push_back(win::Utf8ToWide(s));
    // Files given with --start replace the installed ones; they are not added to them.
    if (starts.empty()) files = CV_Application::InstalledStartFiles();
    CV_Application::LoadStartFiles(files);

    const std::wstring wideMenu = win::Utf8ToWide(menu);
    ModelMenuPanel panel;
    CV_Application::LoadMenuFile(&panel, wideMenu.c_str());
    if (panel.Format() == NoMenu) {
        std::fprintf(stderr, "cvmenu: %s: no menu read\n", menu.c_str());
        return 1;
    }
    std::printf("menu %s %zu %s\n", panel.Format() == OwnMenu ? "own" : "tarvix", panel.Buttons().size(),
                Utf8(panel.MenuFile()).c_str());

    // Buttons can share one component, and the number at the end of each line shows which do.
    // Components are numbered by first appearance, since emplace keeps an existing entry: if
    // buttons 1 and 3 share one and button 2 has its own, the lines end in comp 1, comp 2, comp 1.
    std::map<const ButtonComp*, int> numbers;
    Pictures pictures;
    int n = 0;
    for (const auto& button : panel.Buttons()) {
        ++n;
        ButtonComp* comp = button->comp;
        const int k = numbers.emplace(comp, static_cast<int>(numbers.size()) + 1).first->second;
        const std::string args = Utf8(comp->GetArgs());
        if (!button->tarvix) {
            std::string shape = "T";
            // Any code other than the two tested stays "T". The cast below relies on 0x10000004
            // being borne by RadioButtonComp objects only.
            if (comp->TypeCode() == 0x10000003)
                shape = "G";
            else if (comp->TypeCode() == 0x10000004) {
                // Appended, not put before a temporary (GCC 12's -Wrestrict).
                shape = "R";
                shape += std::to_string(static_cast<RadioButtonComp*>(comp)->GetFamilyId());
            }
            // The two pictures fall back separately: when only the "off" file reads, the line
            // shows its name beside defbuton.bmp. Bitmap number 0 keeps both defaults without a
            // look at the disk.
            std::wstring off = L"defbutof.bmp";
            std::wstring on = L"defbuton.bmp";
            if (button->bitmapNumber != 0) {
                const std::wstring folder = MenuBitmapFolder(button->menuFile) + L"\\";
                if (pictures.Reads(folder, ButtonBitmapName(button->bitmapNumber, false)))
                    off = ButtonBitmapName(button->bitmapNumber, false);
                if (pictures.Reads(folder, ButtonBitmapName(button->bitmapNumber, true)))
                    on = ButtonBitmapName(button->bitmapNumber, true);
            }
            std::printf("button %d %s %d %d \"%s\" \"%s\" %d %d %d %s %s comp %d\n", n, shape.c_str(),
                        comp->GetExeId(), comp->GetSubId(), args.c_str(), Utf8(comp->GetComment()).c_str(),
                        button->bitmapNumber, button->x, button->y, Utf8(off).c_str(), Utf8(on).c_str(), k);
        } else {
            const TvxButtonType& t = button->type;
            std::string type = "T";
            if (t.type == L'G')
                type = "G";
            else if (t.type == L'R' || t.type == L'r')
                type = std::string(1, static_cast<char>(t.type)) + std::to_string(t.familyId);
            const RECT& r = button->rect;
            // The rectangle goes out as left, top, width and height: left 10 and right 42 print as
            // 10 and 32.
            std::printf("button %d %s %d %d \"%s\" \"%s\" %d %d %d %d %d,%d,%d,%d comp %d\n", n, type.c_str(),
                        comp->GetExeId(), comp->GetSubId(), args.c_str(), Utf8(button->text).c_str(), r.left,
                        r.top, r.right - r.left, r.bottom - r.top, t.colours[0], t.colours[1], t.colours[2],
                        t.colours[3], k);
        }
    }
    // Puts the listing out before the presses, whose error message goes to the other stream.
    std::fflush(stdout);

    if (!presses.empty()) {
        AcApDocument* doc = acDocManager->newDocument();
        if (doc) {
            // CMDACTIVE as asked: a running command (1), a transparent one (2), a script (4),
            // a LISP expression (32).
            if (cmdActive & 1) ed::docState(doc).commandStack.push_back(L"LINE");
            if (cmdActive & 2) session.setTransparentRunning(true);
            if (cmdActive & 4) session.setScriptRunning(true);
            if (cmdActive & 32) ed::docState(doc).lispDepth += 1;
        }
        // Presses run in the order given, and a repeated number presses again. Numbers are those
        // of the listing, from 1, so button 1 is index 0. A number outside the list ends the run
        // with status 1, after the presses before it have been sent.
        for (int press : presses) {
            if (press < 1 || press > static_cast<int>(panel.Buttons().size())) {
                std::fprintf(stderr, "cvmenu: no button %d\n", press);
                acDocManager->closeAll();
                return 1;
            }
            panel.Buttons()[static_cast<std::size_t>(press) - 1]->comp->Press();
        }
        // Taken back before closeAll, so the drawing does not close with the asked-for states
        // still set. The command stack is emptied whole, while lispDepth loses just the one level
        // added above.
        if (doc) {
            ed::docState(doc).commandStack.clear();
            if (cmdActive & 2) session.setTransparentRunning(false);
            if (cmdActive & 4) session.setScriptRunning(false);
            if (cmdActive & 32) ed::docState(doc).lispDepth -= 1;
        }
        acDocManager->closeAll();
    }
    std::fflush(stdout);
    return 0;
}
