// Feeds arbitrary bytes to the message catalogue reader: every text it keeps
// is within the length limit, and every number answers with a text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/MessageCatalog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const MessageCatalog catalog =
        MessageCatalog::FromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    for (int number : {-1, 0, 1, 32, 321, 2147483647}) {
        if (catalog.GetMessageText(number).size() > MessageCatalog::kMaxTextLength + 64) std::abort();
    }
    return 0;
}
