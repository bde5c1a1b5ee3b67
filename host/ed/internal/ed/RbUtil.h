// resbuf helpers of the editor: strings allocated the way the database's
// resbuf functions free them, and conversions to and from LISP values.
#pragma once

#include <string>
#include <vector>

#include "db/resbuf.h"
#include "ed/LispValue.h"

namespace ed {

// A copy of `s` owned by a resbuf (freed by acutRelRb with the resbuf).
ACHAR* newRbString(const std::wstring& s);
// One resbuf chain per value (lists become RTLB ... RTLE).
resbuf* toResbuf(const LispValue& v);
// The values one after the other in one chain (null when there are none).
resbuf* toResbufChain(const std::vector<LispValue>& values);
// A value as the host hands results back: a list as its elements, any
// other value alone.
resbuf* toResbufElements(const LispValue& v);
// A chain as a LISP value: one element stays itself, several make a list.
LispValue fromResbuf(const resbuf* rb);
// Appends the values of a chain (nested lists kept) to `out`.
void appendFromResbuf(const resbuf* rb, std::vector<LispValue>& out);

} // namespace ed
