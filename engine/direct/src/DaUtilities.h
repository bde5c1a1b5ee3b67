// DaUtilities: the utilities service (ExeId 1005): the sheet-size dialogs,
// zooms, UCS set-ups and standard views, viewport layouts, the snap for an
// empty point input, a host shell, LISP calls for other modules and the
// output of the accumulated mass properties.
#pragma once

#include <string>

#include "engine/core/DirectAction.h"

class DaUtilities : public DirectAction {
public:
    explicit DaUtilities(CommandDispatcher* dispatcher) : DirectAction(dispatcher) {}

    // 0 done (resume), 1 done without resume, 2 no such code (outside 0 to 21).
    int Execute(int code, const wchar_t* args) override;

    // Appends one line per bit of the drawing's mass-property mode to `text`,
    // separated by "\P" for a multiline text or "\n" for an alert, and draws
    // the pending centroid marker and centre axes. True when a line was appended.
    static bool FormatMassProps(std::wstring& text, bool multilineText);
    // Makes the mass-property text and lets the user place it: 1 when the
    // text was made, 0 when there is nothing to show or it cannot be appended.
    int PlaceMassPropText();
    // The LISP call "(function "args")" with "\" and """ escaped; false (and
    // nothing in `expr`) when `args` holds a control character.
    static bool LispStringCall(const wchar_t* function, const wchar_t* args, std::wstring& expr);

private:
    void DinFormat();
    void FreeFormat();
    void UcsByZAxis(int code);
    void UcsToStandardX();
    int QueueLispCall(const wchar_t* function, const wchar_t* args);
    // A chart that this engine does not have yet: the dispatcher's answer for
    // a missing chart.
    static void NoChart();
};
