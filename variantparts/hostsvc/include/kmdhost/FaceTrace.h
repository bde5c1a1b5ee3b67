// Filled faces: the outline of the elements marked as face edges, chained,
// flattened and cut into triangles as one polyface mesh. And the preview of a
// variant's view in a dialog's image tile.
#pragma once

#include "db/resbuf.h"
#include "ui/adsdlg.h"

// Outline item kinds as added.
inline constexpr int kOutlineLine = 501;
inline constexpr int kOutlineArc = 502;
inline constexpr int kOutlineEllipse = 503;
inline constexpr int kOutlineRectangle = 504;

// 501 line (q1, q2)-(q3, q4); 502 arc centre (q1, q2), radius q3, angles q4
// to q5; 503 ellipse centre (q1, q2), half axes q3, q4, rotation q5; 504
// rectangle corner (q1, q2), width q3, height q4, rotation q5. Other types
// are ignored.
int FaceOutlineAdd(int type, int lineClass, double q1, double q2, double q3, double q4, double q5);
void FaceOutlineClear();
int FaceGetLineClass();
int FaceIsEmpty();
// Builds the polyface at `base`: 1 with the new entity in `out`, else 0.
int FaceBuild(const ads_point base, ads_name out);

// The tile filled with the dialog's background.
void PreviewClear(ads_hdlg dialog, const wchar_t* tile);
// Draws `view` of the selected variant into the tile, scaled to fit.
void PreviewDraw(ads_hdlg dialog, const wchar_t* tile, int view);

// The face geometry without the host, for the tests, fuzz targets and
// benchmarks.
#include <functional>
#include <vector>

namespace kmdface {

struct Pt {
    double x = 0.0, y = 0.0;
};

struct OutlineItem {
    int type = 0; // 1 line, 2 arc, 3 ellipse, 4 rectangle
    Pt start, end;
    double q[5] = {}; // the shape's own numbers as added
};

// An outline item as FaceOutlineAdd makes it; false for an unknown type.
bool MakeOutlineItem(int type, double q1, double q2, double q3, double q4, double q5, OutlineItem& out);
// Chains the items in place; `print` receives the messages of a second trace.
void ChainOutline(std::vector<OutlineItem>& items, const std::function<void(const wchar_t*)>& print);
// The polygon of a chained outline.
std::vector<Pt> OutlinePolygon(const std::vector<OutlineItem>& items);
// Ear cutting: three vertices per triangle; stops early where no ear is found.
std::vector<Pt> Triangulate(std::vector<Pt> polygon);

} // namespace kmdface
