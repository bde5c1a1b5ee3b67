// Line splitting shared by the engine's text files: lines end at LF, a CR
// before it is dropped, and a line longer than the reader's buffer keeps its
// first characters only (the rest of that line is dropped, not read as a new
// line).
#pragma once

#include <cstddef>
#include <string_view>

namespace kmd {

template <typename Char>
class LineReader {
 public:
  LineReader(std::basic_string_view<Char> text, std::size_t maxChars) : text_(text), max_(maxChars) {}

  bool next(std::basic_string_view<Char>& line) {
    if (pos_ >= text_.size()) return false;
    std::size_t end = text_.find(Char('\n'), pos_);
    if (end == std::basic_string_view<Char>::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    if (!line.empty() && line.back() == Char('\r')) line.remove_suffix(1);
    if (line.size() > max_) line = line.substr(0, max_);
    return true;
  }

 private:
  std::basic_string_view<Char> text_;
  std::size_t max_;
  std::size_t pos_ = 0;
};

}  // namespace kmd
