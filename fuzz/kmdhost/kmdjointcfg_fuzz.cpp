// KMDJOINT.CFG from any bytes over a small component table: the view stays
// one the dialog knows, the flags stay 0 or 1, and the file written from what
// was read reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kmdhost/JointDialog.h"
#include "kmdhost/JointTable.h"

namespace {

bool TableLoaded() {
    static const int loaded = JointTableLoadBytes("[S1] [Screw] [V] [] [] [] [] [] [] [] [] [] []\n"
                                                  "[S2] [Other] [V] [] [] [] [] [] [] [] [] [] []\n"
                                                  "\\2\n[D1] [Disk] [V] [] [S1] [] [] [] [] [] [] [] []\n"
                                                  "[D2] [Disk 2] [V] [] [] [] [] [] [] [] [] [] []\n",
                                                  L"FUZZ.KML");
    return loaded == 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!TableLoaded()) std::abort();
    JointConfigParse(std::string_view(reinterpret_cast<const char*>(data), size));
    const JointDialogState& s = JointDialog();
    if (s.view < 0 || s.view > 4 || (s.preview != 0 && s.preview != 1) || s.sizePosition < 0 ||
        s.sizePosition > 99999)
        std::abort();
    const std::string once = JointConfigText();
    JointConfigParse(once);
    if (JointConfigText() != once) std::abort();
    return 0;
}
