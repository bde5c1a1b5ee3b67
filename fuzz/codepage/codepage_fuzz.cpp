// Arbitrary bytes through the code-page conversions, as module code and the
// stand-in use them: the platform's calls with and without an output buffer
// (sizes must agree) and the stand-in's own decoders. Code page 1252 text
// must come back unchanged where every byte is mapped.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "win/CodePage.h"
#include "win/TextCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const int n = static_cast<int>(size);
    for (UINT cp : {static_cast<UINT>(CP_ACP), static_cast<UINT>(CP_UTF8), 1252u}) {
        const int need = MultiByteToWideChar(cp, 0, bytes.data(), n, nullptr, 0);
        if (need < 0) std::abort();
        std::vector<wchar_t> wide(static_cast<std::size_t>(need) + 1);
        const int got = MultiByteToWideChar(cp, 0, bytes.data(), n, wide.data(), need);
        if (size > 0 && got != need) std::abort();
        // A buffer one short must fail, not overrun.
        if (need > 1) MultiByteToWideChar(cp, 0, bytes.data(), n, wide.data(), need - 1);
        const int back = WideCharToMultiByte(cp, 0, wide.data(), got, nullptr, 0, nullptr, nullptr);
        std::vector<char> narrow(static_cast<std::size_t>(back) + 1);
        WideCharToMultiByte(cp, 0, wide.data(), got, narrow.data(), back, nullptr, nullptr);
    }
    const std::wstring fromCp = win::Cp1252ToWide(bytes);
    bool lossy = false;
    const std::string again = win::WideToCp1252(fromCp, &lossy);
    if (!lossy && again != bytes) std::abort();
    const std::wstring fromUtf8 = win::Utf8ToWide(bytes);
    win::WideToUtf8(fromUtf8);
    win::Utf16ToWide(win::WideToUtf16(fromUtf8));
    win::FoldUpper(fromCp);
    return 0;
}
