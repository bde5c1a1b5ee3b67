/*
 * Turns each method into an automation call by dispatch number; parms gives the types of the
 * variadic arguments that follow, so the two must match.
 */
#include "AcadColor.h"

SHORT CAcadColor::GetCurrentColor() {
    SHORT result = -1;
    InvokeHelper(0x6, DISPATCH_METHOD, VT_I2, &result, nullptr);
    return result;
}

void CAcadColor::SetCurrentColor(SHORT colour) {
    static const BYTE parms[] = VTS_I2;
    InvokeHelper(0x7, DISPATCH_METHOD, VT_EMPTY, nullptr, parms, colour);
}

BOOL CAcadColor::AddColor(SHORT colour) {
    BOOL result = FALSE;
    static const BYTE parms[] = VTS_I2;
    InvokeHelper(0x8, DISPATCH_METHOD, VT_BOOL, &result, parms, colour);
    return result;
}
