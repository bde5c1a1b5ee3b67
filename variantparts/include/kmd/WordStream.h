// The word stream of a variant library: 16-bit little-endian signed words,
// each standing for its stored value minus 700.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "kmd/ErrorRegister.h"

namespace kmd {

inline constexpr int kWordOffset = 700;
inline constexpr int kMinStoredWord = -31300;
inline constexpr int kMaxStoredWord = 32700;
inline constexpr int kTextTerminator = 16666;
inline constexpr std::size_t kMaxTextChars = 2000;

// One record: tag, two numbers, then the text up to its terminator.
struct LibRecord {
    int tag = 0;
    int first = 0;
    int second = 0;
    std::wstring text;
};

class WordStream {
public:
    // Header texts keep the low 8 bits of each character, entity texts all 16.
    enum class TextMode { Header, Entity };

    // `bytes` holds the file's bytes from file offset `base` on.
    WordStream(std::span<const std::uint8_t> bytes, std::int64_t base, ErrorRegister& errors)
        : m_bytes(bytes), m_base(base), m_errors(errors) {}

    std::int64_t position() const { return m_base + static_cast<std::int64_t>(m_pos); }
    std::int64_t endPosition() const { return m_base + static_cast<std::int64_t>(m_bytes.size()); }
    bool ended() const { return m_ended; }

    // Moves to a file offset; an offset outside the bytes ends the stream.
    void seek(std::int64_t fileOffset);

    // Reads the next value. False at the end of the bytes (no error) or at an
    // out-of-range word (error 7; the stream then counts as ended).
    bool read(int& value);

    // Reads the stored word at a file offset without moving or posting errors.
    bool peek(std::int64_t fileOffset, int& value) const;

    // Reads words until one equals `value`; leaves the stream on that word.
    bool scanFor(int value);

    // Reads a record from the current position. False when the stream ends
    // before the text terminator.
    bool readRecord(LibRecord& record, TextMode mode, std::size_t maxChars = kMaxTextChars);

private:
    std::span<const std::uint8_t> m_bytes;
    std::int64_t m_base;
    ErrorRegister& m_errors;
    std::size_t m_pos = 0;
    bool m_ended = false;
};

// Value of a length record's text: leading blanks, then a decimal number;
// 0 when there is none.
std::int64_t LengthRecordValue(const std::wstring& text);

} // namespace kmd
