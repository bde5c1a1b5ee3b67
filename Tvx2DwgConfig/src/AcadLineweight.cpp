/*
 * Reaches the lineweight picker through automation calls by dispatch number. A weight becomes
 * display text in two steps: GetItemFromLineweight gives the item, then GetItemText reads that
 * item's text.
 */
#include "AcadLineweight.h"

LONG CAcadLineweight::GetCurrentLineweight() {
    LONG result = 0;
    InvokeHelper(0x8, DISPATCH_METHOD, VT_I4, &result, nullptr);
    return result;
}

LONG CAcadLineweight::GetItemFromLineweight(LONG lineweight) {
    // -1 stands until the control returns an item.
    LONG result = -1;
    static const BYTE parms[] = VTS_I4;
    InvokeHelper(0x6, DISPATCH_METHOD, VT_I4, &result, parms, lineweight);
    return result;
}

CString CAcadLineweight::GetItemText(LONG item) {
    CString result;
    static const BYTE parms[] = VTS_I4;
    InvokeHelper(0x9, DISPATCH_METHOD, VT_BSTR, &result, parms, item);
    return result;
}

void CAcadLineweight::SetCurrentLineweight(LONG lineweight) {
    static const BYTE parms[] = VTS_I4;
    InvokeHelper(0xA, DISPATCH_METHOD, VT_EMPTY, nullptr, parms, lineweight);
}
