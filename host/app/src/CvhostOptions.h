// The command line of cvhost.
#pragma once

#include <string>
#include <vector>

struct CvhostOptions {
    bool help = false;
    bool version = false;
    bool commands = false; // list the host commands and end
    std::string root;
    std::vector<std::string> modules;
    std::string open, script, save, dxf;
    std::string png, svg;  // pictures of the current view, written at the end
    bool readOnly = false; // the drawing of --open is opened read-only
};

// Parses the arguments (without the program name). False with a message for
// an unknown option or a missing value.
bool parseCvhostOptions(const std::vector<std::string>& args, CvhostOptions& out, std::string& error);
const char* cvhostUsage();
