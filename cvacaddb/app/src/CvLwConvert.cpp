/*
 * Sets line weights from colours, using the colour table of the configuration manager. The command
 * walks model space, descends through block references into their definitions, and then treats two
 * dimension styles. Colours without a table entry leave the weight as it was. Failures to open a
 * table or model space are thrown as text and printed by the command.
 */
#include "cvacaddb/CvLwConvert.h"

#include <vector>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvAccessors.h"
#include "db/AcDbAttribute.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDimension.h"
#include "db/AcDbObjectIterator.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcApDocManager.h"
#include "ed/aced.h"

namespace {

// On false `lw` stays unset, so callers test the result before using it.
bool LookupLineWeight(int colorIndex, AcDb::LineWeight& lw) {
    int value = 0;
    if (!TheConfigMgr()->LookupLW(colorIndex, value)) return false;
    lw = static_cast<AcDb::LineWeight>(value);
    return true;
}

// Attributes belong to the reference, not to the block definition, so the walk through the
// definition does not reach them.
void ConvertAttributes(AcDbBlockReference* ref, int& changed) {
    AcDbObjectIterator* it = ref->attributeIterator();
    if (!it) return;
    for (; !it->done(); it->step()) {
        AcDbAttribute* att = nullptr;
        if (acdbOpenObject(att, it->objectId(), AcDb::kForWrite) != Acad::eOk) continue;
        AcDb::LineWeight lw;
        if (LookupLineWeight(att->colorIndex(), lw) && att->setLineWeight(lw) == Acad::eOk) ++changed;
        att->close();
    }
    delete it;
}

// Returns 1 for a style that could be opened, even when neither colour has a weight, and 0
// otherwise.
int ConvertDimStyle(AcDbDimStyleTable* table, const ACHAR* name) {
    AcDbDimStyleTableRecord* style = nullptr;
    if (table->getAt(name, style, AcDb::kForWrite) != Acad::eOk) return 0;
    AcDb::LineWeight lw;
    if (LookupLineWeight(style->dimclrd().colorIndex(), lw)) style->setDimlwd(lw);
    if (LookupLineWeight(style->dimclre().colorIndex(), lw)) style->setDimlwe(lw);
    style->close();
    return 1;
}

// Deeper nesting than any drawing needs is left as it is rather than
// risking the stack.
constexpr std::size_t kMaxNesting = 256;

// `path` holds the definitions being converted further up: a drawing whose
// blocks refer to themselves would otherwise never finish.
void ConvertBlock(AcDbBlockTableRecord* block, std::vector<const AcDbBlockTableRecord*>& path, int& changed) {
    if (path.size() >= kMaxNesting) return;
    // If A contains B and B contains A, the path is model, A, B when A comes up again, and the
    // descent ends there.
    for (const AcDbBlockTableRecord* b : path)
        if (b == block) return;
    path.push_back(block);
    AcDbBlockTableRecordIterator* it = nullptr;
    try {
        if (block->newIterator(it, true, true) != Acad::eOk || !it)
            throw L"convertLW: Can't iterate thru block";
        for (; !it->done(); it->step()) {
            AcDbEntity* ent = nullptr;
            if (it->getEntity(ent, AcDb::kForRead) != Acad::eOk) continue;
            int color = ent->colorIndex();
            // A dimension is looked up by its text colour instead of its entity colour.
            if (auto* dim = AcDbDimension::cast(ent)) color = dim->dimclrt().colorIndex();
            AcDb::LineWeight lw;
            // Entities are opened for read and upgraded only once a weight is found, so the others
            // are not opened for write.
            if (LookupLineWeight(color, lw) && ent->upgradeOpen() == Acad::eOk &&
                ent->setLineWeight(lw, true) == Acad::eOk)
                ++changed;
            if (auto* ref = AcDbBlockReference::cast(ent)) {
                AcDbBlockTableRecord* def = nullptr;
                if (acdbOpenObject(def, ref->blockTableRecord(), AcDb::kForRead) == Acad::eOk) {
                    ConvertBlock(def, path, changed);
                    def->close();
                }
                ConvertAttributes(ref, changed);
            }
            ent->close();
        }
    } catch (const wchar_t* message) {
        // Only this block is given up; the caller goes on with its next entity.
        acutPrintf(L"%ls\n", message);
    }
    delete it;
    // Runs after a caught failure too, so the path again matches the caller's level. A definition
    // referenced again beside this one is walked again.
    path.pop_back();
}

} // namespace

int ConvertBlockLineWeights(AcDbBlockTableRecord* block) {
    std::vector<const AcDbBlockTableRecord*> path;
    int changed = 0;
    ConvertBlock(block, path, changed);
    return changed;
}

void CvLwConvertCommand() {
    try {
        AcadDb* acadDb = TheAcadDb(nullptr);
        AcDbDatabase* db = acadDb ? acadDb->GetAcDbDatabase() : nullptr;
        if (!db) throw L"CRVNLWconvert: No database available";

        AcDbBlockTable* blocks = nullptr;
        if (db->getBlockTable(blocks, AcDb::kForRead) != Acad::eOk)
            throw L"CRVNLWconvert: Can't open block table";
        AcDbBlockTableRecord* model = nullptr;
        if (blocks->getAt(L"*Model_Space", model, AcDb::kForRead) != Acad::eOk) {
            // The throw skips the close below, so the table is closed here first.
            blocks->close();
            throw L"CRVNLWconvert: Can't open MODEL block";
        }
        blocks->close();
        const int entities = ConvertBlockLineWeights(model);
        model->close();

        AcDbDimStyleTable* styles = nullptr;
        // Failing here keeps the entity weights already set, but the summary is not printed.
        if (db->getDimStyleTable(styles, AcDb::kForRead) != Acad::eOk)
            throw L"CRVNLWconvert: Can't open dimstyle table";
        const int dimStyles = ConvertDimStyle(styles, L"corvane") + ConvertDimStyle(styles, L"corvane$4");
        styles->close();
        acutPrintf(L"Linienstärke nach Farbe gesetzt: %d Elemente, %d Bemaßungsstile.\n", entities,
                   dimStyles);
    } catch (const wchar_t* message) {
        acutPrintf(L"%ls\n", message);
    }
}
