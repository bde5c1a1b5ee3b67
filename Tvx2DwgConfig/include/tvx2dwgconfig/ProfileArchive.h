// CProfileArchive: the byte stream of a profile file (".t2a").
//
// Little-endian int32 and IEEE single-precision float32; a string is an int32
// byte count followed by that many code page 1252 bytes without a terminator.
// No header, no version. A storing archive fills one growing buffer; a loading
// archive reads a byte span and checks every count and length against the
// bytes that remain, so a damaged or hostile file fails instead of asking for
// more than it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class CProfileArchive {
public:
    // An archive that writes.
    CProfileArchive();
    // An archive that reads these bytes (they must outlive the archive).
    explicit CProfileArchive(std::span<const std::byte> bytes);

    bool IsStoring() const { return m_storing; }
    bool IsLoading() const { return !m_storing; }
    // A loading archive fails at the first item it cannot read; from then on
    // it leaves every argument as it was.
    bool Failed() const { return m_failed; }
    // True when a loading archive has read every byte.
    bool AtEnd() const { return !m_storing && m_position == m_input.size(); }

    // Each writes the item when storing and reads it into the argument when loading.
    void Int32(std::int32_t& value);
    void Float32(float& value);
    void String(std::string& text);

    // A list count: stored as int32. When loading, a negative count or one whose
    // elements (at least minElementBytes each) cannot fit into the rest of the
    // input fails the archive.
    void Count(std::int32_t& count, std::size_t minElementBytes);

    // The bytes a storing archive has written.
    const std::string& Bytes() const { return m_output; }

    // Marks a loading archive as failed (for content the caller refuses).
    void Fail() { m_failed = true; }

private:
    bool Take(std::size_t n, const std::byte*& at);

    bool m_storing;
    bool m_failed = false;
    std::string m_output;
    std::span<const std::byte> m_input;
    std::size_t m_position = 0;
};
