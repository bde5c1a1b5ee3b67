/*
 * Opens the page's font-set menu at the clicked point, or at the box's top left corner for the
 * menu key; without a page the key goes on to CComboBox.
 */
#include "FontSetBox.h"

#include "TextDlg.h"

namespace {

constexpr UINT kMenuKey = 0x5D; // VK_APPS

} // namespace

void CFontSetBox::OnRButtonDown(UINT, CPoint p) {
    ClientToScreen(&p);
    if (m_page) m_page->FontSetMenu(p);
}

void CFontSetBox::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    if (ch == kMenuKey && m_page) {
        CPoint p(0, 0);
        ClientToScreen(&p);
        m_page->FontSetMenu(p);
        return;
    }
    CComboBox::OnKeyDown(ch, repeat, flags);
}
