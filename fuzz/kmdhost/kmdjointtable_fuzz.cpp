// The joint component table from any bytes: the reader ends with a table or a
// report, and selecting, listing and the change check stay within the lists.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "kmdhost/JointTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (!JointTableLoadBytes(bytes, L"FUZZ.KML")) {
        for (int c = 0; c < kJointComponents; ++c)
            if (JointTableAvailableCount(c) != 0) std::abort();
        return 0;
    }
    // Select by the first bytes, then walk every list as the dialog does.
    for (int c = 0; c < kJointComponents; ++c) {
        const int n = c < static_cast<int>(size) ? data[c] % 4 - 1 : 0;
        JointTableSelect(c, n);
    }
    for (int c = 0; c < kJointComponents; ++c) {
        const int count = JointTableAvailableCount(c);
        int listed = 0;
        for (const wchar_t* name = JointTableEntryName(c, 1); name; name = JointTableEntryName(c, 0))
            ++listed;
        const int position = JointTableSelectedPosition(c);
        if (listed != count || position < 0 || (count > 0 && position >= count) ||
            (count == 0 && position != 0))
            std::abort();
        if (JointTableVariantAt(c, count) || JointTableNameAt(c, count)) std::abort();
        (void)JointTableRotationAt(c, position);
        (void)JointTableListChanged(c);
        (void)JointTableListChanged(c);
    }
    JointTableFree();
    return 0;
}
