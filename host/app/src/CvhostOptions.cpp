/*
 * Turns the argument list into a CvhostOptions in one pass from left to right, and holds the help
 * text. Each argument is compared with the known options; one that takes a value uses up the next
 * argument too. Slash arguments are told apart from Linux paths by their form, and the modeller's
 * value is split into mode and version by a helper. The first error ends the pass with a message
 * and leaves the options filled as far as it got. The check that concerns two options runs after
 * the pass, so their order does not matter.
 */
#include "CvhostOptions.h"

#include <algorithm>
#include <cctype>

namespace {

// "/NAME", directly followed by its value if any (/CRVN"Name"); a Linux path
// ("/tmp/x", "/x.dwg") is none: before a quote there is no further slash or dot.
bool isHostOption(const std::string& a) {
    // The cast is needed because isalpha is undefined for negative char values, which bytes of
    // UTF-8 text can be.
    if (a.size() < 2 || a[0] != '/' || !std::isalpha(static_cast<unsigned char>(a[1]))) return false;
    // The end of the name: the first quote, or the whole length without one, as npos is the
    // largest value.
    const std::size_t end = std::min(a.find('"'), a.size());
    // In /CRVN"a.b" the quote is at 5 and the dot at 7, so it is an option; in /x.dwg the dot at 2
    // comes before the end at 6, so it is a path. A single name such as /tmp counts as an option.
    return a.find_first_of("/.", 1) >= end;
}

// "MODE" or "MODE:MAJOR.MINOR" of --modeller.
bool parseModeller(const std::string& value, CvhostOptions& out) {
    const std::size_t colon = value.find(':');
    // Without a colon substr takes the whole value. The mode is stored before it is checked, so a
    // refused one stays in out.
    out.modeller = value.substr(0, colon);
    if (out.modeller != "installed" && out.modeller != "running" && out.modeller != "sketch") return false;
    // Without a version the numbers in out stay as they are, 9 and 0 by default.
    if (colon == std::string::npos) return true;
    const std::string version = value.substr(colon + 1);
    const std::size_t dot = version.find('.');
    auto number = [](const std::string& text, long& into) {
        // At most four digits, so stol can neither throw nor overflow; signs and blanks are
        // refused.
        if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
            return false;
        into = std::stol(text);
        return true;
    };
    // ":11" gives 11 and 0, ":11.2" gives 11 and 2. ":11." fails on the empty minor part and
    // ":1.2.3" on the dot left in "2.3". The comma expression sets the minor number to 0, so that
    // the default or an earlier option's value does not remain.
    return number(version.substr(0, dot), out.modellerMajor) &&
           (dot == std::string::npos ? (out.modellerMinor = 0, true)
                                     : number(version.substr(dot + 1), out.modellerMinor));
}

} // namespace

// The caller passes a fresh out, as nothing is reset here. Modules and host options add up, while
// a repeated option with a single value keeps the last one. The error text is set only when false
// is returned.
bool parseCvhostOptions(const std::vector<std::string>& args, CvhostOptions& out, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Fetches the value of the current option. An empty argument counts as missing, but one
        // that begins with a dash is taken as the value like any other.
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = "option " + a + " needs a value";
                return false;
            }
            // Moves the loop's own index, captured by reference, so that the value is not read as
            // an option next.
            into = args[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            // Only sets the flag: the remaining arguments are still parsed, and an unknown one
            // still fails.
            out.help = true;
        } else if (a == "--version") {
            out.version = true;
        } else if (a == "--serve") {
            out.serve = true;
        } else if (a == "--commands") {
            out.commands = true;
        } else if (a == "--root") {
            if (!value(out.root)) return false;
        } else if (a == "--load") {
            std::string m;
            if (!value(m)) return false;
            // Kept in the order given.
            out.modules.push_back(m);
        } else if (a == "--open") {
            if (!value(out.open)) return false;
        } else if (a == "--read-only") {
            out.readOnly = true;
        } else if (a == "--script") {
            if (!value(out.script)) return false;
        } else if (a == "--save") {
            if (!value(out.save)) return false;
        } else if (a == "--dxf") {
            if (!value(out.dxf)) return false;
        } else if (a == "/p" || a == "/P") {
            // This branch and the one for /t must stand before isHostOption, which would accept
            // them too and leave their value to be taken for a drawing.
            if (!value(out.profile)) return false;
        } else if (a == "/t" || a == "/T") {
            if (!value(out.drawingTemplate)) return false;
        } else if (isHostOption(a)) {
            // Stored whole, with the slash and any quoted value.
            out.hostOptions.push_back(a);
        } else if (a == "--spreadsheet") {
            if (!value(out.spreadsheet)) return false;
            if (out.spreadsheet != "installed" && out.spreadsheet != "running") {
                error = "option --spreadsheet takes installed or running";
                return false;
            }
        } else if (a == "--modeller") {
            std::string m;
            if (!value(m)) return false;
            if (!parseModeller(m, out)) {
                error = "option --modeller takes installed, running or sketch, optionally with :MAJOR.MINOR";
                return false;
            }
        } else if (a == "--png") {
            if (!value(out.png)) return false;
        } else if (a == "--svg") {
            if (!value(out.svg)) return false;
        } else if (!a.empty() && a[0] != '-') {
            // A drawing named on the command line is opened, as the host does.
            if (!out.open.empty()) {
                // An earlier --open leads here as well, since both forms fill the same field.
                error = "more than one drawing given: " + out.open + " and " + a;
                return false;
            }
            // Absolute Linux paths arrive here too, having failed the test for host options.
            out.open = a;
        } else {
            // Reached by unknown arguments with a leading dash, a lone dash included, and by an
            // empty argument.
            error = "unknown option " + a;
            return false;
        }
    }
    // Checked only now because --read-only may come before the drawing; one named without --open
    // is just as good.
    if (out.readOnly && out.open.empty()) {
        error = "option --read-only needs --open";
        return false;
    }
    return true;
}

// Returns a string literal, which the caller must not free. The text is written by hand: a new
// option in the parser, or another default version in CvhostOptions, has to be entered here as
// well.
const char* cvhostUsage() {
    return "Usage: cvhost [--root DIR] [--load MODULE]... [--open FILE | FILE] [--read-only]\n"
           "              [--script FILE] [--save FILE] [--dxf FILE] [--png FILE] [--svg FILE] [--commands]\n"
           "              [--serve]\n"
           "              [--spreadsheet installed|running] [--modeller "
           "installed|running|sketch[:MAJOR.MINOR]]\n"
           "\n"
           "  --root DIR      the stand-in machine (drives, registry, installation); else $CORVANE_ROOT,\n"
           "                  else ~/.local/share/corvane\n"
           "  --load MODULE   load a plug-in module (a name from the program's folder or a path); "
           "repeatable\n"
           "  --open FILE     open a drawing (else a new drawing is started); FILE alone does the same\n"
           "  --read-only     open it read-only: it works, but cannot be saved over its file\n"
           "  --script FILE   run a script: one input per line, a command and then its answers;\n"
           "                  an empty line is Enter\n"
           "  --save FILE     save the drawing after the script\n"
           "  --dxf FILE      export the drawing as DXF after the script\n"
           "  /p PROFILE      start with that profile of the host (a profile file .arg is imported\n"
           "                  first): its start-up modules, support path and QNEW template\n"
           "  /t TEMPLATE     the first drawing starts from this template\n"
           "  /NAME...        other start options of the host: passed on to the modules' command line\n"
           "  --png FILE      a picture of the current view as the screen shows it (PNG)\n"
           "  --svg FILE      the same picture as SVG\n"
           "  --spreadsheet installed|running\n"
           "                  the spreadsheet program on the machine (\"Excel.Application\"): registered, "
           "or\n"
           "                  also started now; its calls are logged in ROOT/office/spreadsheet.log\n"
           "  --modeller installed|running|sketch[:MAJOR.MINOR]\n"
           "                  the 3D modeller (\"Inventor.Application\", version 9.0 unless given); sketch:\n"
           "                  started with a sketch in edit; its calls go to ROOT/office/modeller.log\n"
           "  --serve         after the script, serve the other programs of the root (windows, messages,\n"
           "                  automation) and read commands from standard input until QUIT or SIGTERM\n"
           "  --commands      list the host's commands, then those of the modules of --load, and end\n"
           "  --version       print the version\n"
           "  --help          print this help\n"
           "\n"
           "Without --script, cvhost reads commands from the terminal (\"Command:\"), or a script from\n"
           "standard input when that is not a terminal. QUIT and CLOSE offer to save a changed drawing,\n"
           "except when --save or --dxf write it at the end.\n";
}
