// Arbitrary bytes as the stream of records a peer sends: each whole record is
// taken, and its payload read as the fields its first byte picks, or as
// automation values (VARIANTs, SAFEARRAYs, nesting) when its code is odd.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "com/OleAuto.h"
#include "com/RemoteObjects.h"
#include "win/IpcRecord.h"

namespace {

void ReadFields(const win::ipc::Bytes& payload) {
    win::ipc::Reader r(payload);
    std::uint8_t pick = 0;
    while (r.U8(pick)) {
        std::uint32_t u32 = 0;
        std::uint64_t u64 = 0;
        double f = 0;
        std::wstring text;
        win::ipc::Bytes blob;
        switch (pick % 5) {
        case 0:
            r.U32(u32);
            break;
        case 1:
            r.U64(u64);
            break;
        case 2:
            r.F64(f);
            break;
        case 3:
            r.Text(text);
            break;
        default:
            r.Blob(blob);
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> rest(data, size);
    win::ipc::Record record;
    std::size_t used = 0;
    std::string reason;
    while (win::ipc::TakeRecord(rest, record, used, reason) == win::ipc::FrameResult::kComplete) {
        if (record.code % 2) {
            win::ipc::Reader in(record.payload);
            VARIANT v;
            // Values from a process that is not there: their objects are proxies that reach nobody.
            while (com::remote::ReadVariant(in, 1, v))
                VariantClear(&v);
        } else {
            ReadFields(record.payload);
        }
        rest = rest.subspan(used);
    }
    return 0;
}
