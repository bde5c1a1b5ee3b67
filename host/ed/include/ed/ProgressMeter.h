// The status-bar progress meter, shown on the terminal as a text bar.
#pragma once

#include <string>

namespace ed {

class ProgressMeter {
 public:
  static ProgressMeter& instance();
  // A range with max <= min is refused (false).
  bool start(const std::wstring& label, int minPos, int maxPos);
  // Positions are clamped to the range; false when no meter runs.
  bool setPos(int pos);
  void restore();
  bool active() const { return active_; }
  int position() const { return pos_; }
  const std::wstring& label() const { return label_; }
  // The bar as shown: "label [#####     ] 50%".
  std::wstring bar() const;

 private:
  bool active_ = false;
  std::wstring label_;
  int min_ = 0, max_ = 0, pos_ = 0;
  int shownPercent_ = -1;
};

}  // namespace ed
