// Arbitrary bytes as the user's action lines on a DCL dialog with one tile
// of each common kind, driven as a script drives it; the end of the input
// cancels the dialog.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "ed/AcApDocManager.h"
#include "ed/EdSession.h"
#include "ed/InputSource.h"
#include "ui/adsdlg.h"
#include "win/TextCodec.h"
#include "win/WinPath.h"

namespace {

// Writes a fixed DCL file once, then for each input loads it, opens its probe dialog and lets the
// input's text drive it as a script. The path kept here also marks the setup as done. The document
// outlives each input, so every run unloads the dialog file and clears the session's transcript
// and errors.
std::wstring g_dcl;

// In a raw string the \n in the list values stays a backslash and an n, left for the DCL reader to
// interpret.
const char* kDialog = R"(probe : dialog {
  label = "Probe";
  : edit_box { key = "name"; label = "Name"; edit_limit = 12; }
  : toggle { key = "twice"; label = "Twice"; }
  : boxed_radio_row { key = "kind"; : radio_button { key = "a"; label = "A"; } : radio_button { key = "b"; label = "B"; } }
  : popup_list { key = "pattern"; list = "one\ntwo\nthree"; }
  : list_box { key = "rows"; list = "a\nb\nc"; multiple_select = true; }
  : slider { key = "level"; min_value = -10; max_value = 10; }
  : image_button { key = "picture"; width = 8; aspect_ratio = 1.0; }
  ok_cancel_help;
}
)";

void setUp() {
    if (!g_dcl.empty()) return;
    std::string pattern = (std::filesystem::temp_directory_path() / "dialogactions-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    win::ResetForTests(pattern);
    acDocManager->newDocument();
    const std::filesystem::path file = std::filesystem::path(pattern) / "probe.dcl";
    std::ofstream(file, std::ios::binary) << kDialog;
    g_dcl = win::Utf8ToWide(file.string());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    setUp();
    int id = -1;
    // The DCL text never depends on the input, so a failed load is a broken setup and aborts.
    if (ads_load_dialog(g_dcl.c_str(), &id) != RTNORM) std::abort();
    ads_hdlg dialog = nullptr;
    if (ads_new_dialog(L"probe", id, nullptr, &dialog) == RTNORM) {
        ed::ScriptInput input(std::string_view(reinterpret_cast<const char*>(data), size));
        // The input must be in place before the dialog starts, and popped before this block
        // destroys it.
        ed::session().pushInput(&input);
        int status = 0;
        ads_start_dialog(dialog, &status);
        ed::session().popInput(&input);
    }
    // Stands outside the block so that the load is undone even when no dialog could be opened.
    ads_unload_dialog(id);
    ed::session().clearTranscript();
    ed::session().resetErrors();
    return 0;
}
