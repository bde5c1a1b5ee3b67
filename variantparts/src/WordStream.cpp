/*
 * Reads a library file's bytes as a run of two-byte words, each stored with kWordOffset added, and
 * builds records from them. Sequential access goes through read, which moves the shared position
 * and sets the ended flag on failure; scanFor and readRecord are loops over it. Once ended,
 * reading fails until a seek inside the range clears the flag, while peek leaves both untouched.
 */
#include "kmd/WordStream.h"

namespace kmd {

namespace {

// Low byte first; the cast to a signed 16-bit type restores the sign, so FF FF gives -1. The
// caller must have checked that pos + 1 exists.
int StoredWordAt(std::span<const std::uint8_t> bytes, std::size_t pos) {
    const auto raw = static_cast<std::uint16_t>(bytes[pos] | (bytes[pos + 1] << 8));
    return static_cast<std::int16_t>(raw);
}

bool StoredWordValid(int stored) {
    return stored >= kMinStoredWord && stored <= kMaxStoredWord;
}

} // namespace

void WordStream::seek(std::int64_t fileOffset) {
    if (fileOffset < m_base || fileOffset > endPosition()) {
        m_pos = m_bytes.size();
        m_ended = true;
        return;
    }
    m_pos = static_cast<std::size_t>(fileOffset - m_base);
    m_ended = false;
}

bool WordStream::read(int& value) {
    if (m_ended) return false;
    // The size test comes first because size() - 2 would wrap around for an empty or one-byte
    // buffer.
    if (m_bytes.size() < 2 || m_pos > m_bytes.size() - 2) {
        m_ended = true;
        return false;
    }
    const int stored = StoredWordAt(m_bytes, m_pos);
    if (!StoredWordValid(stored)) {
        // An out-of-range word ends the read as if the file ended there.
        m_errors.post(7);
        m_ended = true;
        return false;
    }
    m_pos += 2;
    value = stored - kWordOffset;
    return true;
}

bool WordStream::peek(std::int64_t fileOffset, int& value) const {
    if (fileOffset < m_base || m_bytes.size() < 2) return false;
    const auto rel = static_cast<std::uint64_t>(fileOffset - m_base);
    if (rel > m_bytes.size() - 2) return false;
    const int stored = StoredWordAt(m_bytes, static_cast<std::size_t>(rel));
    if (!StoredWordValid(stored)) return false;
    value = stored - kWordOffset;
    return true;
}

bool WordStream::scanFor(int wanted) {
    for (;;) {
        const std::size_t at = m_pos;
        int value = 0;
        if (!read(value)) return false;
        if (value == wanted) {
            // Step back so that the next read returns the wanted word itself.
            m_pos = at;
            return true;
        }
    }
}

bool WordStream::readRecord(LibRecord& record, TextMode mode, std::size_t maxChars) {
    record.text.clear();
    // A failure here or in the text leaves the record partly filled.
    if (!read(record.tag) || !read(record.first) || !read(record.second)) return false;
    for (;;) {
        int value = 0;
        if (!read(value)) return false;
        if (value == kTextTerminator) return true;
        if (record.text.size() >= maxChars) continue; // the rest up to the terminator is skipped
        auto unit = static_cast<std::uint32_t>(value) & 0xFFFFu;
        if (mode == TextMode::Header) unit &= 0xFFu;
        record.text.push_back(static_cast<wchar_t>(unit));
    }
}

std::int64_t LengthRecordValue(const std::wstring& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        // Tested before multiplying, so value stays near 1.1e13 at most and cannot overflow.
        if (value > (std::int64_t{1} << 40)) break; // far beyond any file; stays too large
        value = value * 10 + (text[i] - L'0');
    }
    return negative ? -value : value;
}

} // namespace kmd
