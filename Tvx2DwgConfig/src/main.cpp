// Tvx2DwgConfig: the configurator of the Tarvix conversion settings.
//
// At every start it writes the missing defaults of the conversion settings
// tree and reads the tree into its working configuration. The property sheet
// that shows and edits it is not part of this build yet, so the program ends
// there.
//
//     Tvx2DwgConfig [--root DIR]
//
// The stand-in machine is --root, else CORVANE_ROOT, else the default root;
// the C runtime's start chooses it before wmain runs.

#include <climits>
#include <cstdio>
#include <string>
#include <string_view>

#include "ConversionTree.h"
#include "ProfileDoc.h"
#include "TVX2DWG.h"
#include "win/CodePage.h"

namespace {

// Message boxes go to the error stream (the terminal's UTF-8) while there is
// no window to own them.
void ShowMessage(const ConfigMessage& message) {
    const std::wstring line = message.caption.empty() ? message.text : message.caption + L": " + message.text;
    std::string bytes;
    if (!line.empty() && line.size() < INT_MAX / 4) {
        const int length = static_cast<int>(line.size());
        bytes.resize(static_cast<std::size_t>(length) * 4);
        const int n = WideCharToMultiByte(CP_UTF8, 0, line.data(), length, bytes.data(),
                                          static_cast<int>(bytes.size()), nullptr, nullptr);
        bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    std::fprintf(stderr, "%s\n", bytes.c_str());
}

} // namespace

constexpr const char* kUsage = "usage: Tvx2DwgConfig [--root DIR]\n"
                               "Writes the missing defaults of the Tarvix conversion settings and reports\n"
                               "what it read from them.\n";

int wmain(int argc, wchar_t* argv[]) {
    if (argc == 2 && (std::wstring_view(argv[1]) == L"--help" || std::wstring_view(argv[1]) == L"-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc > 1) {
        std::fputs(kUsage, stderr);
        return 1;
    }

    const int written =
        convtree::WriteConversionDefaults(convtree::kRootW, convtree::DefaultsWriter::Configurator);
    std::printf("Tvx2DwgConfig: wrote %d missing default values below HKEY_LOCAL_MACHINE\\%.*s\n", written,
                static_cast<int>(convtree::kRoot.size()), convtree::kRoot.data());

    CProfileDoc document;
    CConversionSettings& read = document.Settings();
    read.Clear();
    const int ok = CTVX2DWG(ShowMessage).ReadAll(&read);
    std::printf("Tvx2DwgConfig: read %zu layer, %zu pen-to-layer, %zu pen, %zu line weight, %zu fill and "
                "%zu linestyle entries, %d font sets%s\n",
                read.Layer2Layer.size(), read.Pen2Layer.size(), read.Pen.size(), read.LineWeight.size(),
                read.Fill.size(), read.Linestyle.size(), read.FontSetCount(), ok ? "" : " (incomplete)");
    return ok ? 0 : 1;
}
