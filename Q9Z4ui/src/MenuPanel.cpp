/*
 * Builds a menu panel's title, where " *" inside the brackets marks a modified menu file.
 */
#include "q9z4ui/MenuPanel.h"

std::wstring MenuPanelTitle(const std::wstring& appName, const std::wstring& menuFile, MenuFormat format,
                            bool modified) {
    const std::wstring file = L"[" + menuFile + (modified ? L" *]" : L"]");
    if (format == TarvixMenu) return L"Tarvix Menu: " + file;
    return L"CV2007 Menu (" + appName + L"): " + file;
}
