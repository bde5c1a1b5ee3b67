// The records that processes of one root exchange over their sockets, and the
// checked reading and writing of their fields.
//
// A record on the wire (little-endian):
//   u32 length of what follows (kRecordHeadBytes .. kMaxRecordBytes)
//   u8  kind (kRequest or kReply)
//   u32 method of a request, status (an HRESULT) of a reply
//   u64 request id (a reply carries the id of its request)
//   the payload
// Payload fields are written by Writer and read by Reader: every count and
// length is checked against the bytes left before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace win::ipc {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kRequest = 1;
inline constexpr std::uint8_t kReply = 2;
// Kind, method or status and id.
inline constexpr std::uint32_t kRecordHeadBytes = 1 + 4 + 8;
// A larger record is refused before its bytes are read.
inline constexpr std::uint32_t kMaxRecordBytes = 16u << 20;

struct Record {
    std::uint8_t kind = 0;
    std::uint32_t code = 0; // method of a request, status of a reply
    std::uint64_t id = 0;
    Bytes payload;
};

enum class FrameResult { kComplete, kNeedMore, kBad };

// Takes the first record of `bytes`: kComplete with the record and the bytes it
// used, kNeedMore when the bytes end inside it, kBad (with the reason) when its
// length or kind is out of bounds — known as soon as the length is there.
FrameResult TakeRecord(std::span<const std::uint8_t> bytes, Record& record, std::size_t& used,
                       std::string& reason);

// The whole record with its length in front.
Bytes EncodeRecord(const Record& record);

class Writer {
public:
    void U8(std::uint8_t v) { m_bytes.push_back(v); }
    void U16(std::uint16_t v);
    void U32(std::uint32_t v);
    void U64(std::uint64_t v);
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void F64(double v);
    // Count of characters, then each as u32.
    void Text(std::wstring_view text);
    // Count of bytes, then the bytes.
    void Blob(std::span<const std::uint8_t> bytes);

    const Bytes& bytes() const { return m_bytes; }
    Bytes take() { return std::move(m_bytes); }

private:
    Bytes m_bytes;
};

// Each read is false (and the reader stays failed) when the field does not
// fit in what is left.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    bool U8(std::uint8_t& v);
    bool U16(std::uint16_t& v);
    bool U32(std::uint32_t& v);
    bool U64(std::uint64_t& v);
    bool I32(std::int32_t& v);
    bool F64(double& v);
    // Characters outside Unicode are refused.
    bool Text(std::wstring& text);
    bool Blob(Bytes& bytes);
    // A count of items each at least `minItemBytes` long: refused when that
    // many could not fit in what is left.
    bool Count(std::uint32_t& count, std::size_t minItemBytes);

    std::size_t left() const { return m_failed ? 0 : m_bytes.size() - m_pos; }
    bool failed() const { return m_failed; }
    bool atEnd() const { return !m_failed && m_pos == m_bytes.size(); }

private:
    bool Take(std::size_t n, const std::uint8_t*& p);

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
    bool m_failed = false;
};

} // namespace win::ipc
