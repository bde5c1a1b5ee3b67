#include "kmd/WordStream.h"

namespace kmd {

namespace {

int StoredWordAt(std::span<const std::uint8_t> bytes, std::size_t pos) {
  const auto raw = static_cast<std::uint16_t>(bytes[pos] | (bytes[pos + 1] << 8));
  return static_cast<std::int16_t>(raw);
}

bool StoredWordValid(int stored) { return stored >= kMinStoredWord && stored <= kMaxStoredWord; }

}  // namespace

void WordStream::seek(std::int64_t fileOffset) {
  if (fileOffset < base_ || fileOffset > endPosition()) {
    pos_ = bytes_.size();
    ended_ = true;
    return;
  }
  pos_ = static_cast<std::size_t>(fileOffset - base_);
  ended_ = false;
}

bool WordStream::read(int& value) {
  if (ended_) return false;
  if (bytes_.size() < 2 || pos_ > bytes_.size() - 2) {
    ended_ = true;
    return false;
  }
  const int stored = StoredWordAt(bytes_, pos_);
  if (!StoredWordValid(stored)) {
    // An out-of-range word ends the read as if the file ended there.
    errors_.post(7);
    ended_ = true;
    return false;
  }
  pos_ += 2;
  value = stored - kWordOffset;
  return true;
}

bool WordStream::peek(std::int64_t fileOffset, int& value) const {
  if (fileOffset < base_ || bytes_.size() < 2) return false;
  const auto rel = static_cast<std::uint64_t>(fileOffset - base_);
  if (rel > bytes_.size() - 2) return false;
  const int stored = StoredWordAt(bytes_, static_cast<std::size_t>(rel));
  if (!StoredWordValid(stored)) return false;
  value = stored - kWordOffset;
  return true;
}

bool WordStream::scanFor(int wanted) {
  for (;;) {
    const std::size_t at = pos_;
    int value = 0;
    if (!read(value)) return false;
    if (value == wanted) {
      pos_ = at;
      return true;
    }
  }
}

bool WordStream::readRecord(LibRecord& record, TextMode mode, std::size_t maxChars) {
  record.text.clear();
  if (!read(record.tag) || !read(record.first) || !read(record.second)) return false;
  for (;;) {
    int value = 0;
    if (!read(value)) return false;
    if (value == kTextTerminator) return true;
    if (record.text.size() >= maxChars) continue;  // the rest up to the terminator is skipped
    auto unit = static_cast<std::uint32_t>(value) & 0xFFFFu;
    if (mode == TextMode::Header) unit &= 0xFFu;
    record.text.push_back(static_cast<wchar_t>(unit));
  }
}

std::int64_t LengthRecordValue(const std::wstring& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
    negative = text[i] == L'-';
    ++i;
  }
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    if (value > (std::int64_t{1} << 40)) break;  // far beyond any file; stays too large
    value = value * 10 + (text[i] - L'0');
  }
  return negative ? -value : value;
}

}  // namespace kmd
