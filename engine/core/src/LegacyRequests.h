// Old request number pairs, as the panels and menus of earlier releases still
// send them, and the pairs that replaced them.
#pragma once

// Looks the old pair up; true with the new pair filled in, false (and the
// outputs untouched) when the pair has no row.
bool FindLegacyRequest(int oldExeId, int oldSubId, int& exeId, int& subId);
// The number of rows of the table.
int LegacyRequestCount();
