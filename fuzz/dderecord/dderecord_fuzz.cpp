// Arbitrary bytes as the stream of records a peer sends: each whole record is
// taken and its payload read as the DDE record its code names (a request of a
// DDE method, or one of the replies when the code is another).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "com/DdeWire.h"
#include "win/IpcRecord.h"

namespace {

template <class T> void ReadAs(const win::ipc::Bytes& payload) {
    win::ipc::Reader in(payload);
    T value;
    com::dde::Read(in, value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> rest(data, size);
    win::ipc::Record record;
    std::size_t used = 0;
    std::string reason;
    while (win::ipc::TakeRecord(rest, record, used, reason) == win::ipc::FrameResult::kComplete) {
        switch (record.code) {
        case com::dde::kMethodConnect:
            ReadAs<com::dde::ConnectRequest>(record.payload);
            break;
        case com::dde::kMethodTransaction:
            ReadAs<com::dde::TransactionRequest>(record.payload);
            break;
        case com::dde::kMethodDisconnect:
            ReadAs<com::dde::DisconnectRequest>(record.payload);
            break;
        default:
            ReadAs<com::dde::ConnectReply>(record.payload);
            ReadAs<com::dde::TransactionReply>(record.payload);
            break;
        }
        rest = rest.subspan(used);
    }
    return 0;
}
