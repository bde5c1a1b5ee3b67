// Regular polygons of separate lines, single-line texts through the host's
// text command, multiline texts through its editor, and centre markers.
#include <cmath>
#include <cstdio>
#include <string>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvAccessors.h"
#include "engine/construct/ConstructCharts.h"
#include "engine/construct/ConstructSteps.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"
#include "engine/input/ActionSelEntity.h"
#include "engine/input/JigGeometry.h"
#include "engine/input/JigLineEntities.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbLine.h"
#include "db/AcDbMText.h"
#include "db/AcDbSymbolTable.h"
#include "db/resbuf.h"
#include "ed/aced.h"
#include "ge/AcGeTol.h"

namespace {

// Reads POLYSIDES afresh on each call, so the count may have changed since the preview was drawn;
// ActionPolygon compares the two. The status goes along with the buffer, so SidesFrom can tell a
// failed read from a value.
int PolygonSides() {
    resbuf rb{};
    const int status = acedGetVar(L"POLYSIDES", &rb);
    return JigPolygon::SidesFrom(status, rb);
}

AcDbDatabase* WorkingDb() {
    return acdbHostApplicationServices()->workingDatabase();
}

// "%.2f;" of the value, however long the number gets.
std::wstring FormatCode(const wchar_t* code, double value) {
    // The first call only measures, the second writes. For 15 the length is 6, the text 15.00;
    // with its semicolon. The size passed is one more than the length, for the terminating null.
    const int n = std::snprintf(nullptr, 0, "%.2f;", value);
    std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0) std::snprintf(text.data(), text.size() + 1, "%.2f;", value);
    return code + std::wstring(text.begin(), text.end());
}

// Erases the lines the polygon's preview appended.
void EraseRecordIds(InputData* input) {
    for (int i = 0; i < input->m_ids->length(); ++i) {
        AcDbEntity* ent = nullptr;
        // A line that cannot be opened is passed over, so the others are still erased.
        if (OpenDrawnForWrite(ent, (*input->m_ids)[i]) != Acad::eOk) continue;
        ent->erase();
        ent->close();
    }
}

} // namespace

// Turns the preview's own lines into the finished polygon instead of drawing new ones, so the
// record must hold exactly as many ids as there are sides.
int ActionPolygon::Perform(InputData* input) {
    const int n = PolygonSides();
    if (input->m_points->length() == 2 && input->m_ids->length() == n) {
        const AcGePoint3d c = (*input->m_points)[0];
        // A first line that cannot be opened gives no plane; the UCS plane
        // stands in for it.
        const AcGeVector3d normal = construct::LineNormal(input->m_ids->first());
        const AcGePoint3d p = construct::Project((*input->m_points)[1], c, normal);
        AcGeVector3d v = p - c;
        if (p.isEqualTo(c, AcGeContext::gTol)) {
            // A corner on the centre gives sides of length 0: nothing is
            // drawn, as for a line of two equal points.
            construct::Alert(10);
            EraseRecordIds(input);
            input->ResetAll();
            return kNextState;
        }
        // With this setting the second point marks the middle of a side, not a corner. Turning by
        // half a step and dividing by the cosine leads to the corner: for 4 sides and a distance
        // of 10, the vector turns 45 degrees and grows to about 14.14, which gives sides of length
        // 20.
        if (TheCorvaneVars(AcDb::kForRead)->GetPolygonType(true)) {
            v.rotateBy(M_PI / n, normal);
            v /= std::cos(M_PI / n);
        }
        for (int i = 0; i < n; ++i) {
            const AcGePoint3d start = c + v;
            // The start is taken before the turn and the end after it, so each side begins where
            // the last one ended. The turn also precedes the open: a line that cannot be opened
            // leaves a gap but does not shift the sides after it.
            v.rotateBy(2 * M_PI / n, normal);
            AcDbLine* line = nullptr;
            if (OpenDrawnForWrite(line, (*input->m_ids)[i]) != Acad::eOk) continue;
            line->setStartPoint(start);
            line->setEndPoint(c + v);
            construct::FinishJigEntity(line);
        }
        construct::MarkerIfWanted(c, normal);
    } else {
        // The side count changed under the chart: nothing is drawn, and the
        // preview's lines go with the record.
        EraseRecordIds(input);
    }
    input->ResetAll();
    return kNextState;
}

// Passes the configured justification, point, height and rotation to the host's text command, with
// the text style and OSMODE changed for as long as it runs and put back afterwards.
int ActionText::Perform(InputData* input) {
    if (input->m_points->length() == 1) {
        AcDbDatabase* db = WorkingDb();
        // The host's text command refuses a height that is not positive or
        // beyond its range, and would then take the next inputs as heights:
        // such a TEXTSIZE gives the host's default height instead.
        double height = db->textsize();
        // The condition is negated as a whole so that a height that is not a number also falls
        // back to 2.5.
        if (!(height > 0.0 && height <= 1e300)) height = 2.5;
        CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead);
        const double degrees = vars->GetTextRotation(true) * 180.0 / M_PI;
        const std::wstring just = TheCorvaneVars(AcDb::kForRead)->GetTextJustification(true);
        const double oblique = TheCorvaneVars(AcDb::kForRead)->GetTextOblique(true);
        const double width = TheCorvaneVars(AcDb::kForRead)->GetTextWidth(true);
        const AcGePoint3d w = input->m_points->first();
        const ads_point wp = {w.x, w.y, w.z};
        ads_point up = {0, 0, 0};
        // The command reads points in the current UCS, while the record holds world coordinates.
        acdbWcs2Ucs(wp, up, false);

        // The style shows the configured obliquing and width factor only
        // while the host's command runs; only what was read is put back.
        bool fixed = false;
        bool saved = false;
        double savedOblique = 0.0;
        double savedWidth = 1.0;
        AcDbTextStyleTableRecord* style = nullptr;
        if (acdbOpenObject(style, db->textstyle(), AcDb::kForWrite) == Acad::eOk) {
            // A style with a height of its own makes the command skip its height question. A
            // height sent anyway would be taken as the rotation, so the calls below leave it out.
            fixed = style->textSize() != 0.0;
            savedOblique = style->obliquingAngle();
            savedWidth = style->xScale();
            saved = true;
            style->setObliquingAngle(oblique);
            style->setXScale(width);
            // Closed before the command starts, which has to open the style itself.
            style->close();
        }
        resbuf osmode{};
        osmode.restype = RTSHORT;
        osmode.resval.rint = static_cast<short>(ShortVar(L"OSMODE", 0));
        // The bit is added to the user's modes without touching them: 37 becomes 16421. The buffer
        // keeps the old 37 for RestoreOsmode.
        SetShortVar(L"OSMODE", static_cast<short>(osmode.resval.rint | 0x4000));

        // Left is what the command does without a justification option, so only the other settings
        // send one.
        if (just != L"_l") {
            if (fixed)
                acedCommandS(RTSTR, L"_dtext", RTSTR, L"_j", RTSTR, just.c_str(), RT3DPOINT, up, RTREAL,
                             degrees, RTNONE);
            else
                acedCommandS(RTSTR, L"_dtext", RTSTR, L"_j", RTSTR, just.c_str(), RT3DPOINT, up, RTREAL,
                             height, RTREAL, degrees, RTNONE);
        } else if (fixed) {
            acedCommandS(RTSTR, L"_dtext", RT3DPOINT, up, RTREAL, degrees, RTNONE);
        } else {
            acedCommandS(RTSTR, L"_dtext", RT3DPOINT, up, RTREAL, height, RTREAL, degrees, RTNONE);
        }
        RestoreOsmode(&osmode);
        PostProcessNewEntities();
        if (saved && acdbOpenObject(style, db->textstyle(), AcDb::kForWrite) == Acad::eOk) {
            style->setObliquingAngle(savedOblique);
            style->setXScale(savedWidth);
            style->close();
        }
    }
    input->ResetAll();
    return kNextState;
}

// Serves charts with one point and with two; the second point only sets the width. The text
// belongs to this method until AppendEntity succeeds.
int ActionMText::Perform(InputData* input) {
    if (input->m_points->length() >= 1) {
        AcDbDatabase* db = WorkingDb();
        const AcGePoint3d location = input->m_points->first();
        auto* text = new AcDbMText;
        text->setDatabaseDefaults();
        const int attachment = TheCorvaneVars(AcDb::kForRead)->GetMTextJustification(true);
        text->setAttachment(static_cast<AcDbMText::AttachmentPoint>(attachment));
        text->setLocation(location);
        const AcGeVector3d normal = construct::UcsNormal();
        text->setNormal(normal);
        const double rotation = TheCorvaneVars(AcDb::kForRead)->GetTextRotation(true);
        const AcGeVector3d x = db->ucsxdir();
        AcGeVector3d turned = x;
        turned.rotateBy(rotation, normal);
        // The rotation is measured from the UCS X axis about the UCS normal, as an angle from 0 to
        // a full turn: a setting of -90 degrees is stored as 270.
        text->setRotation(x.angleTo(turned, normal));
        if (input->m_points->length() >= 2) {
            AcGeVector3d across = normal.crossProduct(turned);
            // Projecting along the direction across the text leaves only the distance in the
            // writing direction. For unrotated text, a second point 30 to the right and 12 down
            // gives a width of 30.
            const AcGePoint3d foot = construct::Project((*input->m_points)[1], location, across);
            double width = (foot - location).length();
            // These are the centred attachments: the text spreads to both sides of its location,
            // so the point marks half the width and 30 becomes 60.
            if (attachment == 2 || attachment == 5 || attachment == 8) width *= 2;
            text->setWidth(width);
        }
        const double oblique = TheCorvaneVars(AcDb::kForRead)->GetTextOblique(true);
        const double widthFactor = TheCorvaneVars(AcDb::kForRead)->GetTextWidth(true);
        std::wstring prefix;
        AcDbTextStyleTableRecord* style = nullptr;
        if (acdbOpenObject(style, db->textstyle(), AcDb::kForRead) == Acad::eOk) {
            // A style of variable height (0) leaves the database's height.
            if (style->textSize() > 0.0) text->setTextHeight(style->textSize());
            // A format code is written only where the setting differs from the style. An oblique
            // of pi/12 adds the slant code followed by 15.00; in degrees.
            if (oblique != style->obliquingAngle())
                prefix += FormatCode(AcDbMText::obliqueChange(), oblique * 180.0 / M_PI);
            if (widthFactor != style->xScale()) prefix += FormatCode(AcDbMText::widthChange(), widthFactor);
            style->close();
        }
        // Set before the editor opens, so that what the user types follows the format codes.
        if (!prefix.empty()) text->setContents(prefix.c_str());
        const bool useNewUI = TheCorvaneVars(AcDb::kForRead)->GetMTextUseNewUI(true);
        const bool allowTabs = TheCorvaneVars(AcDb::kForRead)->GetMTextAllowTabs(true);
        // A cancelled editor keeps nothing, not even the format prefix.
        const bool cancelled = acedEditMTextInteractive(text, useNewUI, allowTabs) == RTCAN;
        if (CorvaneEntityProtocols* proto = EngineProtocolsOf(text)) proto->InitNewEntity(text);
        // The string is a copy the caller must free, and it is tested before it is freed.
        ACHAR* contents = text->contents();
        const bool empty = cancelled || !contents || !*contents;
        delete[] contents;
        AcDbObjectId id;
        // An empty text is not appended at all. In that case and after a failed append the object
        // is not in the database and is deleted here.
        if (empty || TheAcadDb()->AppendEntity(id, text, true) != Acad::eOk) delete text;
    }
    input->ResetAll();
    return kNextState;
}

int ActionMarker::Perform(InputData* input) {
    if (input->m_points->length() == 1)
        TheAcadDb()->CreateMarker(input->m_points->first(), construct::UcsNormal(),
                                  TheConfigMgr()->GetPenColor(1));
    input->ResetAll();
    return kNextState;
}

PolygonChart::PolygonChart()
    : ChartAction(1, new InputData,
                  construct::States()
                      .Jig(new Action, nullptr, 66)
                      .JigCircle(new ActionPolygon, new JigPolygon, 67)
                      .List()) {
    // The side count is asked for while the chart is being built, before the first point. Only a
    // value entered between 3 and 1024 is stored; a cancelled or empty answer leaves POLYSIDES as
    // it was.
    const int n = PolygonSides();
    wchar_t number[32];
    std::swprintf(number, 32, L"%d", n);
    const std::wstring prompt = L"\n" + DrafterText(65) + L" <" + number + L">: ";
    int value = 0;
    if (AskIntInRange(prompt.c_str(), 3, 1024, &value) == RTNORM)
        SetShortVar(L"POLYSIDES", static_cast<short>(value));
}

TextChart::TextChart()
    : ChartAction(1, new InputData, construct::States().Jig(new ActionText, nullptr, 144).List()) {}

MarkerChart::MarkerChart()
    : ChartAction(1, new InputData, construct::States().Jig(new ActionMarker, nullptr, 166).List()) {}

MTextChart::MTextChart()
    : ChartAction(1, new InputData, construct::States().Jig(new ActionMText, nullptr, 195).List()) {}

// The plain first step leaves ActionMText to run on the second, when the record can hold both
// corners of the width.
MText2Chart::MText2Chart()
    : ChartAction(
          1, new InputData,
          construct::States().Jig(new Action, nullptr, 195).Jig(new ActionMText, nullptr, 235).List()) {}
