// The command line of cvhost.
#pragma once

#include <string>
#include <vector>

struct CvhostOptions {
    bool help = false;
    bool version = false;
    bool commands = false; // list the host commands and end
    bool serve = false;    // after the script, serve other programs and read input until QUIT or SIGTERM
    std::string root;
    std::vector<std::string> modules;
    std::string open, script, save, dxf;
    // The host's own start options: /p the profile to start with (a profile
    // file or a name), /t the template of the first drawing. Host options
    // cvhost does not know (/CRVN"Name") are kept for the modules, which read
    // them from the process's command line (GetCommandLineW).
    std::string profile, drawingTemplate;
    std::vector<std::string> hostOptions;
    std::string png, svg;  // pictures of the current view, written at the end
    bool readOnly = false; // the drawing of --open is opened read-only
    // The outside programs on the machine: "" (as the root has them),
    // "installed" (registered, started by automation) or "running" (also
    // started now); the modeller also "sketch" (running with a sketch in
    // edit) and its version.
    std::string spreadsheet, modeller;
    long modellerMajor = 9, modellerMinor = 0;
};

// Parses the arguments (without the program name). False with a message for
// an unknown option or a missing value.
bool parseCvhostOptions(const std::vector<std::string>& args, CvhostOptions& out, std::string& error);
const char* cvhostUsage();
