/*
 * Wraps the AutoCAD ADS interface: entity names, selection sets, commands, system variables,
 * coordinate changes and user input. Entity data is fetched as a result-buffer list, searched by
 * group code and released again in the same method, while CadSysEntity keeps just the name and two
 * cursors for walking attributes and block contents. New entities come either from acdbEntMake or
 * from a command sent through CadSysCommand, after the line class has been made current.
 * CadSysCommandArgs changes several system variables for the length of a command and puts them
 * back. Points are held in world coordinates and converted where AutoCAD expects or delivers the
 * user system.
 */
#include "kmdhost/CadSys.h"

#include <cmath>
#include <cstdarg>
#include <cwchar>
#include <string>
#include <vector>

#include "ed/aced.h"
#include "kmdhost/BrvBridge.h"
#include "kmdhost/LispRegistry.h"

namespace {

// Lower bound for a usable size or scale. Zero and negative values fall below it as well and are
// replaced by a default.
constexpr double kTiny = 1e-60;
using AcGe::kPi;

// Returns the first item with the code, or null, also for a null list. Code 0 also matches RTDXF0,
// which stands for group 0 in built lists because a plain 0 ends the arguments of acutBuildList.
const resbuf* Find(const resbuf* rb, int code) {
    for (; rb; rb = rb->rbnext)
        if (rb->restype == code || (code == 0 && rb->restype == RTDXF0)) return rb;
    return nullptr;
}

std::wstring TextOf(const resbuf* rb) {
    return rb && rb->resval.rstring ? rb->resval.rstring : L"";
}

void SetPoint(ads_point p, const double* q) {
    p[0] = q[0];
    p[1] = q[1];
    p[2] = q[2];
}

// The data list of a name (null for none).
resbuf* Data(const ads_name name) {
    return name && !ads_name_nil(name) ? acdbEntGet(name) : nullptr;
}

int KindOf(const ads_name name) {
    resbuf* data = Data(name);
    if (!data) return kCadSysNone;
    const std::wstring type = TextOf(Find(data, 0));
    acutRelRb(data);
    if (type == L"LINE") return kCadSysLine;
    if (type == L"ARC") return kCadSysArc;
    if (type == L"CIRCLE") return kCadSysCircle;
    if (type == L"TEXT" || type == L"MTEXT") return kCadSysText;
    if (type == L"INSERT") return kCadSysInsert;
    if (type == L"DIMENSION") return kCadSysDimension;
    if (type == L"ATTRIB") return kCadSysAttrib;
    return kCadSysOther;
}

// A variable of another type counts as a failed read and gives the fallback; ok tells the two
// outcomes apart.
double GetReal(const wchar_t* name, double fallback, bool* ok = nullptr) {
    resbuf rb{};
    if (acedGetVar(name, &rb) != RTNORM || rb.restype != RTREAL) {
        if (ok) *ok = false;
        return fallback;
    }
    if (ok) *ok = true;
    return rb.resval.rreal;
}

int SetReal(const wchar_t* name, double value) {
    resbuf rb{};
    rb.restype = RTREAL;
    rb.resval.rreal = value;
    return acedSetVar(name, &rb) == RTNORM ? 1 : 0;
}

// Whether `end` is the SEQEND behind the attributes of the block reference
// `reference`: the entity that follows its last attribute.
bool OwnsSequenceEnd(const ads_name reference, const ads_name end) {
    ads_name n, next;
    ads_name_set(reference, n);
    if (KindOf(n) != kCadSysInsert) return false;
    // Attributes follow their block reference directly in the database, so the first entity that
    // is not an ATTRIB must be the one looked for.
    while (acdbEntNext(n, next) == RTNORM) {
        if (KindOf(next) != kCadSysAttrib) return ads_name_equal(next, end);
        ads_name_set(next, n);
    }
    return false;
}

// Makes a line class current through the line-type module with the command
// echo off.
void UseLineClass(int lineClass) {
    short echo = 0;
    // The echo is put back only if it could be read; otherwise echo would still hold its initial 0
    // and not the user's setting.
    const bool saved = CadSysGetVarShort(L"CMDECHO", &echo) == 1;
    CadSysSetVarShort(L"CMDECHO", 0);
    LtypeModuleSetClass(lineClass, CadSysGetDimScale());
    if (saved) CadSysSetVarShort(L"CMDECHO", echo);
}

// Uses up the list, also on failure. acdbEntMake returns no name, so the new entity is fetched as
// the last one of the drawing. empty is changed only on success, which is why the makers call
// Clear first.
int MakeFrom(resbuf* list, ads_name result, bool& empty) {
    const int rc = list ? acdbEntMake(list) : RTERROR;
    acutRelRb(list);
    if (rc != RTNORM) return 0;
    if (acdbEntLast(result) != RTNORM) return 0;
    empty = false;
    return 1;
}

// Transforms in place. If acedTrans fails, for instance on a bad coordinate system code, the point
// keeps its old value.
void Trans(ads_point p, int from, int to, int disp) {
    resbuf f{};
    resbuf t{};
    f.restype = RTSHORT;
    f.resval.rint = static_cast<short>(from);
    t.restype = RTSHORT;
    t.resval.rint = static_cast<short>(to);
    ads_point out;
    if (acedTrans(p, &f, &t, disp, out) == RTNORM) SetPoint(p, out);
}

// Converts groups 10 to 18 and stops at -3, where the extended data begins. A normal in group 210
// lies outside the range and stays as it is.
void PointsTo(resbuf* data, int from, int to) {
    for (resbuf* rb = data; rb && rb->restype != -3; rb = rb->rbnext)
        if (rb->restype >= 10 && rb->restype <= 18) Trans(rb->resval.rpoint, from, to, 0);
}

} // namespace

// --- entity holder ---------------------------------------------------------------------

CadSysEntity::CadSysEntity() = default;

CadSysEntity::CadSysEntity(const ads_name name) {
    Set(name);
}

CadSysEntity::CadSysEntity(const CadSysEntity& other) {
    Set(other);
}

CadSysEntity& CadSysEntity::operator=(const CadSysEntity& other) {
    // Without this test a self-assignment would lose the entity, because Set clears the name
    // before it copies from the source.
    if (this != &other) Set(other);
    return *this;
}

// Clears first, so a new name also resets the attribute and block cursors, which belong to the
// previous entity. A null name leaves the holder empty.
void CadSysEntity::Set(const ads_name name) {
    Clear();
    if (!name) return;
    m_name[0] = name[0];
    m_name[1] = name[1];
    m_empty = false;
}

// Copies only the name; the copy starts without a running walk.
void CadSysEntity::Set(const CadSysEntity& other) {
    if (other.m_empty)
        Clear();
    else
        Set(other.m_name);
}

void CadSysEntity::Clear() {
    ads_name_clear(m_name);
    ads_name_clear(m_attribute);
    ads_name_clear(m_blockEntity);
    m_empty = true;
}

// A held name can outlast its entity. acdbEntGet returns no data for an erased one, so a name
// alone does not make the holder valid.
bool CadSysEntity::IsValid() const {
    if (m_empty) return false;
    resbuf* data = acdbEntGet(m_name);
    acutRelRb(data);
    return data != nullptr;
}

int CadSysEntity::Kind() const {
    return m_empty ? kCadSysNone : KindOf(m_name);
}

// Starts the walk through the drawing: a null name makes acdbEntNext deliver the first entity. The
// holder is left alone on failure.
int CadSysEntity::First() {
    ads_name n;
    if (acdbEntNext(nullptr, n) != RTNORM) return 0;
    Set(n);
    return 1;
}

// acdbEntNext also steps onto attributes and the SEQEND behind a block reference, so a walk over
// the drawing meets them as entities of their own. At the end the last entity stays held.
int CadSysEntity::Next() {
    if (m_empty) return 0;
    ads_name n;
    if (acdbEntNext(m_name, n) != RTNORM) return 0;
    Set(n);
    return 1;
}

int CadSysEntity::Last() {
    ads_name n;
    if (acdbEntLast(n) != RTNORM) return 0;
    Set(n);
    return 1;
}

int CadSysEntity::FromHandle(const wchar_t* handle) {
    ads_name n;
    if (!handle || acdbHandEnt(handle, n) != RTNORM) return 0;
    Set(n);
    return 1;
}

std::wstring CadSysEntity::Handle() const {
    resbuf* data = m_empty ? nullptr : acdbEntGet(m_name);
    const std::wstring h = TextOf(Find(data, 5));
    acutRelRb(data);
    return h;
}

int CadSysEntity::Update() const {
    return !m_empty && acdbEntUpd(m_name) == RTNORM ? 1 : 0;
}

// acdbEntDel toggles the erased state, so a second call on the same name brings the entity back.
// The name stays held afterwards.
int CadSysEntity::Delete() {
    return !m_empty && acdbEntDel(m_name) == RTNORM ? 1 : 0;
}

// Group 66 with value 1 says that attributes follow the block reference; a missing group counts as
// none.
int CadSysEntity::HasAttributes() const {
    resbuf* data = m_empty ? nullptr : acdbEntGet(m_name);
    const resbuf* rb = Find(data, 66);
    const int has = rb && rb->resval.rint == 1 ? 1 : 0;
    acutRelRb(data);
    return has;
}

// Begins a walk that NextAttribute continues from m_attribute. out must be another object than
// this one, because its Set clears the cursors.
int CadSysEntity::FirstAttribute(CadSysEntity& out) {
    ads_name_clear(m_attribute);
    if (Kind() != kCadSysInsert || !HasAttributes()) return 0;
    ads_name n;
    if (acdbEntNext(m_name, n) != RTNORM || KindOf(n) != kCadSysAttrib) return 0;
    ads_name_set(n, m_attribute);
    out.Set(n);
    return 1;
}

int CadSysEntity::NextAttribute(CadSysEntity& out) {
    if (ads_name_nil(m_attribute)) return 0;
    ads_name n;
    // The SEQEND (or anything else) ends the walk.
    if (acdbEntNext(m_attribute, n) != RTNORM || KindOf(n) != kCadSysAttrib) {
        ads_name_clear(m_attribute);
        return 0;
    }
    ads_name_set(n, m_attribute);
    out.Set(n);
    return 1;
}

// Looks up the block definition by the name in the reference; group -2 of the table record is the
// name of its first entity. Works only on an INSERT and, like FirstAttribute, needs a separate
// object for out.
int CadSysEntity::FirstBlockEntity(CadSysEntity& out) {
    ads_name_clear(m_blockEntity);
    std::wstring name;
    if (GetInsertData(nullptr, &name) != 1) return 0;
    resbuf* record = acdbTblSearch(L"BLOCK", name.c_str(), 0);
    const resbuf* first = Find(record, -2);
    int found = 0;
    if (first) {
        // The name is copied out because the record is released before the method returns.
        m_blockEntity[0] = first->resval.rlname[0];
        m_blockEntity[1] = first->resval.rlname[1];
        out.Set(m_blockEntity);
        found = 1;
    }
    acutRelRb(record);
    return found;
}

// Returns 0 when no walk is running. The cursor is cleared at the end, so further calls keep
// returning 0 until FirstBlockEntity starts again.
int CadSysEntity::NextBlockEntity(CadSysEntity& out) {
    if (ads_name_nil(m_blockEntity)) return 0;
    ads_name n;
    if (acdbEntNext(m_blockEntity, n) != RTNORM) {
        ads_name_clear(m_blockEntity);
        return 0;
    }
    // Only the SEQEND of the held reference ends the walk; that of a nested
    // reference with attributes is one more entity of the definition.
    resbuf* data = acdbEntGet(n);
    const bool end = TextOf(Find(data, 0)) == L"SEQEND" && OwnsSequenceEnd(m_name, n);
    acutRelRb(data);
    if (end) {
        ads_name_clear(m_blockEntity);
        return 0;
    }
    ads_name_set(n, m_blockEntity);
    out.Set(n);
    return 1;
}

// Either output may be null. A point that is found is written even if the other is missing and the
// result is 0.
int CadSysEntity::GetLineData(ads_point start, ads_point end) const {
    if (Kind() != kCadSysLine) return 0;
    resbuf* data = acdbEntGet(m_name);
    const resbuf* a = Find(data, 10);
    const resbuf* b = Find(data, 11);
    if (a && start) SetPoint(start, a->resval.rpoint);
    if (b && end) SetPoint(end, b->resval.rpoint);
    acutRelRb(data);
    return a && b ? 1 : 0;
}

int CadSysEntity::GetCircleData(ads_point centre, double* radius) const {
    if (Kind() != kCadSysCircle) return 0;
    resbuf* data = acdbEntGet(m_name);
    const resbuf* c = Find(data, 10);
    const resbuf* r = Find(data, 40);
    if (c && centre) SetPoint(centre, c->resval.rpoint);
    if (r && radius) *radius = r->resval.rreal;
    acutRelRb(data);
    return c && r ? 1 : 0;
}

int CadSysEntity::GetTextData(ads_point point, std::wstring* text) const {
    if (Kind() != kCadSysText) return 0;
    resbuf* data = acdbEntGet(m_name);
    const resbuf* p = Find(data, 10);
    const resbuf* t = Find(data, 1);
    if (p && point) SetPoint(point, p->resval.rpoint);
    if (t && text) *text = TextOf(t);
    acutRelRb(data);
    return p && t ? 1 : 0;
}

// Group 10 is the insertion point and group 2 the block name. FirstBlockEntity relies on this and
// passes null for the point.
int CadSysEntity::GetInsertData(ads_point point, std::wstring* blockName) const {
    if (Kind() != kCadSysInsert) return 0;
    resbuf* data = acdbEntGet(m_name);
    const resbuf* p = Find(data, 10);
    const resbuf* n = Find(data, 2);
    if (p && point) SetPoint(point, p->resval.rpoint);
    if (n && blockName) *blockName = TextOf(n);
    acutRelRb(data);
    return p && n ? 1 : 0;
}

// Writes out only when value, tag, point and height are all present, so a failed call leaves it
// untouched. The prompt may be missing and then takes the tag.
int CadSysEntity::GetAttributeData(CadSysAttributeData& out) const {
    if (Kind() != kCadSysAttrib) return 0;
    resbuf* data = acdbEntGet(m_name);
    const resbuf* v = Find(data, 1);
    const resbuf* t = Find(data, 2);
    const resbuf* pr = Find(data, 3);
    const resbuf* p = Find(data, 10);
    const resbuf* h = Find(data, 40);
    const int ok = v && t && p && h ? 1 : 0;
    if (ok) {
        out.value = TextOf(v);
        out.tag = TextOf(t);
        out.prompt = pr ? TextOf(pr) : out.tag;
        SetPoint(out.point, p->resval.rpoint);
        out.height = h->resval.rreal;
    }
    acutRelRb(data);
    return ok;
}

int CadSysEntity::SetAttributeValue(const wchar_t* value) {
    if (Kind() != kCadSysAttrib) return 0;
    resbuf* data = acdbEntGet(m_name);
    int ok = 0;
    for (resbuf* rb = data; rb; rb = rb->rbnext)
        if (rb->restype == 1) {
            resbuf* copy = acutBuildList(1, value ? value : L"", 0);
            // The strings are swapped so that each list releases text that was allocated for a
            // result buffer: data keeps the new value, and the old one goes with copy.
            std::swap(rb->resval.rstring, copy->resval.rstring);
            acutRelRb(copy);
            ok = acdbEntMod(data) == RTNORM ? 1 : 0;
            // Only the first group 1 holds the value, so the search ends there whether or not the
            // change succeeded.
            break;
        }
    acutRelRb(data);
    return ok;
}

// Compares the text override with the text really drawn. The dimension itself does not hold the
// drawn text, so it is taken from the block named in group 2.
int CadSysEntity::GetDimTextParts(std::wstring* prefix, std::wstring* value, std::wstring* suffix) const {
    if (Kind() != kCadSysDimension) return 0;
    resbuf* data = acdbEntGet(m_name);
    std::wstring override = TextOf(Find(data, 1));
    const std::wstring block = TextOf(Find(data, 2));
    acutRelRb(data);
    // An empty override means the plain measured value, which AutoCAD also writes as <>.
    if (override.empty()) override = L"<>";
    // The shown text: the first TEXT or MTEXT of the dimension's block.
    std::wstring shown;
    resbuf* record = acdbTblSearch(L"BLOCK", block.c_str(), 0);
    const resbuf* first = Find(record, -2);
    ads_name n = {0, 0};
    int rc = first ? RTNORM : RTERROR;
    if (first) ads_name_set(first->resval.rlname, n);
    acutRelRb(record);
    // Ends at the first text that is not empty or at the end of the block; the guard bounds the
    // loop if neither comes.
    for (int guard = 0; rc == RTNORM && shown.empty() && guard < 100000; ++guard) {
        resbuf* d = acdbEntGet(n);
        const std::wstring type = TextOf(Find(d, 0));
        if (type == L"TEXT" || type == L"MTEXT") shown = TextOf(Find(d, 1));
        acutRelRb(d);
        rc = acdbEntNext(n, n);
    }
    CadSysSplitDimText(override.c_str(), shown.c_str(), prefix, value, suffix);
    return 1;
}

// Locates the parts by counting the characters around <> in the override, not by comparing text.
// For the override 2x<>mm and the shown text 2x45mm, before and after are both 2, which gives 2x,
// 45 and mm.
void CadSysSplitDimText(const wchar_t* override, const wchar_t* shown, std::wstring* prefix,
                        std::wstring* value, std::wstring* suffix) {
    std::wstring o = override && *override ? override : L"<>";
    std::wstring s = shown ? shown : L"";
    // Leading format codes: "\A...;" and the degree, plus-minus and diameter signs.
    for (bool stripped = true; stripped;) {
        stripped = false;
        if (s.size() >= 2 && s[0] == L'\\' && s[1] == L'A') {
            const std::size_t semi = s.find(L';');
            if (semi != std::wstring::npos) {
                s.erase(0, semi + 1);
                stripped = true;
                continue;
            }
        }
        for (const wchar_t* code : {L"\\U+00B0", L"\\U+00B1", L"\\U+2205"}) {
            const std::size_t n = std::wcslen(code);
            if (s.compare(0, n, code) == 0) {
                s.erase(0, n);
                stripped = true;
                break;
            }
        }
    }
    const std::size_t open = o.find(L'<');
    // The search starts at the opening bracket, so a > earlier in the prefix is not taken for the
    // end. Without any brackets both counts are 0 and the whole shown text becomes the value.
    const std::size_t close = o.find(L'>', open == std::wstring::npos ? 0 : open);
    const std::size_t before = open == std::wstring::npos ? 0 : open;
    const std::size_t after = close == std::wstring::npos ? 0 : o.size() - close - 1;
    std::wstring p, v, x;
    if (before + after <= s.size()) {
        p = s.substr(0, before);
        v = s.substr(before, s.size() - before - after);
        x = s.substr(s.size() - after);
    } else {
        // The shown text is too short for both parts: the prefix is served first, the suffix gets
        // the rest and the value stays empty.
        p = s.substr(0, before < s.size() ? before : s.size());
        x = s.size() > p.size() ? s.substr(p.size()) : L"";
    }
    auto cut = [](std::wstring& t) {
        if (t.size() > kCadSysDimPartChars) t.resize(kCadSysDimPartChars);
    };
    cut(p), cut(v), cut(x);
    if (prefix) *prefix = p;
    if (value) *value = v;
    if (suffix) *suffix = x;
}

// --- makers ---------------------------------------------------------------------------

int CadSysEntity::MakeLine(int lineClass, const ads_point start, const ads_point end) {
    // Must come before the entity is made. The list names no layer, colour or line type, so
    // AutoCAD gives the line the current ones.
    UseLineClass(lineClass);
    // Empties the holder, so after a failure it does not go on naming the previous entity.
    Clear();
    return MakeFrom(acutBuildList(RTDXF0, L"LINE", 10, start, 11, end, 0), m_name, m_empty);
}

int CadSysEntity::MakeCircle(int lineClass, const ads_point centre, double radius) {
    UseLineClass(lineClass);
    Clear();
    return MakeFrom(acutBuildList(RTDXF0, L"CIRCLE", 10, centre, 40, radius, 0), m_name, m_empty);
}

int CadSysEntity::MakeText(const ads_point point, const wchar_t* text) {
    UseLineClass(11);
    bool ok = false;
    const double scale = GetReal(L"DIMSCALE", 1.0);
    const double size = GetReal(L"DIMTXT", 1.0, &ok);
    Clear();
    // The height is the text size times the dimension scale: DIMTXT 3.5 at DIMSCALE 50 gives 175.
    return MakeFrom(
        acutBuildList(RTDXF0, L"TEXT", 10, point, 40, scale * size, 50, 0.0, 1, text ? text : L"", 0), m_name,
        m_empty);
}

// Draws a filled triangle. angle points from the tip to the base, and the base corners lie length
// / 6 to each side, so a length of 6 gives a base 2 wide.
int CadSysEntity::MakeArrow(int lineClass, const ads_point tip, double angle, double length) {
    UseLineClass(lineClass);
    ads_point base;
    acutPolar(tip, angle, length, base);
    ads_point c1, c2;
    acutPolar(base, angle + kPi / 2, length / 6, c1);
    acutPolar(base, angle - kPi / 2, length / 6, c2);
    ads_point p1 = {tip[0], tip[1], tip[2]};
    // The empty text answers the prompt for a fourth point, which leaves a triangle. The point and
    // underscore before the name call the built-in command in every language version.
    if (!CadSysCommand(L"ST3P3P3PST", L"._solid", p1, c1, c2, L"")) return 0;
    return Last();
}

int CadSysEntity::MakeInsert(int lineClass, const wchar_t* blockName, const wchar_t* source,
                             const ads_point point, double scale) {
    UseLineClass(lineClass);
    std::wstring name = blockName ? blockName : L"";
    // The form name=source makes the INSERT command define the block from the given drawing file,
    // also if a block of that name exists.
    if (blockName && source) name += std::wstring(L"=") + source;
    ads_point p = {point[0], point[1], point[2]};
    // Both scale factors and the rotation are read as double, so the last argument has to be 0.0
    // and not 0. There are no prompts for attributes because CadSysCommandArgs sets ATTREQ to 0.
    if (!CadSysCommand(L"ST"
                       L"ST"
                       L"3P"
                       L"RE"
                       L"RE"
                       L"RE",
                       L"._insert", name.c_str(), p, scale, scale, 0.0))
        return 0;
    return Last();
}

// Turns a selection into a block and inserts it at the same base point with scale 1, so the
// geometry stays where it was. The BLOCK command removes the selected originals from the drawing.
int CadSysEntity::CreateInsert(CadSysEntity* result, int lineClass, const wchar_t* name, const ads_point base,
                               CadSysSelection* selection) {
    const wchar_t* failure = nullptr;
    ads_point p = {0, 0, 0};
    // The null test stands first because the tests after it read through these pointers.
    if (!result || !name || !base || !selection)
        failure = L"one parameter was NULL";
    else if (!std::isfinite(base[0]) || !std::isfinite(base[1]) || !std::isfinite(base[2]))
        failure = L"failed to get point data";
    else if (selection->Length() < 1)
        failure = L"length of ss lower 1";
    else if (selection->IsEmpty())
        failure = L"failed to get ss data";
    if (!failure) {
        SetPoint(p, base);
        UseLineClass(lineClass);
        if (!CadSysCommand(L"ST"
                           L"ST"
                           L"3P"
                           L"PI"
                           L"ST",
                           L"._block", name, p, selection->Name(), L""))
            failure = L"failed to create block";
        else if (!CadSysCommand(L"ST"
                                L"ST"
                                L"3P"
                                L"RE"
                                L"RE"
                                L"RE",
                                L"._insert", name, p, 1.0, 1.0, 0.0))
            failure = L"failed to insert block";
    }
    if (failure) {
        CadSysPrintError(L"CadSysEntity::CreateInsert", failure);
        return 0;
    }
    // The reference just inserted is the newest entity, so Last finds it.
    return result->Last();
}

// --- selection sets ----------------------------------------------------------------------

CadSysSelection::~CadSysSelection() {
    Free();
}

int CadSysSelection::Add(const CadSysEntity& entity) {
    if (entity.IsEmpty()) return 0;
    ads_name result;
    // A null set makes acedSSAdd create a new one holding the entity. Later calls extend the
    // existing set, whose name then stays the same.
    if (acedSSAdd(entity.Name(), m_empty ? nullptr : m_name, result) != RTNORM) return 0;
    if (m_empty) ads_name_set(result, m_name);
    m_empty = false;
    return 1;
}

long CadSysSelection::Length() const {
    if (m_empty) return 0;
    Adesk::Int32 n = 0;
    return acedSSLength(m_name, &n) == RTNORM ? n : 0;
}

// A positive restart begins again at the first member; otherwise the walk goes on at m_position,
// which moves only after a successful read.
int CadSysSelection::Iterate(CadSysEntity& out, int restart) {
    if (m_empty) return 0;
    if (restart > 0) m_position = 0;
    ads_name n;
    if (acedSSName(m_name, m_position, n) != RTNORM) return 0;
    ++m_position;
    out.Set(n);
    return 1;
}

// Restarts the shared position, so it must not be called inside another walk over the same set.
// Only deletions that succeed are counted, and the set itself stays allocated.
int CadSysSelection::EraseMembers() {
    CadSysEntity e;
    int count = 0;
    for (int ok = Iterate(e, 1); ok; ok = Iterate(e, 0))
        count += e.Delete();
    return count;
}

// Can be called repeatedly; an empty holder gives 0 and AutoCAD is not called.
int CadSysSelection::Free() {
    if (m_empty) return 0;
    acedSSFree(m_name);
    ads_name_clear(m_name);
    m_empty = true;
    m_position = 0;
    return 1;
}

int CadSysSelection::AllDimensions() {
    // The old set has to go first, since acedSSGet overwrites m_name and its name would be lost.
    Free();
    resbuf* filter = acutBuildList(RTDXF0, L"DIMENSION", 0);
    // Mode _X searches the whole drawing and not just the visible part, so no user input is
    // needed.
    const int rc = acedSSGet(L"_X", nullptr, nullptr, filter, m_name);
    acutRelRb(filter);
    m_empty = rc != RTNORM;
    return m_empty ? 0 : 1;
}

int CadSysSelection::AllInserts(const wchar_t* blockName) {
    Free();
    // The star makes the name a prefix: $DETAIL also finds $DETAIL17000000000042. Without a name,
    // every block reference is selected.
    resbuf* filter = blockName && *blockName
                         ? acutBuildList(RTDXF0, L"INSERT", 2, (std::wstring(blockName) + L"*").c_str(), 0)
                         : acutBuildList(RTDXF0, L"INSERT", 0);
    const int rc = acedSSGet(L"_X", nullptr, nullptr, filter, m_name);
    acutRelRb(filter);
    m_empty = rc != RTNORM;
    return m_empty ? 0 : 1;
}

// Returns 1 for a selection, 0 for none and -1 for a cancel. The set is marked as held before its
// length is tested, so an empty one is still freed later.
int CadSysSelection::UserSelect(const wchar_t* mode) {
    Free();
    const int rc = acedSSGet(mode, nullptr, nullptr, nullptr, m_name);
    if (rc == RTCAN) return -1;
    if (rc != RTNORM) return 0;
    m_empty = false;
    return Length() > 0 ? 1 : 0;
}

// Uses the same position as Iterate and therefore resets a running walk.
int CadSysSelection::Highlight(bool on) {
    CadSysEntity e;
    for (int ok = Iterate(e, 1); ok; ok = Iterate(e, 0))
        CadSysHighlightEntity(e, on);
    return 1;
}

namespace {

// acedXformSS works only on selection sets, so the entity is wrapped in a temporary one, which is
// freed whether or not the transformation succeeded.
int TransformOne(const CadSysEntity& entity, ads_matrix m) {
    if (entity.IsEmpty()) return 0;
    ads_name ss;
    if (acedSSAdd(entity.Name(), nullptr, ss) != RTNORM) return 0;
    const int rc = acedXformSS(ss, m);
    acedSSFree(ss);
    return rc == RTNORM ? 1 : 0;
}

void Identity(ads_matrix m) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = i == j ? 1.0 : 0.0;
}

} // namespace

int CadSysMoveEntity(const CadSysEntity& entity, const ads_point from, const ads_point to) {
    ads_matrix m;
    Identity(m);
    // The fourth column holds the shift; the rest stays the identity.
    for (int i = 0; i < 3; ++i)
        m[i][3] = to[i] - from[i];
    return TransformOne(entity, m);
}

int CadSysScaleEntity(const CadSysEntity& entity, double factor, const double* base) {
    ads_matrix m;
    Identity(m);
    for (int i = 0; i < 3; ++i) {
        m[i][i] = factor;
        // About a base point: moved to the origin, scaled, moved back.
        if (base) m[i][3] = base[i] - factor * base[i];
    }
    return TransformOne(entity, m);
}

int CadSysHighlightEntity(const CadSysEntity& entity, bool on) {
    // Modes 3 and 4 of acedRedraw switch the highlighting on and off; the drawing data is not
    // changed.
    return !entity.IsEmpty() && acedRedraw(entity.Name(), on ? 3 : 4) == RTNORM ? 1 : 0;
}

// --- command issuer ------------------------------------------------------------------------

namespace {

// Codes that take no value from the caller's argument list.
bool IsMarker(const std::wstring& code) {
    return code == L"NI" || code == L"VO" || code == L"DO" || code == L"NO";
}

// Hands one token to the running command. Sending them singly lets the caller stop at the first
// one that is refused; an unknown code gives RTERROR.
int SendOne(const std::wstring& code, const CadSysArg& a) {
    if (code == L"ST") return acedCommandS(RTSTR, a.text ? a.text : L"", RTNONE);
    if (code == L"SH") return acedCommandS(RTSHORT, static_cast<int>(static_cast<short>(a.integer)), RTNONE);
    if (code == L"LO") return acedCommandS(RTLONG, static_cast<int>(a.integer), RTNONE);
    if (code == L"RE" || code == L"AN" || code == L"OR")
        return acedCommandS(code == L"RE" ? RTREAL : code == L"AN" ? RTANG : RTORINT, a.real, RTNONE);
    if (code == L"2P" || code == L"3P") {
        ads_point p;
        SetPoint(p, a.point);
        // Callers pass world coordinates, but commands read points in the user coordinate system.
        Trans(p, 0, 1, 0);
        return acedCommandS(code == L"2P" ? RTPOINT : RT3DPOINT, p, RTNONE);
    }
    if (code == L"EN" || code == L"PI")
        return acedCommandS(code == L"EN" ? RTENAME : RTPICKS, a.name, RTNONE);
    if (code == L"@1") {
        ads_point p;
        SetPoint(p, a.point);
        Trans(p, 0, 1, 0);
        // Entity and point go as one list, the form in which AutoCAD accepts a picked object
        // together with the place of the pick.
        return acedCommandS(RTLB, RTENAME, a.name, RTPOINT, p, RTLE, RTNONE);
    }
    if (IsMarker(code)) {
        // This code occupies a place in the type string but sends nothing.
        if (code == L"NO") return RTNORM;
        resbuf marker{};
        marker.restype = static_cast<short>(code == L"NI" ? RTNIL : code == L"VO" ? RTVOID : RTDOTE);
        return acedCmdS(&marker);
    }
    return RTERROR;
}

} // namespace

// types holds two letters per argument, and the arguments must have exactly the C++ types read
// below: double for RE, long for LO, int for SH. A mismatch is undefined behaviour that the
// compiler does not report. Names and points are passed as pointers.
int CadSysCommand(const wchar_t* types, ...) {
    std::vector<CadSysArg> args;
    va_list ap;
    va_start(ap, types);
    const std::size_t n = types ? std::wcslen(types) : 0;
    for (std::size_t i = 0; i + 2 <= n; i += 2) {
        const std::wstring code(types + i, 2);
        CadSysArg a;
        if (code == L"ST") {
            a.text = va_arg(ap, const wchar_t*);
        } else if (code == L"SH") {
            a.integer = va_arg(ap, int);
        } else if (code == L"LO") {
            a.integer = va_arg(ap, long);
        } else if (code == L"RE" || code == L"AN" || code == L"OR") {
            a.real = va_arg(ap, double);
        } else if (code == L"2P" || code == L"3P") {
            SetPoint(a.point, va_arg(ap, const double*));
        } else if (code == L"EN" || code == L"PI") {
            ads_name_set(va_arg(ap, const std::int64_t*), a.name);
        } else if (code == L"@1") {
            ads_name_set(va_arg(ap, const std::int64_t*), a.name);
            SetPoint(a.point, va_arg(ap, const double*));
        }
        // Markers add an empty entry too, so that entry k belongs to code k in CadSysCommandArgs.
        args.push_back(a);
    }
    va_end(ap);
    return CadSysCommandArgs(types, args.data(), args.size());
}

// Sends the tokens in order and returns 1 only if all were accepted. args needs one entry per
// code, including markers; only markers at the end may go without.
int CadSysCommandArgs(const wchar_t* types, const CadSysArg* args, std::size_t count) {
    short echo = 0, osmode = 0, blipmode = 0, attreq = 0;
    const bool hasEcho = CadSysGetVarShort(L"CMDECHO", &echo) == 1;
    const bool hasOsmode = CadSysGetVarShort(L"OSMODE", &osmode) == 1;
    const bool hasBlip = CadSysGetVarShort(L"BLIPMODE", &blipmode) == 1;
    const bool hasAttreq = CadSysGetVarShort(L"ATTREQ", &attreq) == 1;
    // TEXTSIZE is not set to 0 like the others. It is saved because text commands change it.
    const double textSize = GetReal(L"TEXTSIZE", 3.5);
    // With these at 0 the command does not echo, object snaps do not pull given points away, no
    // blips appear and INSERT does not ask for attribute values.
    for (const wchar_t* name : {L"CMDECHO", L"OSMODE", L"BLIPMODE", L"ATTREQ"})
        CadSysSetVarShort(name, 0);

    int rc = RTNORM;
    const std::size_t n = types ? std::wcslen(types) : 0;
    for (std::size_t i = 0, k = 0; i + 2 <= n && rc == RTNORM; i += 2) {
        const std::wstring code(types + i, 2);
        static const CadSysArg kNone;
        const CadSysArg& a = k < count ? args[k] : kNone;
        if (!IsMarker(code) && k >= count) {
            rc = RTERROR; // fewer arguments than codes
            break;
        }
        // Counts markers as well, in step with the entries made by CadSysCommand.
        ++k;
        rc = SendOne(code, a);
    }

    int result = 1;
    if (rc != RTNORM) {
        acedUsrBrk();
        const wchar_t* text = rc == RTFAIL    ? L"\n<Lisp probably died>"
                              : rc == RTREJ   ? L"\n<ACAD rejected request>"
                              : rc == RTCAN   ? L"\n<user cancelled request>"
                              : rc == RTERROR ? L"\n<command list not valid>"
                                              : L"\n<unspecified error>";
        acutPrintf(L"%s", text);
        // Twelve empty answers end whatever command is still waiting.
        for (int k = 0; k < 12; ++k)
            acedCommandS(RTSTR, L"", RTNONE);
        result = 0;
    }
    // The saved variables come back on every way out.
    if (hasEcho) CadSysSetVarShort(L"CMDECHO", echo);
    if (hasOsmode) CadSysSetVarShort(L"OSMODE", osmode);
    if (hasBlip) CadSysSetVarShort(L"BLIPMODE", blipmode);
    if (hasAttreq) CadSysSetVarShort(L"ATTREQ", attreq);
    SetReal(L"TEXTSIZE", textSize);
    return result;
}

// --- system variables ---------------------------------------------------------------------

int CadSysGetVarShort(const wchar_t* name, short* out) {
    resbuf rb{};
    if (!name || acedGetVar(name, &rb) != RTNORM || rb.restype != RTSHORT) {
        acutPrintf(L"\nfailed to read variable %s", name ? name : L"");
        return 0;
    }
    if (out) *out = rb.resval.rint;
    return 1;
}

int CadSysSetVarShort(const wchar_t* name, short value) {
    resbuf rb{};
    rb.restype = RTSHORT;
    rb.resval.rint = value;
    if (!name || acedSetVar(name, &rb) != RTNORM) {
        acutPrintf(L"\nfailed to write variable %s", name ? name : L"");
        return 0;
    }
    return 1;
}

// DIMSCALE may be 0, which is no usable factor, so 1 stands in for it.
double CadSysGetDimScale() {
    const double v = GetReal(L"DIMSCALE", 1.0);
    return v < kTiny ? 1.0 : v;
}

// Applies the same limit when writing: a value of 0 or below is stored as 1.
int CadSysSetDimScale(double value) {
    return SetReal(L"DIMSCALE", value < kTiny ? 1.0 : value);
}

double CadSysGetDimTextHeight() {
    const double v = GetReal(L"DIMTXT", 3.5);
    return v < kTiny ? 3.5 : v;
}

int CadSysSetDimTextHeight(double value) {
    return SetReal(L"DIMTXT", value < kTiny ? 3.5 : value);
}

double CadSysGetTextSize() {
    const double v = GetReal(L"TEXTSIZE", 3.5);
    return v < kTiny ? 3.5 : v;
}

int CadSysSetTextSize(double value) {
    return SetReal(L"TEXTSIZE", value < kTiny ? 3.5 : value);
}

double CadSysGetArrowSize() {
    // A DIMTSZ other than 0 makes AutoCAD draw ticks in place of arrowheads, so it takes
    // precedence over DIMASZ.
    const double tick = GetReal(L"DIMTSZ", 0.0);
    return tick != 0.0 ? tick : GetReal(L"DIMASZ", 0.0);
}

int CadSysGetDecimals() {
    // The precision of dimensions comes first, then that of linear units; 4 is used if neither can
    // be read as a short.
    for (const wchar_t* name : {L"DIMDEC", L"LUPREC"}) {
        resbuf rb{};
        if (acedGetVar(name, &rb) == RTNORM && rb.restype == RTSHORT) return rb.resval.rint;
    }
    return 4;
}

// out is written only on success. VIEWCTR is given in the user coordinate system, so callers that
// need world coordinates convert it.
int CadSysGetViewCentre(ads_point out) {
    resbuf rb{};
    if (acedGetVar(L"VIEWCTR", &rb) != RTNORM || (rb.restype != RT3DPOINT && rb.restype != RTPOINT)) return 0;
    SetPoint(out, rb.resval.rpoint);
    return 1;
}

double CadSysGetViewSize() {
    return GetReal(L"VIEWSIZE", 1.0);
}

bool CadSysCommandRunning() {
    // Reads the variable directly, since CadSysGetVarShort would print a message on failure.
    resbuf rb{};
    return acedGetVar(L"CMDACTIVE", &rb) == RTNORM && rb.restype == RTSHORT && rb.resval.rint > 0;
}

bool CadSysEchoIsOn() {
    resbuf rb{};
    return acedGetVar(L"CMDECHO", &rb) == RTNORM && rb.restype == RTSHORT && rb.resval.rint > 0;
}

int CadSysEchoOff() {
    return CadSysSetVarShort(L"CMDECHO", 0);
}

// Sets 1 whatever the value was before. To keep the user's setting, read it first as UseLineClass
// does.
int CadSysEchoOn() {
    return CadSysSetVarShort(L"CMDECHO", 1);
}

// --- coordinate systems ------------------------------------------------------------------

int CadSysWcsToUcs(ads_point point) {
    Trans(point, 0, 1, 0);
    return 1;
}

int CadSysUcsToWcs(ads_point point) {
    Trans(point, 1, 0, 0);
    return 1;
}

int CadSysWcsToUcsDisp(ads_point vector) {
    // The last 1 marks a displacement, so axes are turned but the origin is not added. With a user
    // origin at 100,0,0 and parallel axes a vector 5,0,0 stays as it is, while the point 5,0,0
    // becomes -95,0,0.
    Trans(vector, 0, 1, 1);
    return 1;
}

int CadSysUcsToWcsDisp(ads_point vector) {
    Trans(vector, 1, 0, 1);
    return 1;
}

// The caller owns the list and releases it. Its points are in user coordinates, so it should go
// back only through CadSysEntMakeUcs or CadSysEntModUcs.
resbuf* CadSysEntGetUcs(const ads_name entity, const resbuf* apps) {
    resbuf* data = apps ? acdbEntGetX(entity, apps) : acdbEntGet(entity);
    PointsTo(data, 0, 1);
    return data;
}

int CadSysEntMakeUcs(resbuf* data) {
    if (!data) return RTERROR;
    PointsTo(data, 1, 0);
    const int rc = acdbEntMake(data);
    // Converted back, also after a failure, so that the caller's list is in user coordinates again
    // and can be reused.
    PointsTo(data, 0, 1);
    return rc;
}

int CadSysEntModUcs(resbuf* data) {
    if (!data) return RTERROR;
    PointsTo(data, 1, 0);
    const int rc = acdbEntMod(data);
    PointsTo(data, 0, 1);
    return rc;
}

// --- block-reference placement -------------------------------------------------------------

int CadSysGetInsertData(const CadSysEntity& entity, std::wstring* name, ads_point point, ads_point normal,
                        double* rotation) {
    // The defaults are set before the search: view centre in world coordinates, normal 0,0,1 and
    // rotation 0. They remain for whatever the entity lacks, and for an empty holder.
    if (point) {
        point[0] = point[1] = point[2] = 0;
        if (CadSysGetViewCentre(point)) CadSysUcsToWcs(point);
    }
    if (normal) CadSysPointSet(normal, 0, 0, 1);
    if (rotation) *rotation = 0;
    resbuf* data = entity.IsEmpty() ? nullptr : acdbEntGet(entity.Name());
    bool missing = false;
    if (name) {
        const resbuf* rb = Find(data, 2);
        if (rb) *name = TextOf(rb);
        // Only values the caller asked for can count as missing.
        missing |= !rb;
    }
    if (point) {
        const resbuf* rb = Find(data, 10);
        if (rb) SetPoint(point, rb->resval.rpoint);
        missing |= !rb;
    }
    if (normal) {
        const resbuf* rb = Find(data, 210);
        if (rb) SetPoint(normal, rb->resval.rpoint);
        missing |= !rb;
    }
    if (rotation) {
        const resbuf* rb = Find(data, 50);
        if (rb) *rotation = rb->resval.rreal;
        missing |= !rb;
    }
    acutRelRb(data);
    if (missing) acutPrintf(L"\nWarning: <failed to find some insert data!");
    // The result does not tell found data from defaults; the warning is the only sign.
    return 1;
}

int CadSysSetInsertData(const CadSysEntity& entity, const double* point, const double* normal,
                        const double* rotation) {
    resbuf* data = entity.IsEmpty() ? nullptr : acdbEntGet(entity.Name());
    bool missing = false;
    auto replace = [&](int code, auto apply) {
        // Find returns a const item, but the list belongs to this function, so changing it is
        // allowed.
        resbuf* rb = const_cast<resbuf*>(Find(data, code));
        if (rb)
            apply(rb);
        else
            missing = true;
    };
    if (point) replace(10, [&](resbuf* rb) { SetPoint(rb->resval.rpoint, point); });
    if (normal) replace(210, [&](resbuf* rb) { SetPoint(rb->resval.rpoint, normal); });
    if (rotation) replace(50, [&](resbuf* rb) { rb->resval.rreal = *rotation; });
    // Groups that were found are written even if another was missing. acdbEntUpd then redraws the
    // reference, as the change alone may not show on screen.
    if (data) {
        acdbEntMod(data);
        acdbEntUpd(entity.Name());
    }
    acutRelRb(data);
    if (missing) acutPrintf(L"\nWarning: <failed to write some insert data!");
    return 1;
}

// --- interactive input --------------------------------------------------------------------

int CadSysGetPoint(const wchar_t* prompt, const double* defaultPoint, ads_point out) {
    std::wstring text = prompt ? prompt : L"";
    if (defaultPoint) {
        short decimals = 4;
        resbuf rb{};
        if (acedGetVar(L"LUPREC", &rb) == RTNORM && rb.restype == RTSHORT) decimals = rb.resval.rint;
        wchar_t x[64], y[64];
        // With LUPREC at 2 the default 12.5, 3 is shown as <12.50,3.00>.
        std::swprintf(x, 64, L"%.*f", static_cast<int>(decimals), defaultPoint[0]);
        std::swprintf(y, 64, L"%.*f", static_cast<int>(decimals), defaultPoint[1]);
        text += L" <" + std::wstring(x) + L"," + std::wstring(y) + L"> ";
    }
    // Allows arbitrary text in place of a point; the setting applies only to the next input
    // request.
    acedInitGet(RSG_OTHER, nullptr);
    ads_point p;
    int rc = acedGetPoint(nullptr, text.c_str(), p);
    if (rc == RTKWORD || rc == RTSTR) {
        wchar_t typed[555] = {};
        // Typed text is evaluated as a Lisp expression. The point it yields is treated like a
        // picked one and converted from user coordinates below.
        rc = acedGetInput(typed, 555) == RTNORM && EvalLispPoint(typed, p) ? RTNORM : RTERROR;
    }
    if (rc == RTNORM) {
        CadSysUcsToWcs(p);
        SetPoint(out, p);
        return 1;
    }
    // Tested before the default, so that a cancel is not taken for accepting it. An empty answer
    // or text that gives no point does take the default.
    if (rc == RTCAN) return -1;
    if (defaultPoint) {
        SetPoint(out, defaultPoint);
        return 1;
    }
    return 0;
}

namespace {

// acedDragGen calls a plain function without user data, so the values for DragSample are passed
// through these globals. Only one drag can therefore run at a time.
const double* gDragBase = nullptr;
CadSysDragCallback* gDragCallbacks = nullptr;
int gDragCount = 0;

// Called for each cursor movement. The matrix gets the shift from the base: base 10,0,0 and cursor
// 14,3,0 give 4,3,0. The callbacks receive both points in world coordinates.
int DragSample(ads_point pt, ads_matrix mt) {
    Identity(mt);
    ads_point current = {pt[0], pt[1], pt[2]};
    CadSysUcsToWcs(current);
    for (int i = 0; i < 3; ++i)
        mt[i][3] = current[i] - gDragBase[i];
    // Null entries in the callback array are skipped.
    for (int i = 0; i < gDragCount; ++i)
        if (gDragCallbacks[i]) gDragCallbacks[i](gDragBase, current);
    return RTNORM;
}

} // namespace

// A temporary POINT at the base serves as the object to drag, because acedDragGen needs a
// selection set. base and callbacks must stay valid until the call returns.
int CadSysDragPoint(const wchar_t* prompt, const ads_point base, CadSysDragCallback* callbacks, int count,
                    ads_point out) {
    ads_name made = {0, 0};
    bool none = true;
    if (!MakeFrom(acutBuildList(RTDXF0, L"POINT", 10, base, 0), made, none)) return 0;
    CadSysEntity point(made);
    ads_point p = {0, 0, 0};
    ads_name ss;
    // Stays in place if no selection set can be made, so the function then returns 0.
    int rc = RTERROR;
    if (acedSSAdd(point.Name(), nullptr, ss) == RTNORM) {
        gDragBase = base;
        gDragCallbacks = callbacks;
        gDragCount = count;
        rc = acedDragGen(ss, prompt, 0, &DragSample, p);
        gDragBase = nullptr;
        acedSSFree(ss);
    }
    // Stands outside the branch so that the helper point disappears after success, cancel and
    // failure alike.
    point.Delete();
    if (rc == RTNORM) {
        CadSysUcsToWcs(p);
        SetPoint(out, p);
        return 1;
    }
    return rc == RTCAN ? -1 : 0;
}

// Returns -1 for a cancel and for a pick that hits nothing. The pick point is passed on as
// acedEntSel delivers it, in user coordinates.
int CadSysPickEntity(const wchar_t* prompt, CadSysEntity& out, ads_point at) {
    ads_name n;
    ads_point p;
    if (acedEntSel(prompt, n, p) != RTNORM) return -1;
    out.Set(n);
    if (at) SetPoint(at, p);
    return 1;
}

int CadSysFileDialog(const wchar_t* title, const wchar_t* defaultName, const wchar_t* ext, bool save,
                     wchar_t* out, std::size_t length) {
    resbuf result{};
    // The added 1 tells the dialog that the name is for a file to be created.
    if (acedGetFileD(title, defaultName, ext, 2 + (save ? 1 : 0), &result) != RTNORM ||
        result.restype != RTSTR)
        return 0;
    std::wstring chosen = result.resval.rstring ? result.resval.rstring : L"";
    // result lies on the stack and cannot be given to acutRelRb, so a heap buffer takes over its
    // string and is released in its place. chosen has been copied before that.
    resbuf* copy = acutNewRb(RTSTR);
    copy->resval.rstring = result.resval.rstring;
    acutRelRb(copy);
    if (!out || length == 0) return 0;
    const std::size_t n = chosen.size() < length - 1 ? chosen.size() : length - 1;
    std::wmemcpy(out, chosen.data(), n);
    out[n] = L'\0';
    return 1;
}

// The vector is only drawn on the screen; no entity is created, and the next redraw removes it.
int CadSysDrawVector(const ads_point from, const ads_point to, int colour, bool highlight) {
    return acedGrDraw(from, to, colour, highlight ? 1 : 0) == RTNORM ? 1 : 0;
}

// --- small operations -------------------------------------------------------------------------

void CadSysPointCopy(ads_point to, const ads_point from) {
    SetPoint(to, from);
}

void CadSysPointSet(ads_point p, double x, double y, double z) {
    p[0] = x;
    p[1] = y;
    p[2] = z;
}

void CadSysPointMove(ads_point p, double dx, double dy, double dz) {
    p[0] += dx;
    p[1] += dy;
    p[2] += dz;
}

// The tolerance lies far below the spacing of doubles near 1, so this comes close to exact
// equality: 0.1 + 0.2 and 0.3 count as different.
bool CadSysPointEqual(const ads_point a, const ads_point b) {
    for (int i = 0; i < 3; ++i)
        if (std::fabs(a[i] - b[i]) > 1e-33) return false;
    return true;
}

// Angle in the XY plane; z is ignored. Points that coincide give 0. atan2 returns negative values
// for the lower half plane, which a full turn makes positive: straight down, -pi/2 becomes 3/2 pi.
double CadSysAngle(const ads_point from, const ads_point to) {
    const double dx = to[0] - from[0];
    const double dy = to[1] - from[1];
    if (std::fabs(dx) + std::fabs(dy) < 1e-99) return 0.0;
    double a = std::atan2(dy, dx);
    if (a < 0) a += 2 * kPi;
    return a;
}

void CadSysPrintError(const wchar_t* place, const wchar_t* text) {
    acutPrintf(L"\nError(%s): <%s>!", place ? place : L"", text ? text : L"");
}
