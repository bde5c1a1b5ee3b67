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
    bool active() const { return m_active; }
    int position() const { return m_pos; }
    const std::wstring& label() const { return m_label; }
    // The bar as shown: "label [#####     ] 50%".
    std::wstring bar() const;

private:
    bool m_active = false;
    std::wstring m_label;
    int m_min = 0, m_max = 0, m_pos = 0;
    int m_shownPercent = -1;
};

} // namespace ed
