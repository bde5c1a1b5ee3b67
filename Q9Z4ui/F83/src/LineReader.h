// Reads the lines of a Forth file: a carriage return, a line feed or either
// pair of them ends a line; a last line without an end counts; characters
// beyond the line limit are dropped.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace f83 {

class LineReader {
public:
  LineReader(std::FILE* file, std::size_t maxChars) : file_(file), max_(maxChars) {}
  // False at the end of the file.
  bool Next(std::string& line);

private:
  int Get();
  void Unget() { --pos_; }

  std::FILE* file_;
  std::size_t max_;
  unsigned char buf_[4096];
  std::size_t pos_ = 0, len_ = 0;
};

}  // namespace f83
