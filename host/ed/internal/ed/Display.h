// The stand-in's display: it draws entities through their worldDraw (and
// viewportDraw) into recording draw contexts, so that tests and the drawing
// picture see what the host would have shown.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "db/AcDbObjectId.h"
#include "db/GiRecorder.h"
#include "ge/AcGePoint2d.h"

class AcDbEntity;

namespace ed {

// The viewport's display rectangle: VIEWCTR and VIEWSIZE in a 3:2 window.
void viewCorners(AcGePoint2d& lowerLeft, AcGePoint2d& upperRight);

using EntityDrawing = std::pair<AcDbObjectId, std::vector<cvgi::Primitive>>;

// Draws every entity of the current space (REGEN); the result is kept as
// the display list of the process's display.
const std::vector<EntityDrawing>& regenerate();
const std::vector<EntityDrawing>& displayList();
// The jig's entity as drawn at the last drag sample.
std::vector<cvgi::Primitive>& dragDrawing();
// The entity of the running drag (null when none): the screen shows it.
AcDbEntity*& dragEntity();
// What the point filter drew into its draw context at the last point, the
// tooltip it set there ("" when none) and whether it asked for the object
// snap glyph.
std::vector<cvgi::Primitive>& filterDrawing();
std::wstring& filterTooltip();
bool& filterOsnapGlyph();
// Called after each filtered point, when set: the screen shows what the
// filter drew and set (cvhost writes it on the command line).
std::function<void()>& filterShown();
// Forgets all of it (a new test, a closed drawing).
void clearDisplay();

} // namespace ed
