#include "ed/ProgressMeter.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "win/CodePage.h"

namespace ed {

namespace {
// The bar is drawn only on a terminal; scripts and tests keep a clean log.
void draw(const std::wstring& text, bool finalLine) {
  if (!isatty(STDOUT_FILENO)) return;
  std::string bytes = "\r" + win::WideToUtf8(text) + (finalLine ? "\n" : "");
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}
}  // namespace

ProgressMeter& ProgressMeter::instance() {
  static ProgressMeter m;
  return m;
}

bool ProgressMeter::start(const std::wstring& label, int minPos, int maxPos) {
  if (maxPos <= minPos) return false;
  active_ = true;
  label_ = label;
  min_ = minPos;
  max_ = maxPos;
  pos_ = minPos;
  shownPercent_ = -1;
  setPos(minPos);
  return true;
}

bool ProgressMeter::setPos(int pos) {
  if (!active_) return false;
  pos_ = std::clamp(pos, min_, max_);
  int pct = static_cast<int>((static_cast<long long>(pos_ - min_) * 100) / (max_ - min_));
  if (pct != shownPercent_) {
    shownPercent_ = pct;
    draw(bar(), false);
  }
  return true;
}

void ProgressMeter::restore() {
  if (active_) draw(bar(), true);
  active_ = false;
  label_.clear();
}

std::wstring ProgressMeter::bar() const {
  int pct = max_ > min_ ? static_cast<int>((static_cast<long long>(pos_ - min_) * 100) / (max_ - min_)) : 0;
  int filled = pct / 5;
  std::wstring s = label_ + L" [";
  s.append(static_cast<size_t>(filled), L'#');
  s.append(static_cast<size_t>(20 - filled), L' ');
  return s + L"] " + std::to_wstring(pct) + L"%";
}

}  // namespace ed
