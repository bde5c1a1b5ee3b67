// Reading the host's mass-properties report and folding it into the running
// total. The scanner knows nothing of drawings: it takes the report's lines
// and the labels of the report in the host's language.
#pragma once

#include <string>
#include <vector>

class MassPropRecord;

// The labels the report uses: area, perimeter, centroid, moments of
// inertia, the heading of the principal moments and the word between a
// principal moment and its direction.
struct MassPropLabels {
    std::wstring area, perimeter, centroid, moments, principal, along;
};

// The values of one report, in drawing units.
struct MassPropValues {
    double area = 0, perimeter = 0, cx = 0, cy = 0, momentX = 0, momentY = 0, principalI = 0, principalJ = 0;
    double dx = 1, dy = 0, dz = 0; // direction of the first principal moment
};

// The labels from the engine's catalogue (texts 302 to 307).
MassPropLabels CatalogMassPropLabels();

// Scans the report's lines; true when at least one group was read whole
// (area, perimeter, centroid X and Y, moments X and Y, or the principal
// moments I and J). A label may hold any character, "%" included.
bool ScanMassPropReport(const std::vector<std::wstring>& lines, const MassPropLabels& labels,
                        MassPropValues& out);

// Folds the values into the record with sign +1 (add) or -1 (subtract):
// a new total takes them as they are (the area signed), else the centroid
// is weighted by the areas and the principal moments moved to the new
// centroid. When the total area comes out within the tolerance of 0 the
// area is 0 and the centroid stays; perimeter and moments are added.
void AccumulateMassProp(MassPropRecord& record, bool newTotal, const MassPropValues& values, int sign);

// Reads the report at `path` into the record as AccumulateMassProp does,
// with the drawing's MassPropStatus for a running total (set afterwards):
// 0 when values were read, 1 when the file cannot be opened or holds
// nothing usable.
int ReadMassPropReport(MassPropRecord* record, int sign, const wchar_t* path);
