#include "ProfileArchive.h"

#include <bit>

CProfileArchive::CProfileArchive() : storing_(true) {}

CProfileArchive::CProfileArchive(std::span<const std::byte> bytes) : storing_(false), input_(bytes) {}

bool CProfileArchive::Take(std::size_t n, const std::byte*& at) {
    if (failed_ || n > input_.size() - position_) {
        failed_ = true;
        return false;
    }
    at = input_.data() + position_;
    position_ += n;
    return true;
}

void CProfileArchive::Int32(std::int32_t& value) {
    if (storing_) {
        const auto bits = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            output_ += static_cast<char>((bits >> shift) & 0xFF);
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
    if (!storing_ && !failed_) value = std::bit_cast<float>(bits);
}

void CProfileArchive::String(std::string& text) {
    std::int32_t length = static_cast<std::int32_t>(text.size());
    if (storing_) {
        Int32(length);
        output_ += text;
        return;
    }
    if (failed_) return;
    Int32(length);
    const std::byte* at = nullptr;
    if (failed_ || length < 0 || !Take(static_cast<std::size_t>(length), at)) {
        failed_ = true;
        return;
    }
    text.assign(reinterpret_cast<const char*>(at), static_cast<std::size_t>(length));
}

void CProfileArchive::Count(std::int32_t& count, std::size_t minElementBytes) {
    if (storing_) {
        Int32(count);
        return;
    }
    if (failed_) return;
    std::int32_t stored = 0;
    Int32(stored);
    if (failed_) return;
    const std::size_t remaining = input_.size() - position_;
    if (stored < 0 ||
        (minElementBytes > 0 && static_cast<std::size_t>(stored) > remaining / minElementBytes)) {
        failed_ = true;
        return;
    }
    count = stored;
}
