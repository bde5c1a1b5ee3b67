/*
 * Stores or loads a profile as one flat run of bytes, the direction being fixed by the constructor
 * used. The same member calls in the same order serve both directions. Loading advances m_position
 * through Take, and the first failure sets m_failed, after which later reads fail too and leave
 * their targets unchanged.
 */
#include "tvx2dwgconfig/ProfileArchive.h"

#include <bit>

CProfileArchive::CProfileArchive() : m_storing(true) {}

CProfileArchive::CProfileArchive(std::span<const std::byte> bytes) : m_storing(false), m_input(bytes) {}

bool CProfileArchive::Take(std::size_t n, const std::byte*& at) {
    // Compares with what remains instead of adding n to the position, so a huge n cannot overflow.
    if (m_failed || n > m_input.size() - m_position) {
        m_failed = true;
        return false;
    }
    at = m_input.data() + m_position;
    m_position += n;
    return true;
}

void CProfileArchive::Int32(std::int32_t& value) {
    if (m_storing) {
        // Lowest byte first on any host: 258 is stored as 02 01 00 00.
        const auto bits = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            m_output += static_cast<char>((bits >> shift) & 0xFF);
        return;
    }
    const std::byte* at = nullptr;
    if (!Take(4, at)) return;
    std::uint32_t bits = 0;
    for (int i = 3; i >= 0; --i)
        bits = (bits << 8) | std::to_integer<std::uint32_t>(at[i]);
    value = static_cast<std::int32_t>(bits);
}

void CProfileArchive::Float32(float& value) {
    std::int32_t bits = std::bit_cast<std::int32_t>(value);
    Int32(bits);
    if (!m_storing && !m_failed) value = std::bit_cast<float>(bits);
}

void CProfileArchive::String(std::string& text) {
    std::int32_t length = static_cast<std::int32_t>(text.size());
    if (m_storing) {
        Int32(length);
        m_output += text;
        return;
    }
    if (m_failed) return;
    Int32(length);
    const std::byte* at = nullptr;
    // A negative length must be refused before the cast, which would turn it into a huge size.
    if (m_failed || length < 0 || !Take(static_cast<std::size_t>(length), at)) {
        m_failed = true;
        return;
    }
    text.assign(reinterpret_cast<const char*>(at), static_cast<std::size_t>(length));
}

void CProfileArchive::Count(std::int32_t& count, std::size_t minElementBytes) {
    if (m_storing) {
        Int32(count);
        return;
    }
    if (m_failed) return;
    std::int32_t stored = 0;
    Int32(stored);
    if (m_failed) return;
    // Bounds the count by the bytes left before a caller sizes anything by it: with 10 bytes left
    // and 4 per element, 2 passes and 3 fails.
    const std::size_t remaining = m_input.size() - m_position;
    if (stored < 0 ||
        (minElementBytes > 0 && static_cast<std::size_t>(stored) > remaining / minElementBytes)) {
        m_failed = true;
        return;
    }
    count = stored;
}
