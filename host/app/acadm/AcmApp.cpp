// The host's mechanical add-on, module "acadm" (listed as "acadm.arx"): its
// part references, balloons and parts lists, and the commands that the
// suite types into the command line: '-AMLAYER (standard layers), AMPARTREF,
// AMPARTLIST, AMBOM, AMBALLOON, AMEDIT and AMAUTODIM. It is not loaded with
// the suite: cvhost --load acadm or (arxload "acadm") loads it. Every
// command logs what it was asked and did (ROOT/office/mechanical.log).
#include <algorithm>
#include <cmath>

#include "AcmObjects.h"
#include "AcmParts.h"
#include "db/AcDbExtents.h"
#include "db/AcDbRotatedDimension.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcEdCommandStack.h"
#include "ed/AcRxApp.h"
#include "ed/SelectionSets.h"
#include "ed/aced.h"

namespace {

// Commands are added under this group and removed by it on unload, so both calls must use the same
// name.
constexpr const wchar_t* kGroup = L"ACADM";

// Prompts answer in the current user coordinate system, while entities store world coordinates.
// The last argument, false, converts a point and not a displacement, so the shift of the origin is
// applied too.
AcGePoint3d Wcs(const ads_point p) {
    ads_point w;
    acdbUcs2Wcs(p, w, false);
    return AcGePoint3d(w[0], w[1], w[2]);
}

std::wstring Upper(std::wstring s) {
    for (wchar_t& c : s)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return s;
}

// A keyword answer: its global name without "_", or "" for Enter (and for
// a cancel, which *rc tells).
std::wstring AskKeyword(const wchar_t* prompt, const wchar_t* keywords, int* rc = nullptr) {
    // The keyword list holds for the next input call only, so it must stay directly in front of
    // acedGetKword.
    acedInitGet(0, keywords);
    wchar_t kw[64] = {};
    const int r = acedGetKword(prompt, kw);
    if (rc) *rc = r;
    // The answer is in capitals, so callers compare with capitals whatever the spelling in their
    // keyword list.
    return r == RTNORM ? Upper(kw) : L"";
}

// '-AMLAYER: "Layer", then the key of a standard layer, which is made
// current (and created when missing); "off" leaves the current layer.
void AmLayer() {
    int rc = RTNORM;
    const std::wstring option = AskKeyword(L"\nEnter an option [Layer]: ", L"Layer", &rc);
    // Enter and cancel both give an empty answer and end the command here without a change.
    if (option != L"LAYER") return;
    wchar_t key[64] = {};
    if (acedGetString(0, L"\nEnter standard layer key or [off]: ", key) != RTNORM) return;
    if (Upper(key) == L"OFF") {
        AcmLog(L"-AMLAYER l OFF");
        acutPrintf(L"\nStandard layers are off: the current layer is used.");
        return;
    }
    const std::wstring name = AcmLayerOfKey(key);
    if (name.empty()) {
        AcmLog(L"-AMLAYER l " + std::wstring(key) + L": unknown key");
        acutPrintf(L"\nUnknown standard layer key \"%s\".", key);
        return;
    }
    // The layer has to exist before it can become current; a null id stops the test before
    // setClayer is called.
    const AcDbObjectId id = AcmEnsureLayer(name);
    if (id.isNull() || AcmDatabase()->setClayer(id) != Acad::eOk) {
        acutPrintf(L"\nThe layer %s cannot be made current.", name.c_str());
        return;
    }
    AcmLog(L"-AMLAYER l " + std::wstring(key) + L" -> " + name);
    acutPrintf(L"\nCurrent layer: %s", name.c_str());
}

// AMPARTREF: a part reference at a point, with a name.
void AmPartRef() {
    ads_point p;
    if (acedGetPoint(nullptr, L"\nSpecify location of the part reference: ", p) != RTNORM) return;
    auto* ref = new AcmPartRef;
    ref->setDatabaseDefaults(AcmDatabase());
    ref->setPosition(Wcs(p));
    ref->setLayer(AcmEnsureLayer(kAcmPartRefLayer));
    AcDbObjectId id;
    if (AcmAppend(ref, id) != Acad::eOk) return;
    // The name is asked for after the append because AcmEditPartRefName works on an object id,
    // which the entity gets only when it is in the database.
    AcmEditPartRefName(id);
    AcmLog(L"AMPARTREF at " + AcmPointText(Wcs(p)));
}

// Reduces the parts to the three values a parts list shows, in the same order.
std::vector<AcmPartRow> Rows(const std::vector<AcmPart>& parts) {
    std::vector<AcmPartRow> rows;
    for (const AcmPart& p : parts)
        rows.push_back({p.item, p.quantity, p.name});
    return rows;
}

// AMPARTLIST: the parts list of the drawing's part references, placed at a point.
void AmPartList() {
    // Collected before the point is asked for, so a drawing without part references ends the
    // command without a prompt.
    const std::vector<AcmPart> parts = AcmBillOfMaterials();
    if (parts.empty()) {
        AcmLog(L"AMPARTLIST: no part references");
        acutPrintf(L"\nThe drawing has no part references.");
        return;
    }
    ads_point p;
    if (acedGetPoint(nullptr, L"\nSpecify insertion point of the parts list: ", p) != RTNORM) return;
    auto* list = new AcmPartList;
    list->setDatabaseDefaults(AcmDatabase());
    list->setPosition(Wcs(p));
    // The list keeps its own copy of the rows. Parts added later do not show up in it until AMEDIT
    // sets the rows again.
    list->setRows(Rows(parts));
    AcDbObjectId id;
    if (AcmAppend(list, id) != Acad::eOk) return;
    AcmLog(L"AMPARTLIST at " + AcmPointText(Wcs(p)) + L": " + std::to_wstring(parts.size()) + L" items");
}

// AMBOM: the bill of materials, shown until it is closed.
void AmBom() {
    const std::vector<AcmPart> parts = AcmBillOfMaterials();
    acutPrintf(L"\nBill of materials: %d items", static_cast<int>(parts.size()));
    for (const AcmPart& p : parts)
        acutPrintf(L"\n%4d %4d  %s", p.item, p.quantity, p.name.c_str());
    AcmLog(L"AMBOM: " + std::to_wstring(parts.size()) + L" items");
    // The answer is not used; the prompt only keeps the command running until something is
    // entered.
    AskKeyword(L"\nBill of materials [Close] <Close>: ", L"Close");
}

// Both null tests are needed: a class descriptor is null once the classes are removed, and an id
// may have no class.
bool IsA(const AcDbObjectId& id, AcRxClass* cls) {
    return cls && id.objectClass() && id.objectClass()->isDerivedFrom(cls);
}

// Balloons for references: one per part, in a row from the placement point.
int PlaceBalloons(const std::vector<AcDbObjectId>& refs, const wchar_t* how) {
    const std::vector<AcmPart> parts = AcmBillOfMaterials();
    std::vector<std::pair<int, AcDbObjectId>> items; // item, the reference it points at
    for (const AcDbObjectId& ref : refs) {
        const int item = AcmItemOf(parts, ref);
        // Item 0 means that the reference belongs to no part in the list. Of several references to
        // the same part, the first in the selection gets the balloon.
        if (item && std::none_of(items.begin(), items.end(), [&](const auto& i) { return i.first == item; }))
            items.emplace_back(item, ref);
    }
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ads_point p;
    if (acedGetPoint(nullptr, L"\nSpecify placement point: ", p) != RTNORM) return 0;
    const AcGePoint3d at = Wcs(p);
    for (std::size_t i = 0; i < items.size(); ++i) {
        AcmPartRef* ref = nullptr;
        // A reference that cannot be opened is passed over, and its place in the row stays empty
        // because the position depends on i.
        if (acdbOpenObject(ref, items[i].second, AcDb::kForRead) != Acad::eOk) continue;
        const AcGePoint3d anchor = ref->position();
        ref->close();
        auto* balloon = new AcmBalloon;
        balloon->setDatabaseDefaults(AcmDatabase());
        // The centres are 2.5 radii apart, which leaves half a radius between neighbouring
        // circles. The third balloon, i = 2, sits 5 radii to the right of the picked point.
        balloon->setPosition(at + AcGeVector3d(2.5 * AcmBalloon::kRadius * static_cast<double>(i), 0, 0));
        balloon->setAnchor(anchor);
        balloon->setPartRef(items[i].second);
        balloon->setItem(items[i].first);
        AcDbObjectId id;
        AcmAppend(balloon, id);
    }
    AcmLog(std::wstring(L"AMBALLOON ") + how + L": " + std::to_wstring(items.size()) + L" balloons at " +
           AcmPointText(at));
    return static_cast<int>(items.size());
}

// AMBALLOON: a picked part reference, or every part reference of a selection
// ("Autoall"), gets a balloon.
void AmBalloon() {
    // With this keyword set, acedEntSel returns RTKWORD when it is typed instead of picking an
    // object.
    acedInitGet(0, L"Autoall");
    ads_name picked;
    ads_point pt;
    const int rc = acedEntSel(L"\nSelect part reference or [Autoall]: ", picked, pt);
    if (rc == RTKWORD) {
        resbuf filter{};
        // Group code 0 is the entity type, so the selection takes in only objects with this DXF
        // name. It must match the name that AcmPartRef is registered with.
        filter.restype = 0;
        filter.resval.rstring = const_cast<wchar_t*>(L"ACMPARTREF");
        ads_name ss;
        if (acedSSGet(nullptr, nullptr, nullptr, &filter, ss) != RTNORM) {
            AcmLog(L"AMBALLOON autoall: no part references selected");
            return;
        }
        std::vector<AcDbObjectId> refs;
        Adesk::Int32 n = 0;
        acedSSLength(ss, &n);
        for (Adesk::Int32 i = 0; i < n; ++i) {
            ads_name e;
            AcDbObjectId id;
            // The class is tested as well as the DXF name, since PlaceBalloons opens the ids as
            // AcmPartRef.
            if (acedSSName(ss, i, e) == RTNORM && acdbGetObjectId(id, e) == Acad::eOk &&
                IsA(id, AcmPartRef::desc()))
                refs.push_back(id);
        }
        // The ids are already copied to refs, so the selection set can be released before the next
        // prompt.
        acedSSFree(ss);
        PlaceBalloons(refs, L"autoall");
        return;
    }
    AcDbObjectId id;
    // Enter, a missed pick and a cancel all end the command here without a message.
    if (rc != RTNORM || acdbGetObjectId(id, picked) != Acad::eOk) return;
    if (!IsA(id, AcmPartRef::desc())) {
        acutPrintf(L"\nThe object is no part reference.");
        return;
    }
    PlaceBalloons({id}, L"pick");
}

// AMEDIT: a parts list is brought up to date with the part references, a
// balloon with the item of its part, a part reference gets a new name.
void AmEdit() {
    ads_name picked;
    ads_point pt;
    AcDbObjectId id;
    if (acedEntSel(L"\nSelect object: ", picked, pt) != RTNORM || acdbGetObjectId(id, picked) != Acad::eOk)
        return;
    // Taken once before the branches, as each of them puts it in its log line.
    const std::wstring handle = [&] {
        wchar_t buf[32];
        id.handle().getIntoAsciiBuffer(buf, 32);
        return std::wstring(buf);
    }();
    if (IsA(id, AcmPartList::desc())) {
        const std::vector<AcmPart> parts = AcmBillOfMaterials();
        AcmPartList* list = nullptr;
        if (acdbOpenObject(list, id, AcDb::kForWrite) != Acad::eOk) return;
        // Replaces all rows; the position of the list stays as it is.
        list->setRows(Rows(parts));
        list->close();
        AcmLog(L"AMEDIT ACMPARTLIST " + handle + L": " + std::to_wstring(parts.size()) + L" items");
    } else if (IsA(id, AcmBalloon::desc())) {
        const std::vector<AcmPart> parts = AcmBillOfMaterials();
        AcmBalloon* balloon = nullptr;
        if (acdbOpenObject(balloon, id, AcDb::kForWrite) != Acad::eOk) return;
        const AcDbObjectId ref = balloon->partRef();
        AcmPartRef* r = nullptr;
        // When the reference can no longer be opened, the anchor keeps its old place, while the
        // item is still looked up and set.
        if (acdbOpenObject(r, ref, AcDb::kForRead) == Acad::eOk) {
            balloon->setAnchor(r->position());
            r->close();
        }
        balloon->setItem(AcmItemOf(parts, ref));
        // Read back while the balloon is open, because item() needs an object that is open at
        // least for reading.
        const int item = balloon->item();
        balloon->close();
        AcmLog(L"AMEDIT ACMBALLOON " + handle + L": item " + std::to_wstring(item));
    } else if (IsA(id, AcmPartRef::desc())) {
        AcmEditPartRefName(id);
        AcmLog(L"AMEDIT ACMPARTREF " + handle);
    } else {
        AcmLog(L"AMEDIT " + handle + L": not a mechanical object");
        acutPrintf(L"\nThe object cannot be edited here.");
    }
}

// AMAUTODIM: the options of the kind of dimensioning, then the objects;
// dimensions of their overall size are made below and beside them.
void AmAutoDim() {
    // The objects gripped before the command are its previous selection
    // ("_p"), as the suite selects its work list before it starts it.
    if (const std::vector<AcDbObjectId> gripped = ed::pickfirst(); !gripped.empty())
        ed::previousSelection() = gripped;
    std::wstring options;
    int rc = RTNORM;
    const std::wstring kind = AskKeyword(L"\nSelect dimensioning type [Parallel/Ordinate/Shaft] <Parallel>: ",
                                         L"Parallel Ordinate Shaft", &rc);
    // RTNONE is Enter and stands for the default, Parallel; a cancel leaves the command.
    if (rc != RTNORM && rc != RTNONE) return;
    const std::wstring type = kind.empty() ? L"PARALLEL" : kind;
    // Asks, adds the answer to the text for the log and tells whether it was Yes. Enter is logged
    // as NO, matching the default shown in the prompts.
    auto yesNo = [&](const wchar_t* prompt) {
        const std::wstring a = AskKeyword(prompt, L"Yes No", &rc);
        options += L" " + (a.empty() ? std::wstring(L"NO") : a);
        return a == L"YES";
    };
    // Set only in the Parallel and Ordinate branches. It adds the vertical dimension to the
    // horizontal one.
    bool bothAxes = false;
    if (type == L"PARALLEL") {
        options +=
            L" " + AskKeyword(L"\nDimension mode [Baseline/Chain] <Baseline>: ", L"Baseline Chain", &rc);
        bothAxes = yesNo(L"\nBoth axes? [Yes/No] <No>: ");
    } else if (type == L"ORDINATE") {
        options += L" " + AskKeyword(L"\nOrdinate options [Ordinate/Reference] <Ordinate>: ",
                                     L"Ordinate Reference", &rc);
        // This answer and those to the other prompts whose result is dropped go to the log only
        // and do not change the dimensions. The prompts must still come in this order, because the
        // suite types its answers one after the other.
        yesNo(L"\nRotate texts? [Yes/No] <No>: ");
        yesNo(L"\nShort lines? [Yes/No] <No>: ");
        bothAxes = yesNo(L"\nBoth axes? [Yes/No] <No>: ");
    } else {
        // Enter gives an empty text, which counts as Full and so gets both questions below.
        // Vertical gets only the half section question, Simple neither.
        const std::wstring shaft =
            AskKeyword(L"\nShaft dimensioning [Full/Vertical/Simple] <Full>: ", L"Full Vertical Simple", &rc);
        options += L" " + shaft;
        if (shaft != L"SIMPLE") yesNo(L"\nHalf section? [Yes/No] <No>: ");
        if (shaft == L"FULL" || shaft.empty()) yesNo(L"\nDimensions inside? [Yes/No] <No>: ");
    }
    yesNo(L"\nChange settings? [Yes/No] <No>: ");
    AskKeyword(L"\nSelect objects or [Select] <Select>: ", L"Select", &rc);
    if (rc != RTNORM && rc != RTNONE) return;
    ads_name ss;
    // Without a mode or filter this is the ordinary interactive selection, where "_p" picks up the
    // previous selection set above.
    if (acedSSGet(nullptr, nullptr, nullptr, nullptr, ss) != RTNORM) {
        AcmLog(L"AMAUTODIM " + type + options + L": nothing selected");
        return;
    }
    AcDbExtents box;
    // Stays false when no selected object has extents; the box is then empty and its corners must
    // not be used.
    bool any = false;
    Adesk::Int32 n = 0;
    acedSSLength(ss, &n);
    for (Adesk::Int32 i = 0; i < n; ++i) {
        ads_name e;
        AcDbObjectId id;
        AcDbEntity* ent = nullptr;
        // Entries that cannot be resolved or opened are skipped, but they still count in the
        // number of objects that is logged.
        if (acedSSName(ss, i, e) != RTNORM || acdbGetObjectId(id, e) != Acad::eOk ||
            acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk)
            continue;
        AcDbExtents ext;
        if (ent->getGeomExtents(ext) == Acad::eOk) {
            box.addExt(ext);
            any = true;
        }
        ent->close();
    }
    acedSSFree(ss);
    int made = 0;
    if (any) {
        const AcGePoint3d lo = box.minPoint();
        const AcGePoint3d hi = box.maxPoint();
        // Appends one rotated dimension from a to b, with its line through the third point, and
        // counts it only when the append worked. The null text and null style id leave the
        // measured value and the default style in place.
        auto dim = [&](const AcGePoint3d& a, const AcGePoint3d& b, const AcGePoint3d& line, double angle) {
            auto* d = new AcDbRotatedDimension(angle, a, b, line, nullptr, AcDbObjectId());
            d->setDatabaseDefaults(AcmDatabase());
            AcDbObjectId id;
            if (AcmAppend(d, id) == Acad::eOk) ++made;
        };
        // Shaft dimensioning makes the vertical dimension only; the other types make the
        // horizontal one and, on request, both.
        const bool horizontal = type != L"SHAFT";
        // The line runs 10 units below the box. For a box from (0, 0) to (40, 20) it measures from
        // (0, 0) to (40, 0) at y = -10 and shows 40. A box without width gets no dimension.
        if (horizontal && hi.x > lo.x) dim(lo, AcGePoint3d(hi.x, lo.y, 0), lo - AcGeVector3d(0, 10, 0), 0.0);
        if ((bothAxes || !horizontal) && hi.y > lo.y)
            dim(lo, AcGePoint3d(lo.x, hi.y, 0), lo - AcGeVector3d(10, 0, 0), AcGe::kPi / 2);
    }
    AcmLog(L"AMAUTODIM " + type + options + L": " + std::to_wstring(n) + L" objects, " +
           std::to_wstring(made) + L" dimensions");
}

// Ties the add-on to the module's life: loading registers the classes and commands, and unloading
// takes both away again.
class AcadmApp : public AcRxArxApp {
public:
    AcRx::AppRetCode On_kInitAppMsg(void* pkt) override {
        AcRxArxApp::On_kInitAppMsg(pkt);
        // Goes before the commands, which create objects of these classes and test against their
        // descriptors.
        AcmRegisterClasses();
        struct Command {
            const wchar_t* name;
            int flags;
            AcRxFunctionPtr fn;
        };
        // The name serves as both global and local command name. -AMLAYER is transparent, so it
        // can run inside another command. AMAUTODIM keeps the gripped objects, which it reads
        // through ed::pickfirst.
        for (const Command& c :
             {Command{L"-AMLAYER", ACRX_CMD_TRANSPARENT, &AmLayer},
              Command{L"AMPARTREF", ACRX_CMD_MODAL, &AmPartRef},
              Command{L"AMPARTLIST", ACRX_CMD_MODAL, &AmPartList}, Command{L"AMBOM", ACRX_CMD_MODAL, &AmBom},
              Command{L"AMBALLOON", ACRX_CMD_MODAL, &AmBalloon}, Command{L"AMEDIT", ACRX_CMD_MODAL, &AmEdit},
              Command{L"AMAUTODIM", ACRX_CMD_MODAL | ACRX_CMD_USEPICKSET, &AmAutoDim}})
            acedRegCmds->addCommand(kGroup, c.name, c.name, c.flags, c.fn);
        AcmLog(L"acadm.arx loaded");
        return AcRx::kRetOK;
    }
    AcRx::AppRetCode On_kUnloadAppMsg(void* pkt) override {
        // The commands go first, so none can be started once the classes they use are removed.
        acedRegCmds->removeGroup(kGroup);
        AcmRemoveClasses();
        return AcRxArxApp::On_kUnloadAppMsg(pkt);
    }
};

} // namespace

// Supplies the module's entry point, which passes the load and unload messages to the handlers
// above.
IMPLEMENT_ARX_ENTRYPOINT(AcadmApp)
