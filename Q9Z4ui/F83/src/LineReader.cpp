#include "LineReader.h"

namespace f83 {

int LineReader::Get() {
  if (pos_ == len_) {
    len_ = std::fread(buf_, 1, sizeof buf_, file_);
    pos_ = 0;
    if (len_ == 0) return EOF;
  }
  return buf_[pos_++];
}

bool LineReader::Next(std::string& line) {
  line.clear();
  int c = Get();
  if (c == EOF) return false;
  while (c != EOF && c != '\r' && c != '\n') {
    if (line.size() < max_) line.push_back(static_cast<char>(c));
    c = Get();
  }
  if (c != EOF) {
    const int other = c == '\r' ? '\n' : '\r';
    const int next = Get();
    // The other half of a pair belongs to this line end; anything else to the next line.
    if (next != other && next != EOF) Unget();
  }
  return true;
}

}  // namespace f83
