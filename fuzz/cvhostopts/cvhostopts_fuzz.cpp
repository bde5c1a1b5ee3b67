// Arbitrary bytes as cvhost's arguments, one a line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "CvhostOptions.h"

// Splits the input at newlines and passes the pieces to the option parser, ignoring its result.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        const std::size_t nl = rest.find('\n');
        args.emplace_back(rest.substr(0, nl));
        // Without this break, npos + 1 would wrap to 0, remove nothing and loop forever; "a\n\nb"
        // gives "a", "" and "b".
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
    }
    CvhostOptions options;
    std::string error;
    parseCvhostOptions(args, options, error);
    return 0;
}
