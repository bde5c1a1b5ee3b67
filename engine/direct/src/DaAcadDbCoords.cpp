// The coordinate list file and the coordinate table of the drawing-access
// service (codes 16 and 17).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "CoordList.h"
#include "DaAcadDb.h"
#include "ServiceSteps.h"
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/GroupManager.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbText.h"
#include "db/resbuf.h"
#include "ed/aced.h"
#include "win/Environment.h"
#include "win/WinFile.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"

namespace {

// Turns attribute data of the drawing into a sorted coordinate list file and, from that file, into
// a drawn table. WriteCoordList runs ATTEXT and lets SortListFile rewrite its output;
// BuildCoordTable calls it first with a file in the temp folder and then reads the records back,
// since the file is what links the two. TableWriter draws the rows into the open model space
// block, which is closed again before the group manager takes the new entities in. The finished
// group then goes to the symbol chart for placing.
constexpr int kCoordMsgListTitle = 257;
constexpr int kCoordMsgNoCoordinates = 258;
constexpr int kCoordMsgHeadingNumber = 259;
constexpr int kCoordDefaultRowsPerBlock = 12;
// Used for x and y: the table is drawn from (-10000, -10000) and the same point is given to the
// chart as its base point, so both must change together.
constexpr double kCoordTableBase = -10000.0;

// Sorts the extraction output in place; false when it cannot be opened.
bool SortListFile(const std::wstring& output, wchar_t format, bool knownFormat) {
    // The same path is read and then rewritten, so the reading handle is closed before the second
    // open, whose mode w empties the file.
    std::FILE* in = _wfopen(output.c_str(), L"r");
    if (!in) return false;
    std::vector<CoordRecord> records = coordlist::Read(in, format);
    std::fclose(in);
    // Nothing is rewritten for an empty list or an unknown format; the result is still true
    // because the file could be opened.
    if (records.empty() || !knownFormat) return true;
    if (std::FILE* out = _wfopen(output.c_str(), L"w")) {
        coordlist::Write(out, records, format);
        std::fclose(out);
    }
    return true;
}

// The table's entities: appended to the open model space, each with the
// drawing scale; their ids collected.
class TableWriter {
public:
    TableWriter(AcDbBlockTableRecord* model, double textSize, double scale)
        : m_model(model), m_textSize(textSize), m_scale(scale),
          m_db(acdbHostApplicationServices()->workingDatabase()) {}

    void Line(double x1, double y1, double x2, double y2, bool frame) {
        auto* line = new AcDbLine(AcGePoint3d(x1, y1, 0.0), AcGePoint3d(x2, y2, 0.0));
        line->setDatabaseDefaults(m_db);
        line->setLinetype(L"CONTINUOUS");
        if (frame) line->setColor(m_db->cecolor());
        Append(line);
    }
    void Text(double x, double y, const std::wstring& text) {
        auto* t = new AcDbText;
        t->setDatabaseDefaults(m_db);
        t->setTextStyle(m_db->textstyle());
        t->setHeight(m_textSize);
        t->setRotation(0.0);
        t->setTextString(text.c_str());
        t->setHorizontalMode(AcDb::kTextRight);
        t->setPosition(AcGePoint3d(x, y, 0.0));
        // With right alignment the alignment point governs, so (x, y) is the right end of the
        // text's baseline.
        t->setAlignmentPoint(AcGePoint3d(x, y, 0.0));
        Append(t);
    }
    AcDbObjectIdArray& Ids() { return m_ids; }

private:
    // Takes over the entity: once appended it belongs to the database and its id is kept,
    // otherwise it is deleted here and the table goes on without it.
    void Append(AcDbEntity* ent) {
        if (CorvaneEntityProtocols* proto = EngineProtocolsOf(ent)) proto->SetEntityScale(ent, m_scale);
        AcDbObjectId id;
        AcadDb* adb = TheAcadDb();
        if (adb && adb->FastAppendEntity(id, ent, m_model, false) == Acad::eOk) {
            m_ids.append(id);
        } else {
            delete ent;
        }
    }

    AcDbBlockTableRecord* m_model;
    double m_textSize;
    double m_scale;
    AcDbDatabase* m_db;
    AcDbObjectIdArray m_ids;
};

} // namespace

int DaAcadDb::WriteCoordList(const wchar_t* output, const wchar_t* format) {
    CvAcadDbConfig* config = TheConfigMgr();
    resbuf filedia{};
    const bool haveFiledia = acedGetVar(L"FILEDIA", &filedia) == RTNORM;
    // FILEDIA 1 allows file dialogs; the user's value is saved before and put back through
    // restoreFiledia on each way out.
    SetShortVar(L"FILEDIA", 1);
    auto restoreFiledia = [&] {
        if (haveFiledia) acedSetVar(L"FILEDIA", &filedia);
    };

    // The library's template, else the installed one found by its name.
    std::wstring templ = config ? config->GetLibPath(L"cvcoord.txt") : std::wstring();
    if (templ.empty()) templ = L"cvcoord.txt";
    const wchar_t* home = config ? config->GetHomePath() : nullptr;
    const std::wstring proposal = coordlist::PathIn(home ? home : L"");

    std::wstring out = output ? output : L"";
    if (out == L"arg") {
        resbuf* chosen = acutNewRb(RTSTR);
        const int rc = NotePrompt(
            acedGetFileD(DrafterText(kCoordMsgListTitle).c_str(), proposal.c_str(), L"txt", 33, chosen));
        out.clear();
        if (rc == RTNORM && chosen && chosen->restype == RTSTR && chosen->resval.rstring)
            out = chosen->resval.rstring;
        if (chosen) acutRelRb(chosen);
        if (out.empty()) {
            restoreFiledia();
            return 0;
        }
    }
    const std::wstring fmt = format ? format : L"";

    AcadDb* adb = TheAcadDb();
    AcDbObjectIdArray* list = adb ? adb->GetWorkListEntities() : nullptr;
    if (list && !list->isEmpty()) {
        // Builds one argument chain for ATTEXT: the command, the object option, one entity name
        // per work list entry, then format, template and output.
        resbuf* cmd = acutBuildList(RTSTR, L"_attext", RTSTR, L"_obj", 0);
        resbuf* tail = cmd;
        for (int i = 0; tail && i < list->length(); ++i) {
            ads_name name = {0, 0};
            if (acdbGetAdsName(name, (*list)[i]) != Acad::eOk) continue;
            while (tail->rbnext)
                tail = tail->rbnext;
            tail->rbnext = acutBuildList(RTENAME, name, 0);
            // A failed link releases the whole chain and clears both pointers; the null tail ends
            // the loop and the null cmd leads to the return of 1.
            if (!tail->rbnext) {
                acutRelRb(cmd);
                cmd = tail = nullptr;
            }
        }
        if (tail) {
            while (tail->rbnext)
                tail = tail->rbnext;
            tail->rbnext =
                acutBuildList(RTSTR, L"", RTSTR, fmt.c_str(), RTSTR, templ.c_str(), RTSTR, out.c_str(), 0);
            if (!tail->rbnext) {
                acutRelRb(cmd);
                cmd = nullptr;
            }
        }
        if (!cmd) {
            restoreFiledia();
            return 1;
        }
        svcsteps::RunCommandList(cmd);
    } else {
        acedCommandS(RTSTR, L"_attext", RTSTR, fmt.c_str(), RTSTR, templ.c_str(), RTSTR, out.c_str(), RTNONE);
    }
    restoreFiledia();

    const bool knownFormat = coordlist::IsFormat(fmt.c_str());
    // An unknown format is read as C, but the flag keeps the file from being rewritten.
    if (!SortListFile(out, knownFormat ? fmt[0] : L'C', knownFormat)) {
        acedAlert(L"Could not open coord list file for sorting");
        return 1;
    }
    return 0;
}

// Returns 0 only when the list holds no records; failures and the started placement both return 1.
int DaAcadDb::BuildCoordTable() {
    const wchar_t* temp = _wgetenv(L"TEMP");
    const std::wstring folder = temp ? temp : L"c:\\temp";
    const std::wstring path = coordlist::PathIn(folder);
    if (WriteCoordList(path.c_str(), L"S") != 0) return 1;
    TheCorvaneVars(AcDb::kForWrite)->SetGroupMode(1, true);

    std::FILE* in = _wfopen(path.c_str(), L"r");
    if (!in) {
        acedAlert(L"Could not open coord list file for read");
        return 1;
    }
    const std::vector<CoordRecord> records = coordlist::Read(in, L'S');
    std::fclose(in);
    const int n = static_cast<int>(records.size());
    if (n == 0) {
        acedAlert(DrafterText(kCoordMsgNoCoordinates).c_str());
        return 0;
    }

    AcadDb* adb = TheAcadDb();
    GroupManager* groups = TheGroupMgr();
    CvAcadDbConfig* config = TheConfigMgr();
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (!adb || !groups || !config || !db) return 1;
    const double s = adb->GetActualTextSize();
    const int d = config->GetCoordTableIntWidthFac();
    const int f = config->GetCoordTableFloatWidthFac();
    const int h = config->GetCoordTableHeightFac();
    int m = config->GetCoordTableNrOfLines();
    // The row count divides below, so a setting under 1 must not get through.
    if (m < 1) m = kCoordDefaultRowsPerBlock;
    const int k = db->dimdec();
    const double l = s * h;
    // All sizes are multiples of the text size. With s = 2.5, h = 2, d = 6, f = 8 and k = 2 the
    // row height is 5, the number column 15, each coordinate column 2.5 * 10 = 25 and the block 90
    // wide.
    const double w0 = s * d;
    const double w1 = s * (f + k);
    const double blockWidth = w0 + 3 * w1;
    const AcGePoint3d base(kCoordTableBase, kCoordTableBase, 0.0);

    AcGePoint3d origin = base;
    groups->CreateNewGroup(L"CV_COORDLIST", &origin, true);
    const AcDbObjectId group = groups->GetActualGroupDictId();
    AcDbBlockTableRecord* model = nullptr;
    if (adb->OpenModelBlock(model) != Acad::eOk) return 1;

    wchar_t realFormat[16];
    std::swprintf(realFormat, 16, L"%%.%df", k);
    const double scale = TheCorvaneVars(AcDb::kForRead)->GetScale(true);
    TableWriter table(model, s, scale);
    // Every block has the same top; the last one ends below its last row.
    const int blocks = (n + m - 1) / m;
    // One extra row is for the heading; the first block thus ends exactly at base.y, whether it is
    // full or the only one.
    const double top = base.y + (blocks > 1 ? (m + 1) * l : (n + 1) * l);
    auto row = [&](double x, double v, const std::wstring(&texts)[4]) {
        table.Line(x, v, x + blockWidth, v, false);
        // Texts end a tenth of the number column before their column's right edge: with widths 15
        // and 25 at x + 13.5, 38.5, 63.5 and 88.5.
        double at = x - w0 / 10 + w0;
        for (int c = 0; c < 4; ++c) {
            table.Text(at, v + l / 5, texts[c]);
            at += w1;
        }
    };
    double x = base.x;
    double v = top;
    for (int j = 0; j < n; ++j) {
        if (j % m == 0) {
            const int w = j / m;
            const int rows = std::min(m, n - w * m);
            x = base.x + w * blockWidth;
            const double bottom = top - (rows + 1) * l;
            // The frame draws left, top and right; the bottom edge comes from the rule under the
            // last row, which lands on the same height.
            table.Line(x, bottom, x, top, true);
            table.Line(x, top, x + blockWidth, top, true);
            table.Line(x + blockWidth, top, x + blockWidth, bottom, true);
            v = top - l;
            const std::wstring heading[4] = {
                DrafterText(kCoordMsgHeadingNumber), DrafterText(kCoordMsgHeadingNumber + 1),
                DrafterText(kCoordMsgHeadingNumber + 2), DrafterText(kCoordMsgHeadingNumber + 3)};
            row(x, v, heading);
        }
        v -= l;
        const CoordRecord& rec = records[j];
        wchar_t cell[4][64];
        std::swprintf(cell[0], 64, L"%d", rec.number);
        std::swprintf(cell[1], 64, realFormat, static_cast<double>(rec.x));
        std::swprintf(cell[2], 64, realFormat, static_cast<double>(rec.y));
        // A z of exactly 0 leaves the cell empty; a small one such as 0.001 still prints, with two
        // decimals as 0.00.
        if (rec.z == 0.0f)
            cell[3][0] = L'\0';
        else
            std::swprintf(cell[3], 64, realFormat, static_cast<double>(rec.z));
        const std::wstring texts[4] = {cell[0], cell[1], cell[2], cell[3]};
        row(x, v, texts);
    }
    model->close();
    groups->AddNewEntitiesToActualGroup(false);
    groups->SetGroupUp(false);
    adb->RegisterCreatedEntity(group);
    // The chart gets a copy of the ids plus the group's own block reference when there is one.
    AcDbObjectIdArray ids = table.Ids();
    AcDbObjectId ref;
    if (groups->GetGroupBlockRef(group, ref) == Acad::eOk && !ref.isNull()) ids.append(ref);

    auto* input = new InputDataSymbol(0);
    input->m_ids->append(ids);
    input->m_points->append(base);
    svcsteps::RunSymbolChart(m_dispatcher, input);
    return 1;
}
