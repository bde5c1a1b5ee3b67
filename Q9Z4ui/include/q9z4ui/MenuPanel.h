// What the menu readers need of a panel: the panel window implements it
// (and a model panel in tools and tests).
#pragma once

#include <string>
#include <vector>

#include "win/WinTypes.h"
#include "win/WinWindow.h"

class ButtonComp;
class ButtonView;
struct TvxButtonType;

enum MenuFormat { NoMenu = 0, OwnMenu = 1, TarvixMenu = 2 };

// The title of a panel window: "Tarvix Menu: [<file><mark>]" for a Tarvix
// menu, else "CV2007 Menu (<application>): [<file><mark>]"; the mark is " *"
// while the menu is modified. Other programs find a running host by the
// beginning "CV2007 Menu (" and the application name.
std::wstring MenuPanelTitle(const std::wstring& appName, const std::wstring& menuFile, MenuFormat format,
                            bool modified);

class MenuPanel {
public:
    virtual ~MenuPanel() = default;
    virtual void SetMenuFile(const wchar_t* path) = 0;
    // Removes the buttons of the menu shown so far: the readers call it once
    // the new file is read and recognised, so that a file that cannot be read
    // leaves the loaded menu as it was.
    virtual void ClearButtons() = 0;
    // A button window for a button of an own menu file; its pictures come
    // from the menu's bitmap folder. Returns the window's button view.
    virtual ButtonView* AddOwnButton(ButtonComp* comp, const wchar_t* menuFile, int x, int y,
                                     int bitmapNumber) = 0;
    // A button window for a Tarvix button: its text, its rectangle, its image
    // words (empty: the default picture) and its shape token (type and the
    // four colour indices).
    virtual ButtonView* AddTarvixButton(ButtonComp* comp, const wchar_t* text, const RECT& rect,
                                        const std::vector<unsigned short>& image,
                                        const TvxButtonType& type) = 0;
    virtual void SetModified(bool modified) = 0;
    virtual void SetFormat(MenuFormat format) = 0;
    virtual void UpdateTitle() = 0;
    virtual void UpdatePanelView() = 0;
    virtual void ShowPanel() = 0;
};
