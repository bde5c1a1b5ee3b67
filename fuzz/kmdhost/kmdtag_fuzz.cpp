// Builds a result-buffer chain from the bytes (a group code chosen from the
// codes a tag holds, then its value) and reads it as an element tag. The
// reader must end with a result, whatever the chain.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "kmdhost/XData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static constexpr short kCodes[] = {-3, 1001, 1002, 1070, 1000, 1005, 1040, 1071, 1002, 1002, 8, 10};
    resbuf* head = nullptr;
    resbuf** tail = &head;
    std::size_t i = 0;
    while (i < size) {
        const short code = kCodes[data[i++] % (sizeof kCodes / sizeof kCodes[0])];
        resbuf* rb = nullptr;
        if (code == 1002 || code == 1000 || code == 1001 || code == 1005 || code == 8) {
            // A text: a brace, or up to 8 bytes of text.
            std::wstring text;
            const std::size_t n = i < size ? data[i++] % 9 : 0;
            for (std::size_t k = 0; k < n && i < size; ++k)
                text += static_cast<wchar_t>(data[i++] % 2 ? L'{' : L'}' + (data[i - 1] & 0x3f));
            rb = acutBuildList(code, text.c_str(), 0);
        } else if (code == -3) {
            rb = acutNewRb(-3);
        } else {
            rb = acutNewRb(code);
            std::uint8_t value[8] = {};
            for (std::size_t k = 0; k < sizeof value && i < size; ++k)
                value[k] = data[i++];
            if (code == 1040) std::memcpy(&rb->resval.rreal, value, sizeof(double));
            if (code == 1070) std::memcpy(&rb->resval.rint, value, sizeof(short));
            if (code == 1071) std::memcpy(&rb->resval.rlong, value, sizeof(std::int32_t));
        }
        if (!rb) continue;
        *tail = rb;
        tail = &rb->rbnext;
    }
    XDataReadChain(head);
    short v = 0;
    for (int ok = XDataNextInt(&v, 1); ok; ok = XDataNextInt(&v, 0)) {
    }
    for (const wchar_t* t = XDataNextText(1); t; t = XDataNextText(0)) {
    }
    XDataGetHandle(3);
    acutRelRb(head);
    return 0;
}
