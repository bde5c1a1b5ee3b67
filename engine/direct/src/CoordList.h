// The coordinate list file: one line per coordinate marker (number, x, y,
// z), written after the host's attribute extraction and read back for the
// coordinate table. The values pass through single-precision floats.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct CoordRecord {
    int number = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

namespace coordlist {

// The file name "coordlist.txt" in the folder, with a separator between
// them when the folder text does not end in one.
std::wstring PathIn(const std::wstring& folder);
// Whether the format letter is one the list knows: 'C' comma, 'S' blanks.
bool IsFormat(const wchar_t* format);
// Reads every line of the open file (a last line without a line break
// included) with the format's layout; a line that does not parse is a
// record of zeros. The records come back in ascending order of their
// numbers, equal numbers in reverse order of reading.
std::vector<CoordRecord> Read(std::FILE* file, wchar_t format);
// Sorts as Read does: ascending, equal numbers in reverse input order.
void Sort(std::vector<CoordRecord>& records);
// Writes one line per record in the format's layout.
void Write(std::FILE* file, const std::vector<CoordRecord>& records, wchar_t format);

} // namespace coordlist
