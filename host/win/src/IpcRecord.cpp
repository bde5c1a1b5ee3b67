/*
 * Turns records into bytes for a stream and back, with the low byte of each number first. A record
 * travels as a four-byte length, a head of kind, code and id, and then the payload. EncodeRecord
 * builds that form; TakeRecord cuts one record off the front of what has arrived, or tells the
 * caller to wait for more or give up. Payloads are written with Writer and must be read with
 * Reader in the same order, and once one read fails, the later ones fail too.
 */
#include "win/IpcRecord.h"

#include <bit>
#include <cstring>

namespace win::ipc {

namespace {

// Built from single bytes, so neither the host's byte order nor alignment matters: 01 02 00 00
// gives 513.
std::uint32_t LoadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint64_t LoadU64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(LoadU32(p)) | static_cast<std::uint64_t>(LoadU32(p + 4)) << 32;
}

} // namespace

// record is filled and used is above zero only on kComplete; reason is set only on kBad.
FrameResult TakeRecord(std::span<const std::uint8_t> bytes, Record& record, std::size_t& used,
                       std::string& reason) {
    used = 0;
    if (bytes.size() < 4) return FrameResult::kNeedMore;
    const std::uint32_t length = LoadU32(bytes.data());
    // Checked before waiting for the body, so a bad length is refused after four bytes. The lower
    // bound also keeps the head reads below inside the record.
    if (length < kRecordHeadBytes || length > kMaxRecordBytes) {
        reason = "record length " + std::to_string(length) + " out of bounds";
        return FrameResult::kBad;
    }
    if (bytes.size() >= 5 && bytes[4] != kRequest && bytes[4] != kReply) {
        reason = "unknown record kind " + std::to_string(bytes[4]);
        return FrameResult::kBad;
    }
    // At least four bytes are there, so the subtraction cannot wrap.
    if (bytes.size() - 4 < length) return FrameResult::kNeedMore;
    const std::uint8_t* p = bytes.data() + 4;
    record.kind = p[0];
    record.code = LoadU32(p + 1);
    record.id = LoadU64(p + 5);
    record.payload.assign(p + kRecordHeadBytes, p + length);
    // The length does not count its own four bytes: a length of 20 uses up 24.
    used = 4 + static_cast<std::size_t>(length);
    return FrameResult::kComplete;
}

Bytes EncodeRecord(const Record& record) {
    Writer w;
    w.U32(static_cast<std::uint32_t>(kRecordHeadBytes + record.payload.size()));
    w.U8(record.kind);
    w.U32(record.code);
    w.U64(record.id);
    Bytes out = w.take();
    out.insert(out.end(), record.payload.begin(), record.payload.end());
    return out;
}

void Writer::U16(std::uint16_t v) {
    m_bytes.push_back(static_cast<std::uint8_t>(v));
    m_bytes.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Writer::U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        m_bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void Writer::U64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        m_bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void Writer::F64(double v) {
    U64(std::bit_cast<std::uint64_t>(v));
}

// The count is in characters, each sent as four bytes, so "ab" takes 12 bytes.
void Writer::Text(std::wstring_view text) {
    U32(static_cast<std::uint32_t>(text.size()));
    for (wchar_t c : text)
        U32(static_cast<std::uint32_t>(c));
}

void Writer::Blob(std::span<const std::uint8_t> bytes) {
    U32(static_cast<std::uint32_t>(bytes.size()));
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

bool Reader::Take(std::size_t n, const std::uint8_t*& p) {
    // Compared with what is left rather than by adding to m_pos, so a huge n cannot overflow.
    if (m_failed || n > m_bytes.size() - m_pos) {
        m_failed = true;
        return false;
    }
    p = m_bytes.data() + m_pos;
    m_pos += n;
    return true;
}

bool Reader::U8(std::uint8_t& v) {
    const std::uint8_t* p = nullptr;
    if (!Take(1, p)) return false;
    v = *p;
    return true;
}

bool Reader::U16(std::uint16_t& v) {
    const std::uint8_t* p = nullptr;
    if (!Take(2, p)) return false;
    v = static_cast<std::uint16_t>(p[0] | p[1] << 8);
    return true;
}

bool Reader::U32(std::uint32_t& v) {
    const std::uint8_t* p = nullptr;
    if (!Take(4, p)) return false;
    v = LoadU32(p);
    return true;
}

bool Reader::U64(std::uint64_t& v) {
    const std::uint8_t* p = nullptr;
    if (!Take(8, p)) return false;
    v = LoadU64(p);
    return true;
}

bool Reader::I32(std::int32_t& v) {
    std::uint32_t u = 0;
    if (!U32(u)) return false;
    v = static_cast<std::int32_t>(u);
    return true;
}

bool Reader::F64(double& v) {
    std::uint64_t u = 0;
    if (!U64(u)) return false;
    v = std::bit_cast<double>(u);
    return true;
}

// Bounds a count by the bytes left before anyone reserves memory for it: with 100 bytes left and
// items of at least 4, a count above 25 fails.
bool Reader::Count(std::uint32_t& count, std::size_t minItemBytes) {
    if (!U32(count)) return false;
    if (minItemBytes > 0 && count > left() / minItemBytes) {
        m_failed = true;
        return false;
    }
    return true;
}

bool Reader::Text(std::wstring& text) {
    std::uint32_t n = 0;
    if (!Count(n, 4)) return false;
    text.clear();
    text.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint32_t c = 0;
        // Cannot run short, since Count made sure of four bytes for each character.
        U32(c);
        // Surrogates and values past the end of Unicode are not characters, and they fail the
        // whole reader.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            m_failed = true;
            return false;
        }
        text.push_back(static_cast<wchar_t>(c));
    }
    return true;
}

bool Reader::Blob(Bytes& bytes) {
    std::uint32_t n = 0;
    if (!Count(n, 1)) return false;
    const std::uint8_t* p = nullptr;
    // Needs no check, as Count has already found n bytes.
    Take(n, p);
    bytes.assign(p, p + n);
    return true;
}

} // namespace win::ipc
