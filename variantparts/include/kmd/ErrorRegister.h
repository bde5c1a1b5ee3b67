// An error register of the variant engine: holds one code, 0 for none.
// The first error posted wins until the register is cleared.
#pragma once

namespace kmd {

class ErrorRegister {
 public:
  void post(int code) {
    if (code_ == 0) code_ = code;
  }
  void clear() { code_ = 0; }
  int code() const { return code_; }

 private:
  int code_ = 0;
};

}  // namespace kmd
