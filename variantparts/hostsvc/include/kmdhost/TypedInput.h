// Command-line inputs that take, besides the host's normal input, a keyword
// or a LISP expression typed as text. Results: 1 a value, 2 the keyword,
// 0 Enter or a host error, -1 any other end (cancel, a wrong entity type).
#pragma once

#include "db/resbuf.h"
#include "ed/AcEdInputPointManager.h"

// While it lives, the document's point filter is one that changes nothing,
// so that no other module's filter (the suite's, which scales the picks at
// the parts' prompts by the drawing scale) takes the plug-in's prompts for
// its own: the points asked are the user's as given.
class OwnPoints : public AcEdInputPointFilter {
public:
    OwnPoints();
    ~OwnPoints() override;
    OwnPoints(const OwnPoints&) = delete;
    OwnPoints& operator=(const OwnPoints&) = delete;
    Acad::ErrorStatus processInputPoint(const AcEdInputPoint&, AcEdInputPointFilterResult&) override;

private:
    AcEdInputPointManager* m_manager = nullptr;
};

int GetDistanceOrKeyword(const wchar_t* prompt, const wchar_t* keyword, double* distance);
int GetPointOrExpression(const double* base, const wchar_t* prompt, const wchar_t* keyword, ads_point point);
// `pickPoint`, when given, gets the point of the pick (UCS).
int PickEntityOfType(const wchar_t* prompt, const wchar_t* types, const wchar_t* keyword, ads_name entity,
                     double* pickPoint = nullptr);
// True when `type` occurs in the blank-separated list followed by a blank or
// the list's end (an empty or missing list takes every type).
bool TypeInList(const wchar_t* type, const wchar_t* types);
