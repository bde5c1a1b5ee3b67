// The framework's program entry for the suite's dialog programs: it runs the
// program's one application object (ui/WinApp.h), as the platform's entry
// does for a framework program.
#include "ui/WinAppMain.h"

int main(int argc, char** argv) {
    return ui::RunWinApp(argc, argv);
}
