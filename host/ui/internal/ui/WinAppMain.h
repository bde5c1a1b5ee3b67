// The start of a stand-alone dialog program of the suite, which the
// platform's program entry does for the application object (ui/WinApp.h).
#pragma once

namespace ui {

// Runs the program's one CWinApp-derived object from main and returns the
// exit code. Arguments: [--root DIR] and the rest as the command line
// (m_lpCmdLine). The program's root is set (--root or CORVANE_ROOT); its
// user input comes from the terminal (one line per action, the dialog shown
// as a text form) or, when standard input is not a terminal, from the lines
// of standard input as a script; then InitInstance and ExitInstance run.
int RunWinApp(int argc, char** argv);

} // namespace ui
