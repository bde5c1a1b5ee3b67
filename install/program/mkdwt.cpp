// mkdwt FILE: writes an empty drawing (the host's defaults, nothing drawn),
// the template the installation offers for new drawings. A step of the
// build, not a program for users: it is made beside the installation's
// build files, not in bin/.
#include <cstdio>
#include <string>

#include "db/AcDbDatabase.h"
#include "db/AcDbHostApplicationServices.h"
#include "win/TextCodec.h"

namespace {
constexpr const char* kUsage = "usage: mkdwt FILE\n  writes an empty drawing to FILE\n";
} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs(kUsage, stderr);
        return 2;
    }
    AcDbDatabase db(true);
    acdbHostApplicationServices()->setWorkingDatabase(&db);
    const std::wstring file = win::Utf8ToWide(argv[1]);
    const Acad::ErrorStatus es = db.saveAs(file.c_str(), false);
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    if (es != Acad::eOk) {
        std::fprintf(stderr, "mkdwt: %s cannot be written: %ls\n", argv[1], acadErrorStatusText(es));
        return 1;
    }
    return 0;
}
