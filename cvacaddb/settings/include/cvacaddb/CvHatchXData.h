// The extended-data chains of the suite's associative hatches, kept apart
// from the database so that they can be checked on any chain a drawing or
// LISP may hand over:
//   - the "ACAD" data of a hatch carrier reference (pattern, the two reals,
//     the crossing flag of user-defined lines, boundary handles, seed point);
//   - the back reference each boundary carries, (1000 "ASC_BOUNDS") (1002 "{")
//     (1070 19) (1005 carrier handle) (1002 "}"), after its own "ACAD" items;
//   - a selection filter extended by the list of the LISP symbol "newtmp",
//     whose list begin and end items (5016, 5017) are dropped.
// Every scan stops at the end of the chain and at the next application.
#pragma once

#include "db/resbuf.h"

// Longest handle text written into the data (hexadecimal digits).
inline constexpr int kCvHandleTextLength = 32;

// True when the "ACAD" group of the chain (from its 1001 "ACAD" item to the
// next 1001 item; the whole chain when it starts with no 1001 item) holds an
// item (1000 "ASC_BOUNDS").
bool CvHasAscBounds(const resbuf* acadChain);

// A new chain (the caller releases it): (1001 "ACAD"), the items of the
// chain's "ACAD" group, then the back reference to the carrier handle.
// A null chain gives the application item and the back reference alone.
resbuf* CvAppendBoundsBackRef(const resbuf* acadChain, const ACHAR* carrierHandle);

// Items 1 to 12 of the carrier data: (1001 "ACAD") (1000 "HATCH") (1002 "{")
// (1070 19) (1000 pattern) (1040 first) (1040 second) [(1070 value) for the
// pattern "_U"] (1000 "ASC_BOUNDS") (1070 1) (1070 2) (1070 count). Null
// when it cannot be built.
resbuf* CvHatchCarrierHead(const ACHAR* pattern, double first, double second, int value, int count);

// The tail of the carrier data: (1000 "ASC_SEEDPOINT") (1011 0,0,0) (1002 "}").
resbuf* CvHatchCarrierTail();

// Whether the pattern is the user-defined one ("_U"; "U" too, case ignored).
bool CvIsUserPattern(const ACHAR* pattern);

// Appends `more` to the end of the filter chain `filter` (either may be
// null), taking ownership of it; its items of type 5016 and 5017 are
// released on the way. Gives the head of the whole chain.
resbuf* CvAppendFilterChain(resbuf* filter, resbuf* more);
