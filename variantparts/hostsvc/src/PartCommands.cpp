#include "kmdhost/PartCommands.h"

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <set>
#include <string>

#include "db/AcDbEntity.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcApDocManager.h"
#include "ed/AcEdCommandStack.h"
#include "ed/aced.h"
#include "kmd/KmdEngine.h"
#include "kmdhost/AppEnv.h"
#include "kmdhost/BrvBridge.h"
#include "kmdhost/CadSys.h"
#include "kmdhost/ElementList.h"
#include "kmdhost/HostVars.h"
#include "kmdhost/Evaluate.h"
#include "kmdhost/InfoDialogs.h"
#include "kmdhost/JointDialog.h"
#include "kmdhost/LangText.h"
#include "kmdhost/LineDefs.h"
#include "kmdhost/LispRegistry.h"
#include "kmdhost/ManageDialogs.h"
#include "kmdhost/PartSettings.h"
#include "kmdhost/Placement.h"
#include "kmdhost/TypedInput.h"
#include "kmdhost/XData.h"
#include "win/WinFile.h"

namespace {

struct EntryState {
    // The open drawings that found the menu group loaded.
    std::set<const void*> menuDrawings;
    bool menuLoaded = false;
    // The text lists of the main dialog are freed after each run.
};

EntryState& PluginEntry() {
    static EntryState state;
    return state;
}

// True when the application environment could be made; its failure has
// then been alerted once and the plug-in runs on with built-in texts.
bool EnvironmentReady() {
    return TheAppEnv() != nullptr;
}

std::wstring MenuPath() {
    return std::wstring(GetBasePath()) + L"KELMONDA";
}

// The first argument after an optional leading text.
const resbuf* SkipLeadingText(const resbuf* args) {
    if (args && args->restype == RTSTR) return args->rbnext;
    return args;
}

void FreeRunLists() {
    ClearElementLists();
    DataListClear();
    XDataClear();
    MainDialogFreeLists();
}

// System variables of the placement run, in the order they are set.
struct ShortVar {
    const wchar_t* name;
    short wanted;
};
constexpr ShortVar kRunVars[] = {
    {L"CMDECHO", 0},  {L"DRAGMODE", 2}, {L"EXPERT", 0},   {L"HIGHLIGHT", 0}, {L"LIMCHECK", 0},
    {L"MENUECHO", 7}, {L"SNAPMODE", 0}, {L"BLIPMODE", 0}, {L"REGENMODE", 0},
};
constexpr int kRunVarCount = sizeof kRunVars / sizeof kRunVars[0];
constexpr const wchar_t* kRunTextVars[] = {L"CLAYER", L"CELTYPE", L"CECOLOR"};

// The block name of a block reference ("" for any other entity).
std::wstring InsertedBlock(const ads_name entity) {
    std::wstring block;
    ads_point p = {0, 0, 0};
    CadSysEntity e(entity);
    if (e.Kind() != kCadSysInsert || !e.GetInsertData(p, &block)) return L"";
    return block;
}

// What may be a part the suite made a group: its origin marker (a reference
// of one of the suite's group blocks) or any entity that is no block
// reference. Such a pick goes to the suite's own group edit, which finds the
// part's group (or nothing) and hands the part back here as a block
// reference.
bool IsGroupedPartEntity(const ads_name entity) {
    const std::wstring block = InsertedBlock(entity);
    return block.empty() || block.rfind(L"CV_GRP", 0) == 0;
}

// The entity's handle ("" when it has none).
std::wstring HandleOf(const ads_name entity) {
    std::wstring handle;
    resbuf* data = acdbEntGet(entity);
    for (const resbuf* rb = data; rb; rb = rb->rbnext)
        if (rb->restype == 5 && rb->resval.rstring) {
            handle = rb->resval.rstring;
            break;
        }
    if (data) acutRelRb(data);
    return handle;
}

// The suite's engine edits the grouped part, as its command "cv 1000 101"
// does with a pick at the point (UCS); an entity given by name is named to
// it by its handle, so that the edit takes that entity's part and no other
// at the point. The engine itself says when there is no part there (the
// edit, even a cancelled one, makes the part's group anew); false without
// the engine.
bool EditGroupedPart(const ads_name named, const ads_point at) {
    if (!acedRegCmds || !acedRegCmds->lookupCmd(L"CV", true)) return false;
    const std::wstring handle = named ? HandleOf(named) : L"";
    acedCommandS(RTSTR, L"CV", RTSTR, L"1000", RTSTR, L"101", RTSTR, handle.empty() ? L"x" : handle.c_str(),
                 RTPOINT, at, RTNONE);
    return true;
}

// The first block reference with attributes of the suite's group blocks
// that came after `last`: the marker of a part grouped again.
bool NewAttributeMarker(const ads_name last, ads_name out) {
    ads_name at = {last[0], last[1]};
    ads_name next = {0, 0};
    while (acdbEntNext(at, next) == RTNORM) {
        if (InsertedBlock(next).rfind(L"CV_GRPATTBLK", 0) == 0 && CadSysEntity(next).HasAttributes()) {
            ads_name_set(next, out);
            return true;
        }
        ads_name_set(next, at);
    }
    return false;
}

// A point of the entity in UCS terms: the pick point, else its first point.
bool PointOf(const ads_name entity, const double* picked, ads_point out) {
    if (picked) {
        CadSysPointCopy(out, picked);
        return true;
    }
    resbuf* data = CadSysEntGetUcs(entity);
    bool found = false;
    for (const resbuf* rb = data; rb && !found; rb = rb->rbnext)
        if (rb->restype == 10) {
            CadSysPointCopy(out, rb->resval.rpoint);
            found = true;
        }
    if (data) acutRelRb(data);
    return found;
}

// The picked part; `at` gets the pick point.
int PickPartEntity(ads_name out, ads_point at) {
    const std::wstring prompt = LangGetText(52, L"\n", L"KelmondaElement", L": ");
    ads_name picked = {0, 0};
    if (PickEntityOfType(prompt.c_str(), nullptr, nullptr, picked, at) != 1) return 0;
    const std::wstring block = InsertedBlock(picked);
    const wchar_t* prefix = GetBlockPrefix(2);
    const std::size_t n = prefix ? std::wcslen(prefix) : 0;
    const bool part = n > 0 && block.compare(0, n, prefix) == 0;
    if (!part && !IsGroupedPartEntity(picked)) {
        LangPrint(LangGetText(53, L"\n", L"unzul/aessiges Element", L"!"));
        return 0;
    }
    ads_name_set(picked, out);
    return 1;
}

// The part to work on, with a point on it when it was picked (`picked`
// set); 0 when there is none.
int GetPartEntity(ads_name out, ads_point at, bool* picked) {
    *picked = false;
    const resbuf* arg = SkipLeadingText(acedGetArgs());
    if (arg && arg->restype == RTENAME) {
        ads_name_set(arg->resval.rlname, out);
        return 1;
    }
    ads_name set = {0, 0};
    if (acedSSGet(L"_I", nullptr, nullptr, nullptr, set) == RTNORM) {
        Adesk::Int32 count = 0;
        acedSSLength(set, &count);
        const bool got = count > 0 && acedSSName(set, 0, out) == RTNORM;
        if (count > 1) {
            wchar_t text[80];
            std::swprintf(text, 80, L"\nWarning: Using first of %ld elements!", static_cast<long>(count));
            LangPrint(text);
        }
        acedSSFree(set);
        if (got) return 1;
    }
    *picked = true;
    return PickPartEntity(out, at);
}

// Reads the edited part's insertion data into the command state.
int ReadEditedInsert(const ads_name entity) {
    PartCommandState& c = KmdCommand();
    std::wstring name;
    ads_point p = {0, 0, 0};
    ads_point n = {0, 0, 1};
    double r = 0;
    if (!CadSysGetInsertData(CadSysEntity(entity), &name, p, n, &r)) return 0;
    for (int i = 0; i < 3; ++i) {
        c.point[i] = p[i];
        c.normal[i] = n[i];
    }
    c.rotation = r;
    c.entity[0] = entity[0];
    c.entity[1] = entity[1];
    c.hasEntity = true;
    return 1;
}

// Whether the entity lies on a locked layer. The edit of a part's block
// reference there would place the new part and could not erase the old one,
// leaving two, and its properties could not be changed; the part is left
// alone, as a grouped part's edit and properties leave it.
bool OnLockedLayer(const ads_name entity, std::wstring& name) {
    AcDbObjectId id;
    AcDbEntity* e = nullptr;
    if (acdbGetObjectId(id, entity) != Acad::eOk || acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk)
        return false;
    const AcDbObjectId layerId = e->layerId();
    e->close();
    AcDbLayerTableRecord* layer = nullptr;
    if (acdbOpenObject(layer, layerId, AcDb::kForRead) != Acad::eOk) return false;
    const bool locked = layer->isLocked();
    const ACHAR* text = nullptr;
    if (layer->getName(text) == Acad::eOk && text) name = text;
    layer->close();
    return locked;
}

void ClearEditedPart() {
    PartCommandState& c = KmdCommand();
    c.hasEntity = false;
    c.entity[0] = c.entity[1] = 0;
    for (double& v : c.point)
        v = -123456789.0;
}

} // namespace

// --- entry -----------------------------------------------------------------------------------------

int BaseModuleMissingCached() {
    return BaseModuleMissing();
}

void MenuLoadUnload(int load) {
    if (!BaseModuleMissingCached()) return;
    EntryState& s = PluginEntry();
    const void* doc = curDoc();
    if (!load) {
        // The group stays while another drawing that loaded it is open; the
        // last one to close unloads it.
        if (s.menuDrawings.erase(doc) == 0 || !s.menuDrawings.empty() || !s.menuLoaded) return;
        if (acedCommandS(RTSTR, L"._menuunload", RTSTR, L"KELMONDA", RTNONE) == RTNORM) s.menuLoaded = false;
        return;
    }
    const std::wstring path = MenuPath();
    FILE* f = _wfopen(path.c_str(), L"r");
    if (!f) return;
    std::fclose(f);
    if (!s.menuLoaded) {
        if (acedCommandS(RTSTR, L"._menuload", RTSTR, path.c_str(), RTNONE) != RTNORM) return;
        s.menuLoaded = true;
    }
    s.menuDrawings.insert(doc);
}

int RegisterLispFunctions() {
    int ok = 1;
    ok &= CadSysRegisterLispFunction(L"KMD2AC13", &LispApi, L"");
    ok &= CadSysRegisterLispFunction(L"C:fKMD", &LispManage, L"");
    ok &= CadSysRegisterLispFunction(L"C:fKelmonda", &LispPlace, L"");
    ok &= CadSysRegisterLispFunction(L"C:fKelmondaEdit", &LispEdit, L"");
    ok &= CadSysRegisterLispFunction(L"C:fKelmondaProp", &LispProp, L"");
    return ok;
}

namespace {
// The engine's notes (a damaged index file rebuilt) go to the command line.
void PrintEngineNotice(const wchar_t* text) {
    acutPrintf(L"\n%ls\n", text);
}
} // namespace

void KmdLoadDrawing() {
    KmdSetNoticeHandler(&PrintEngineNotice);
    LispRegistryClear();
    // A missing product installation is alerted once here; the plug-in goes
    // on with its built-in texts and its commands do nothing.
    if (EnvironmentReady()) LangLoad(L"KMD2ACAD");
    RegisterLispFunctions();
    if (!EnvironmentReady()) return;
    MenuLoadUnload(1);
    if (BaseModuleMissingCached())
        LangPrint3(L"\n!! ", LangGetText(58, nullptr, L"Aufruf-Syntax", nullptr), L": fKMD !!");
}

void KmdUnloadDrawing() {
    LispRegistryClear();
    MenuLoadUnload(0);
    LangPrint(L"Unloading.\n");
}

void KmdInvoke() {
    const int code = acedGetFunCode();
    if (code >= 0) LispRegistryCall(code);
}

short ApiCommand(const resbuf* args) {
    if (!args || args->restype != RTSHORT) return 0;
    switch (args->resval.rint) {
    case 0:
        return kKmdPresenceAnswer;
    case 100:
        return static_cast<short>(PlaceCommand());
    case 101:
        return static_cast<short>(EditCommand());
    case 102:
        return static_cast<short>(PropCommand());
    case 103:
        return static_cast<short>(HideCommand());
    case 104:
        return static_cast<short>(ManageCommand());
    case 666:
        if (EnvironmentReady()) LangSelectDialog();
        return 0;
    default:
        return 0;
    }
}

int LispApi() {
    const resbuf* args = acedGetArgs();
    // The code is no preselection of the place command it may run.
    KmdCommand().preLibrary = -1;
    const short result = ApiCommand(args);
    resbuf* list = acutBuildList(RTSHORT, result, 0);
    acedRetList(list);
    acutRelRb(list);
    return RTNORM;
}

int LispManage() {
    ManageCommand();
    return RTNORM;
}

int LispPlace() {
    const resbuf* args = acedGetArgs();
    ParsePlaceArgs(args);
    PlaceCommand();
    acedRetVoid();
    return RTNORM;
}

int LispEdit() {
    EditCommand();
    acedRetVoid();
    return RTNORM;
}

int LispProp() {
    PropCommand();
    acedRetVoid();
    return RTNORM;
}

// --- commands --------------------------------------------------------------------------------------

void ParsePlaceArgs(const resbuf* args) {
    PartCommandState& c = KmdCommand();
    c.preLibrary = -1;
    const resbuf* arg = SkipLeadingText(args);
    if (!arg || arg->restype != RTSHORT) return;
    c.preLibrary = arg->resval.rint - 1;
    c.preVariant = 0;
    c.preSelection = 0;
    if (arg->rbnext && arg->rbnext->restype == RTSHORT) c.preVariant = arg->rbnext->resval.rint - 1;
}

bool NamesEqual(const wchar_t* a, const wchar_t* b) {
    if (!a || !b) return false;
    for (;;) {
        while (*a == L' ')
            ++a;
        while (*b == L' ')
            ++b;
        if (!*a || !*b) return !*a && !*b;
        const bool wild = *a < 32 || *a > 126;
        if (!wild && *a != *b) return false;
        ++a;
        ++b;
    }
}

int PlaceCommand() {
    if (!EnvironmentReady()) return 0;
    LangPrint(LangGetText(54, L"\n", L"Kelmonda - Elemente", nullptr));
    PartCommandState& c = KmdCommand();
    c.editMode = 0;
    ClearEditedPart();
    // A joint library hands over to the joint flow; a library without a
    // joint table chosen there brings the main dialog back with it.
    PartSettings& s = KmdSettings();
    for (int first = 1;; first = 0) {
        c.jointFlag = 0;
        PartRun(first);
        FreeRunLists();
        if (!c.jointFlag) break;
        const int before = s.library;
        int library = before;
        if (JointPlace(s.registerPath.c_str(), &library) > 0) break;
        c.preLibrary = -1;
        if (library == before) break;
        s.library = library;
    }
    c.preLibrary = -1;
    return 1;
}

int EditCommand() {
    if (!EnvironmentReady()) return 0;
    PartCommandState& c = KmdCommand();
    if (c.groupProperties) {
        // The suite's group edit hands a grouped part back as a block
        // reference for the properties command that started it.
        c.groupProperties = false;
        return PartProperties(false);
    }
    LangPrint(LangGetText(55, L"\n", L"Kelmonda - Editor", nullptr));
    c.editMode = 1;
    c.preLibrary = -1;
    ClearEditedPart();
    ads_name entity = {0, 0};
    ads_point at = {0, 0, 0};
    bool picked = false;
    if (!GetPartEntity(entity, at, &picked)) {
        c.editMode = 0;
        return 1;
    }
    if (IsGroupedPartEntity(entity)) {
        // A grouped part: the suite's group edit hands its block reference
        // back to this command and groups the new part; the marker or a
        // member itself is no part to edit.
        c.editMode = 0;
        if (!PointOf(entity, picked ? at : nullptr, at) || !EditGroupedPart(picked ? nullptr : entity, at))
            LangPrint(LangGetText(53, L"\n", L"unzul/aessiges Element", L"!"));
        return 1;
    }
    std::wstring layer;
    if (OnLockedLayer(entity, layer)) {
        acutPrintf(L"\nElement on locked layer %ls!", layer.c_str());
        c.editMode = 0;
        return 1;
    }
    if (ReadEditedInsert(entity)) {
        c.jointFlag = 0;
        PartRun(1);
        FreeRunLists();
        // Not a part: the joint flow reads it as a joint.
        if (c.jointFlag) JointEdit(KmdSettings().registerPath.c_str(), entity, c.point, c.rotation);
    }
    c.editMode = 0;
    return 1;
}

int PropCommand() {
    if (!EnvironmentReady()) return 0;
    return PartProperties(true);
}

int PartProperties(bool routeGroupedParts) {
    if (routeGroupedParts) LangPrint(LangGetText(56, L"\n", L"Kelmonda - Eigenschaften", nullptr));
    PartCommandState& c = KmdCommand();
    c.editMode = 1;
    ClearEditedPart();
    ads_name entity = {0, 0};
    ads_point at = {0, 0, 0};
    bool picked = false;
    if (GetPartEntity(entity, at, &picked)) {
        if (routeGroupedParts && IsGroupedPartEntity(entity)) {
            // A grouped part: the suite's group edit turns it into its block
            // reference, calls the edit command back (which then runs the
            // properties on the whole part) and groups it again; the marker
            // or a member alone would leave the rest of the part behind.
            c.editMode = 0;
            c.groupProperties = true;
            // The attribute editor asks on the command line, which the
            // group edit does not pass on: it opens on the grouped part's
            // marker once the part is a group again.
            DeferAttributeEditor(true);
            ads_name last = {0, 0};
            const bool hadLast = acdbEntLast(last) == RTNORM;
            if (!PointOf(entity, picked ? at : nullptr, at) ||
                !EditGroupedPart(picked ? nullptr : entity, at))
                LangPrint(LangGetText(53, L"\n", L"unzul/aessiges Element", L"!"));
            c.groupProperties = false;
            const bool attributes = AttributesAsked();
            DeferAttributeEditor(false);
            ads_name marker = {0, 0};
            if (attributes && hadLast && NewAttributeMarker(last, marker))
                CadSysCommand(L"STEN", L"._ddatte", marker);
            return 1;
        }
        std::wstring layer;
        if (OnLockedLayer(entity, layer))
            acutPrintf(L"\nElement on locked layer %ls!", layer.c_str());
        else if (ReadEditedInsert(entity))
            PropertiesRun(entity);
    }
    FreeRunLists();
    c.editMode = 0;
    return 1;
}

int HideCommand() {
    if (!EnvironmentReady()) return 0;
    LangPrint(LangGetText(57, L"\n", L"Kelmonda - Verdecken", nullptr));
    acedCommandS(RTSTR, L"._hide", RTNONE);
    return 1;
}

int ManageCommand() {
    if (!EnvironmentReady()) return 0;
    switch (ManageDialog()) {
    case 1:
        KmdCommand().preLibrary = -1;
        return PlaceCommand();
    case 2:
        return EditCommand();
    case 3:
        return PropCommand();
    case 4:
        return HideCommand();
    default:
        return 1;
    }
}

int PartRun(int first) {
    PartCommandState& c = KmdCommand();
    PartSettings& s = KmdSettings();
    // 1. The quiet state; only what could be read is put back.
    short saved[kRunVarCount] = {};
    bool read[kRunVarCount] = {};
    for (int i = 0; i < kRunVarCount; ++i) {
        read[i] = CadSysGetVarShort(kRunVars[i].name, &saved[i]) == 1;
        if (read[i] && saved[i] != kRunVars[i].wanted)
            CadSysSetVarShort(kRunVars[i].name, kRunVars[i].wanted);
    }
    // 2. Stand-alone: the current layer is kept in the local line definitions.
    if (first && BaseModuleMissingCached()) {
        std::wstring layer;
        if (HostVarGetText(L"CLAYER", layer)) SetCurrentLayer(layer.c_str());
    }
    // 3. Layer, linetype and colour.
    std::wstring texts[3];
    bool textRead[3] = {};
    for (int i = 0; i < 3; ++i) {
        textRead[i] = HostVarGetText(kRunTextVars[i], texts[i]);
        if (textRead[i]) texts[i] = texts[i].substr(0, 256);
    }
    // 4. and 5.
    int result = 0;
    if (MainDialogLoad()) {
        if (first) ConfigReadWrite(0);
        bool run = true;
        if (c.editMode) {
            c.jointFlag = 0;
            if (!LocatePartEntry(c.entity)) {
                c.jointFlag = 1;
                run = false;
            }
        } else if (c.preLibrary >= 0) {
            s.library = c.preLibrary;
            s.variant = c.preVariant;
            s.selection = c.preSelection;
        }
        if (run && !c.jointFlag) {
            if (PlaceVariant()) {
                ConfigReadWrite(1);
                result = 1;
            } else {
                LangPrint(LangGetText(51, L"\n", L"Kelmonda abgebrochen", L"!"));
            }
        }
        MainDialogUnload();
    }
    // 6. Back as it was.
    for (int i = 0; i < 3; ++i) {
        if (textRead[i]) HostVarSetText(kRunTextVars[i], texts[i]);
    }
    for (int i = kRunVarCount - 1; i >= 0; --i)
        if (read[i]) CadSysSetVarShort(kRunVars[i].name, saved[i]);
    return result;
}

void PartCommandsResetForTests() {
    PluginEntry() = EntryState{};
}
