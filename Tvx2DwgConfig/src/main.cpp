// Tvx2DwgConfig: the configurator of the Tarvix conversion settings.
//
// At every start it writes the missing defaults of the conversion settings
// tree and reads the tree into its working configuration. The property sheet
// that shows and edits it is not part of this build yet, so the program ends
// there.
//
//     Tvx2DwgConfig [--root DIR]
//
// The stand-in machine is --root, else CORVANE_ROOT, else the default root.

#include <cstdio>
#include <string>
#include <string_view>

#include "ConversionTree.h"
#include "ProfileDoc.h"
#include "TVX2DWG.h"
#include "win/CodePage.h"
#include "win/WinPath.h"

namespace {

// Message boxes go to the error stream while there is no window to own them.
void ShowMessage(const ConfigMessage& message) {
    std::wstring line = message.caption.empty() ? message.text : message.caption + L": " + message.text;
    std::fprintf(stderr, "%s\n", win::WideToUtf8(line).c_str());
}

} // namespace

int main(int argc, char** argv) {
    std::string root;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--root" && i + 1 < argc) {
            root = argv[++i];
        } else if (arg.starts_with("--root=")) {
            root = arg.substr(7);
        } else {
            std::fprintf(stderr, "usage: Tvx2DwgConfig [--root DIR]\n");
            return 2;
        }
    }
    win::ResolveRoot(root);

    convtree::WriteConversionDefaults(convtree::kRootW, convtree::DefaultsWriter::Configurator);

    CProfileDoc document;
    document.Settings().Clear();
    CTVX2DWG(ShowMessage).ReadAll(&document.Settings());
    return 0;
}
