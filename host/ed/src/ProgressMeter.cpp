#include "ed/ProgressMeter.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "win/CodePage.h"
#include "win/TextCodec.h"

namespace ed {

namespace {
// The bar is drawn only on a terminal; scripts and tests keep a clean log.
void draw(const std::wstring& text, bool finalLine) {
    if (!isatty(STDOUT_FILENO)) return;
    // Appended in turn: a text put before a temporary string makes GCC 12
    // see a copy of impossible size (-Wstringop-overflow).
    std::string bytes = "\r";
    bytes += win::WideToUtf8(text);
    if (finalLine) bytes += '\n';
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}
} // namespace

ProgressMeter& ProgressMeter::instance() {
    static ProgressMeter m;
    return m;
}

bool ProgressMeter::start(const std::wstring& label, int minPos, int maxPos) {
    if (maxPos <= minPos) return false;
    m_active = true;
    m_label = label;
    m_min = minPos;
    m_max = maxPos;
    m_pos = minPos;
    m_shownPercent = -1;
    setPos(minPos);
    return true;
}

bool ProgressMeter::setPos(int pos) {
    if (!m_active) return false;
    m_pos = std::clamp(pos, m_min, m_max);
    int pct = static_cast<int>((static_cast<long long>(m_pos - m_min) * 100) / (m_max - m_min));
    if (pct != m_shownPercent) {
        m_shownPercent = pct;
        draw(bar(), false);
    }
    return true;
}

void ProgressMeter::restore() {
    // The work is over: the last line shows it whole, wherever the last step left the bar.
    m_pos = m_max;
    if (m_active) draw(bar(), true);
    m_active = false;
    m_label.clear();
}

std::wstring ProgressMeter::bar() const {
    int pct =
        m_max > m_min ? static_cast<int>((static_cast<long long>(m_pos - m_min) * 100) / (m_max - m_min)) : 0;
    int filled = pct / 5;
    std::wstring s = m_label + L" [";
    s.append(static_cast<size_t>(filled), L'#');
    s.append(static_cast<size_t>(20 - filled), L' ');
    return s + L"] " + std::to_wstring(pct) + L"%";
}

} // namespace ed
