/*
 * Reads and changes what a dimension shows on top of its style, finds points on its drawn picture,
 * and keeps its links to entities and chains. A value is looked up first among the overrides in
 * the dimension's extended data and then in its style, and a setter drops the override when the
 * new value equals the style's. The stored scale and the unit factor are multiplied together in
 * DIMLFAC, so a change of one has to preserve the other. Overrides do not redraw by themselves:
 * the methods that change several end with RefreshPicture, which an active PictureBatch puts off.
 */
#include "cvacaddb/DimensionCvProto.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <memory>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/CvXData.h"
#include "cvacaddb/DimReactorInternal.h"
#include "cvacaddb/DimensionReactors.h"
#include "DimensionText.h"
#include "db/AcDbCircle.h"
#include "db/AcDbCurve.h"
#include "db/AcDbEllipse.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDimension.h"
#include "db/AcDbPoint.h"
#include "db/AcDbSymbolTable.h"
#include "ge/AcGePlane.h"

namespace {

constexpr const ACHAR* kAcadApp = L"ACAD";
constexpr const ACHAR* kDstyle = L"DSTYLE";

// The group of the value item each dimension variable's override has.
int OverrideGroup(int code) {
#define CV_GROUP_D 1040
#define CV_GROUP_I 1070
#define CV_GROUP_B 1070
#define CV_GROUP_C 1070
#define CV_GROUP_W 1070
#define CV_GROUP_S 1000
#define CV_GROUP_BLK 1005
#define CV_GROUP_TXS 1005
#define CV_GROUP_LT 1005
#define CV_GROUP_CASE(getter, Setter, dxf, kind, dflt)                                                       \
    case dxf:                                                                                                \
        return CV_GROUP_##kind;
    switch (code) {
        ACDB_DIMVARS(CV_GROUP_CASE)
    default:
        return 0;
    }
#undef CV_GROUP_CASE
}

// The cast gives null for a null entity as well as for one that is no dimension, so testing the
// result covers both cases.
AcDbDimension* Dim(AcDbEntity* ent) {
    return AcDbDimension::cast(ent);
}

// The dimension's style, open for read (null when it cannot be opened).
AcDbDimStyleTableRecord* OpenStyle(AcDbDimension* dim) {
    AcDbDimStyleTableRecord* style = nullptr;
    if (!dim || acdbOpenObject(style, dim->dimensionStyle(), AcDb::kForRead) != Acad::eOk) return nullptr;
    return style;
}

// A style record belongs to the drawing and must be closed, not deleted. The copy from
// CurrentDimVars is the opposite case, which is why it sits in a plain unique_ptr.
struct StyleCloser {
    void operator()(AcDbDimStyleTableRecord* s) const { s->close(); }
};
using StyleHolder = std::unique_ptr<AcDbDimStyleTableRecord, StyleCloser>;

struct RbDeleter {
    void operator()(resbuf* rb) const { acutRelRb(rb); }
};
using RbHolder = std::unique_ptr<resbuf, RbDeleter>;

// The list from getByCode is the caller's to free, and the holder does that. A null style gives an
// empty holder, so callers need no test of their own before asking.
RbHolder StyleValue(const AcDbDimStyleTableRecord* style, int code) {
    resbuf* rb = nullptr;
    if (!style || style->getByCode(code, rb) != Acad::eOk) return RbHolder();
    return RbHolder(rb);
}

// An override wins over the style, and withoutStyle counts when neither gives a value. Reading
// rreal from the override is sound because GetDstyleOverride has refused items of another group;
// resval is a union, and an integer item read as a real would give a meaningless number.
double EffectiveReal(AcDbDimension* dim, int code, double withoutStyle) {
    if (RbHolder o{DimensionCvProto::GetDstyleOverride(dim, code)}) return o->resval.rreal;
    StyleHolder style(OpenStyle(dim));
    RbHolder v = StyleValue(style.get(), code);
    return v ? v->resval.rreal : withoutStyle;
}

int EffectiveInt(AcDbDimension* dim, int code) {
    if (RbHolder o{DimensionCvProto::GetDstyleOverride(dim, code)}) return o->resval.rint;
    StyleHolder style(OpenStyle(dim));
    RbHolder v = StyleValue(style.get(), code);
    return v ? v->resval.rint : 0;
}

// Checks a fixed factor against an exact value of the unit table.
bool SameFactor(double a, double b) {
    // The tolerance is relative because the factors differ by orders of magnitude: for 0.001 it is
    // 1e-15. Some slack is needed since DIMLFAC is the product of multiplications and divisions by
    // the scale, which can change its last digits.
    return std::fabs(a - b) <= 1e-12 * std::fabs(b);
}

// The unit suffix a length factor stands for ("" for none).
std::wstring SuffixOfFactor(double factor) {
    if (SameFactor(factor, 0.001)) return L"m";
    if (SameFactor(factor, 0.000001)) return L"km";
    if (SameFactor(factor, 1.0 / 25.4)) return L"\"";
    return L"";
}

// The test for a drawing record comes first, so that outside a drawing the callers get null and
// leave the settings alone.
CorvaneVars* Vars() {
    if (!DoesAcadDbExist(nullptr)) return nullptr;
    return TheCorvaneVars(AcDb::kForRead);
}

// The drawing's current dimension variables as a style record (caller deletes).
std::unique_ptr<AcDbDimStyleTableRecord> CurrentDimVars(AcDbDimension* dim) {
    AcDbDatabase* db = dim->databaseToUse();
    AcDbDimStyleTableRecord* rec = nullptr;
    if (!db || db->getDimstyleData(rec) != Acad::eOk) return nullptr;
    return std::unique_ptr<AcDbDimStyleTableRecord>(rec);
}

// NaN, infinity, zero and negative values are all refused. Scales and factors are divided by
// later, so one bad value stored here would spread into DIMLFAC and the tolerances.
bool IsPositiveFinite(double v) {
    return std::isfinite(v) && v > 0.0;
}

// The pieces that show the dimension: the entities of its block, open for
// read (nested arrow blocks stay references, as the host shows them). A
// dimension outside a drawing has no block yet: its pieces are then new
// entities made from its geometry, which `owned` tells the caller to delete.
Acad::ErrorStatus DimensionPieces(AcDbDimension* dim, AcDbVoidPtrArray& pieces, bool& owned) {
    const AcDbObjectId block = dim->dimBlockId();
    // This is set before anything can fail, because callers hand the array to ReleasePieces on the
    // error path too, and the flag decides there between delete and close.
    owned = block.isNull() || !dim->database() || !DoesAcadDbExist(nullptr);
    if (owned) return dim->explode(pieces);
    return TheAcadDb(nullptr)->ExplodeBlock(block, pieces, false, false, false, false);
}

// Pieces of the block are part of the drawing and are closed; exploded ones are in no drawing and
// are deleted. Mixing the two up would either destroy drawing entities or leak the new ones. The
// array is emptied afterwards so that it keeps no stale pointers.
void ReleasePieces(AcDbVoidPtrArray& pieces, bool owned) {
    for (void* p : pieces) {
        auto* piece = static_cast<AcDbEntity*>(p);
        if (owned)
            delete piece;
        else
            piece->close();
    }
    pieces.setLogicalLength(0);
}

// A dimension of the drawing open for write gets its picture remade after
// its overrides changed (the host remakes it for geometry changes itself).
void RefreshPicture(AcDbDimension* dim) {
    // The batch is asked first, so a held dimension is tested for being writable and not erased
    // when the batch ends, in the state it has then.
    if (DimensionCvProto::PictureBatch::Hold(dim)) return;
    if (dim && dim->database() && dim->isWriteEnabled() && !dim->isErased()) dim->recomputeDimBlock();
}

// The kinds of chain OpenChainReactor finds.
constexpr int kContinuedChain = 0;
// The dimension passes call OpenChainReactor with the plain numbers 0 and 1, so these two values
// must stay in step with those calls.
constexpr int kNCChain = 1;

// A new chain of its kind with the dimension as its first member.
template <class Chain> void CreateChain(AcDbDimension* dim) {
    // A class without a descriptor is not registered with the host, and an object of it could not
    // be stored in the drawing, so no chain is made then.
    if (!dim || !Chain::desc()) return;
    auto* chain = new Chain;
    chain->AppendId(dim->objectId());
    StoreAndAttachDimReactor(chain, dim);
}

// The dimension joins the chain (of kind) of one of its members.
template <class Chain> void JoinChain(AcDbDimension* dim, AcDbDimension* chainMember, int kind) {
    // Membership is kept on both sides: the chain lists the dimension's id, and the dimension has
    // the chain among its persistent reactors. The passes reach the other members through the
    // first, and OpenChainReactor finds the chain through the second, so neither may be written
    // alone.
    if (!dim || !chainMember) return;
    CorvaneEntityProtocols* proto = CvEntityProtocolsOf(chainMember);
    AcDbObject* opened = proto ? proto->OpenChainReactor(chainMember, kind) : nullptr;
    if (Chain* chain = Chain::cast(opened)) {
        chain->AppendId(dim->objectId());
        dim->addPersistentReactor(chain->objectId());
    }
    if (opened) opened->close();
}

// Whether the dimension is in a chain of that kind.
bool InChain(CorvaneEntityProtocols* proto, AcDbEntity* ent, int kind) {
    // The reactor comes back open and is closed at once; afterwards the pointer is merely compared
    // with null and not followed.
    AcDbObject* r = proto->OpenChainReactor(ent, kind);
    if (r) r->close();
    return r != nullptr;
}

// The innermost batch alive, or null when pictures are redrawn at once. Batches form a stack
// through m_outer, so they have to end in the reverse order of their making, as local objects do.
DimensionCvProto::PictureBatch* g_pictureBatch = nullptr;

} // namespace

DimensionCvProto::PictureBatch::PictureBatch() : m_outer(g_pictureBatch) {
    g_pictureBatch = this;
}

DimensionCvProto::PictureBatch::~PictureBatch() {
    // The outer batch is put back before any redraw. With this batch still current, RefreshPicture
    // would find it through Hold, add the dimension to the list again and draw nothing.
    g_pictureBatch = m_outer;
    if (m_outer) {
        // An inner batch draws nothing itself: its dimensions move to the outer one, without
        // repeats, so a dimension touched in both is drawn once, when the outermost ends.
        for (AcDbDimension* dim : m_dims)
            if (std::find(m_outer->m_dims.begin(), m_outer->m_dims.end(), dim) == m_outer->m_dims.end())
                m_outer->m_dims.push_back(dim);
        return;
    }
    for (AcDbDimension* dim : m_dims)
        RefreshPicture(dim);
}

// True means the redraw is put off. The list holds bare pointers that are followed when the batch
// ends, so a held dimension must not be deleted or closed before then. The search keeps a
// dimension with many changed settings down to one redraw.
bool DimensionCvProto::PictureBatch::Hold(AcDbDimension* dim) {
    if (!g_pictureBatch || !dim) return false;
    auto& dims = g_pictureBatch->m_dims;
    if (std::find(dims.begin(), dims.end(), dim) == dims.end()) dims.push_back(dim);
    return true;
}

DimensionCvProto::~DimensionCvProto() = default;

int DimensionCvProto::HasLengthUnits(AcDbEntity*) {
    // The answer for a dimension that measures a length. A kind that answers 0 is left out of the
    // suffix handling: UpdateDimUnitSuffix returns early and the current DIMPOST is not copied to
    // it.
    return 1;
}

// ---------------------------------------------------------------- overrides

resbuf* DimensionCvProto::GetDstyleOverride(AcDbDimension* dim, int code) {
    // Returns a list the caller must free, or null when there is no usable override, so that the
    // lookup falls through to the style. An item of the wrong group counts as no override, just
    // like a missing one.
    resbuf* value = nullptr;
    if (!dim || !GetXDataPairValue(dim, kAcadApp, code, value, kDstyle)) return nullptr;
    const int group = OverrideGroup(code);
    bool ok = value && (group == 0 || value->restype == group);
    if (ok && value->restype == 1005) {
        // A handle that names no object of the drawing is no text style.
        AcDbObjectId id;
        AcDbDatabase* db = dim->databaseToUse();
        ok = value->resval.rstring && db &&
             db->getAcDbObjectId(id, false, AcDbHandle(value->resval.rstring)) == Acad::eOk && id.isValid();
    }
    if (!ok) {
        acutRelRb(value);
        return nullptr;
    }
    return value;
}

void DimensionCvProto::SetDstyleOverride(AcDbDimension* dim, resbuf* pair) {
    // The list passes to this method, and callers do not free what they built. That is why it is
    // released here even when there is no dimension to take it.
    if (!dim) {
        acutRelRb(pair);
        return;
    }
    SetXDataPair(dim, pair, kAcadApp, kDstyle);
}

void DimensionCvProto::RemoveDstyleOverride(AcDbDimension* dim, int code) {
    if (dim) RemoveXDataPair(dim, code, kAcadApp, kDstyle);
}

bool DimensionCvProto::IsDimLinked(AcDbDimension* dim) {
    resbuf* value = nullptr;
    if (!dim || !GetXDataPairValue(dim, kCvAppName, kCvTagDimLink, value)) return false;
    // A missing pair and a stored 0 both read as not linked. SetDimLinkFlag writes 1 or takes the
    // pair away.
    const bool linked = value->restype == 1070 && value->resval.rint != 0;
    acutRelRb(value);
    return linked;
}

std::wstring DimensionCvProto::GetDimPost(AcDbDimension* dim) {
    // An override with an empty string still counts as one: it hides a suffix that the style has.
    // Falling through to the style on empty text would bring that suffix back.
    if (RbHolder o{GetDstyleOverride(dim, 3)}) return o->resval.rstring ? o->resval.rstring : L"";
    StyleHolder style(OpenStyle(dim));
    RbHolder v = StyleValue(style.get(), 3);
    return v && v->resval.rstring ? v->resval.rstring : L"";
}

double DimensionCvProto::GetDimExo(AcDbDimension* dim) {
    return EffectiveReal(dim, 42, 0.0);
}
double DimensionCvProto::GetDimTp(AcDbDimension* dim) {
    return EffectiveReal(dim, 47, 0.0);
}
double DimensionCvProto::GetDimTm(AcDbDimension* dim) {
    return EffectiveReal(dim, 48, 0.0);
}
int DimensionCvProto::GetDimTol(AcDbDimension* dim) {
    return EffectiveInt(dim, 71);
}
int DimensionCvProto::GetDimZin(AcDbDimension* dim) {
    return EffectiveInt(dim, 78);
}
// The fallback is 1 and not 0, because DIMLFAC is a multiplier: without a readable style the
// measured length then stays as it is.
double DimensionCvProto::GetDimLfac(AcDbDimension* dim) {
    return EffectiveReal(dim, 144, 1.0);
}
int DimensionCvProto::GetDimDec(AcDbDimension* dim) {
    return EffectiveInt(dim, 271);
}
int DimensionCvProto::GetDimAunit(AcDbDimension* dim) {
    return EffectiveInt(dim, 275);
}

// Any missing, mistyped, non-finite or non-positive entry reads as 1, so callers may divide by the
// result without a test.
double DimensionCvProto::StoredScale(AcDbDimension* dim) {
    resbuf* value = nullptr;
    if (!dim || !GetXDataPairValue(dim, kCvAppName, kCvTagScale, value)) return 1.0;
    const double scale = value->restype == 1040 ? value->resval.rreal : 1.0;
    acutRelRb(value);
    return IsPositiveFinite(scale) ? scale : 1.0;
}

void DimensionCvProto::SetDimScaleKeepFactor(AcDbDimension* dim, double scale) {
    if (!dim || !IsPositiveFinite(scale)) return;
    // The old scale must be read before the new pair is written below; afterwards StoredScale
    // would return the new one and DIMLFAC would not change.
    const double old = StoredScale(dim);
    resbuf* stored = nullptr;
    const bool hasPair = GetXDataPairValue(dim, kCvAppName, kCvTagScale, stored);
    const bool sameAsStored = hasPair && stored->restype == 1040 && stored->resval.rreal == scale;
    acutRelRb(stored);
    // Nothing is written when the scale is already stored, or when it is 1 and no pair exists,
    // since a missing pair means 1 anyway.
    if (sameAsStored || (!hasPair && scale == 1.0)) return;
    StyleHolder style(OpenStyle(dim));
    if (!style) return;
    const double lfac = GetDimLfac(dim);
    SetXDataPair(dim, acutBuildList(1070, kCvTagScale, 1040, scale, 0), kCvAppName);
    // Dividing by the old scale leaves the unit factor, which the new scale then multiplies. With
    // scale 2 and DIMLFAC 0.002 the unit factor is 0.001; a new scale of 10 gives 0.002 / 2 * 10 =
    // 0.01, and 0.01 / 10 is 0.001 again.
    const double newLfac = lfac / old * scale;
    if (newLfac == style->dimlfac())
        RemoveDstyleOverride(dim, 144);
    else
        SetDstyleOverride(dim, acutBuildList(1070, 144, 1040, newLfac, 0));
    RefreshPicture(dim);
}

// ---------------------------------------------------------------- settings

void DimensionCvProto::ApplyTypeLayer(AcDbEntity* ent) {
    AcDbDimension* dim = Dim(ent);
    CorvaneVars* vars = Vars();
    if (!dim || !vars) return;
    // A null layer id means there is no layer to put the dimension on, and it stays where it is.
    const AcDbObjectId layer = vars->GetDimLayer(true);
    if (!layer.isNull()) dim->setLayer(layer, true);
}

void DimensionCvProto::SetDisplayMode(AcDbEntity* ent, int mode, bool flag) {
    EntityCvProto::SetDisplayMode(ent, mode, flag);
    AcDbDimension* dim = Dim(ent);
    if (!dim) return;
    // Mode 1 goes either way by the flag: set, it removes the three overrides so that the style
    // decides again; not set, it writes 0 into them. Mode 0 always removes and mode 3 always
    // writes. Mode 2 without the flag, and other modes, change nothing here and skip the redraw.
    if (mode == 0 || (flag && (mode == 1 || mode == 2))) {
        for (int code : {176, 177, 178})
            RemoveDstyleOverride(dim, code);
    } else if ((mode == 1 && !flag) || mode == 3) {
        // By block: the whole dimension shows the entity's colour.
        for (int code : {176, 177, 178})
            SetDstyleOverride(dim, acutBuildList(1070, code, 1070, 0, 0));
    } else {
        return;
    }
    RefreshPicture(dim);
}

void DimensionCvProto::SetEntityScale(AcDbEntity* ent, double scale) {
    SetDimScaleKeepFactor(Dim(ent), scale);
}

Acad::ErrorStatus DimensionCvProto::StretchDefiningPoints(AcDbEntity* ent, const AcDbIntArray& indices,
                                                          const AcGeVector3d& offset) {
    return MoveDefiningPoints(ent, indices, offset);
}

void DimensionCvProto::SetDimVarInt(AcDbEntity* ent, int code, int styleValue, int value) {
    AcDbDimension* dim = Dim(ent);
    if (!dim) return;
    // Storing an override just where it differs from the style lets the dimension follow later
    // changes of the style. The same rule holds for the real and string forms below. None of the
    // three redraws, so the caller finishes with RefreshPicture after its last change.
    if (value == styleValue)
        RemoveDstyleOverride(dim, code);
    else
        SetDstyleOverride(dim, acutBuildList(1070, code, 1070, value, 0));
}

void DimensionCvProto::SetDimVarReal(AcDbEntity* ent, int code, double styleValue, double value) {
    AcDbDimension* dim = Dim(ent);
    if (!dim) return;
    if (value == styleValue)
        RemoveDstyleOverride(dim, code);
    else
        SetDstyleOverride(dim, acutBuildList(1070, code, 1040, value, 0));
}

void DimensionCvProto::SetDimVarString(AcDbEntity* ent, int code, const wchar_t* styleValue,
                                       const wchar_t* value) {
    AcDbDimension* dim = Dim(ent);
    if (!dim) return;
    // Null and empty text are treated alike on both sides, so a style without a suffix and an
    // empty value leave no override behind.
    if (std::wcscmp(styleValue ? styleValue : L"", value ? value : L"") == 0)
        RemoveDstyleOverride(dim, code);
    else
        SetDstyleOverride(dim, acutBuildList(1070, code, 1000, value ? value : L"", 0));
}

void DimensionCvProto::SetDimUnitFactor(AcDbEntity* ent, double factor) {
    AcDbDimension* dim = Dim(ent);
    if (!dim || !IsPositiveFinite(factor)) return;
    const double scale = StoredScale(dim);
    // DIMLFAC without the stored scale is the unit factor now in force. At scale 2 and DIMLFAC 2
    // it is 1; a new factor of 0.001 stores 2 * 0.001 = 0.002.
    const double current = GetDimLfac(dim) / scale;
    if (current == factor) return;
    StyleHolder style(OpenStyle(dim));
    if (!style) return;
    SetDimVarReal(dim, 144, style->dimlfac(), scale * factor);
    // The tolerances follow the unit; from a factor of 0 they cannot.
    if (GetDimTol(dim) && current != 0.0 && std::isfinite(current)) {
        // Tolerances are stored in the displayed unit, so they change by the ratio of new to old
        // factor: an upper tolerance of 0.1 going from factor 1 to 0.001 becomes 0.0001. The ratio
        // uses the factor read before DIMLFAC was rewritten.
        SetDimVarReal(dim, 47, style->dimtp(), GetDimTp(dim) * factor / current);
        SetDimVarReal(dim, 48, style->dimtm(), GetDimTm(dim) * factor / current);
    }
    RefreshPicture(dim);
}

void DimensionCvProto::UpdateDimUnitSuffix(AcDbEntity* ent, double factor) {
    AcDbDimension* dim = Dim(ent);
    if (!dim || HasLengthUnits(ent) == 0) return;
    StyleHolder style(OpenStyle(dim));
    if (!style) return;
    // The old suffix is recognised from the DIMLFAC still in force, so this method has to run
    // before the factor is changed.
    const std::wstring oldSuffix = SuffixOfFactor(GetDimLfac(dim));
    std::wstring newSuffix = SuffixOfFactor(factor);
    // A factor with no suffix of its own takes the one from the drawing's settings, if there is
    // one.
    if (newSuffix.empty()) {
        if (CorvaneVars* vars = Vars()) {
            const ACHAR* own = vars->GetDimunitSuffix(true);
            if (own) newSuffix = own;
        }
    }
    const std::wstring post = GetDimPost(dim);
    std::wstring result;
    if (!post.empty()) {
        const size_t at = post.find(L"<>");
        // The text up to and including the "<>" mark is kept, the new suffix follows, and the old
        // suffix is cut from the start of what came after. With DIMLFAC 0.001 and a new factor of
        // 0.000001, "<>m H7" becomes "<>" + "km" + " H7".
        if (at != std::wstring::npos) result = post.substr(0, at + 2);
        result += newSuffix;
        if (!oldSuffix.empty()) {
            std::wstring rest = at != std::wstring::npos ? post.substr(at + 2) : post;
            if (rest.compare(0, oldSuffix.size(), oldSuffix) == 0) rest.erase(0, oldSuffix.size());
            result += rest;
        }
        // A bare "<>" says no more than an empty DIMPOST. Emptying it lets it match a style
        // without a suffix, so no needless override is stored.
        if (result == L"<>") result.clear();
    } else {
        result = newSuffix;
    }
    SetDimVarString(dim, 3, style->dimpost(), result.c_str());
    RefreshPicture(dim);
}

void DimensionCvProto::ApplyCurrentDimSettings(AcDbEntity* ent) {
    AcDbDimension* dim = Dim(ent);
    if (!dim) return;
    ApplyTypeLayer(ent);
    int lineWeight = 0;
    if (TheConfigMgr()->LookupLW(dim->colorIndex(), lineWeight))
        dim->setLineWeight(static_cast<AcDb::LineWeight>(lineWeight), true);

    StyleHolder style(OpenStyle(dim));
    if (!style) return;
    std::unique_ptr<AcDbDimStyleTableRecord> cur = CurrentDimVars(dim);
    if (!cur) return;
    if (dim->dimblk1() != cur->dimblk1()) dim->setDimblk1(cur->dimblk1());
    if (dim->dimblk2() != cur->dimblk2()) dim->setDimblk2(cur->dimblk2());

    const AcDbDimStyleTableRecord* s = style.get();
    // The host uses the two separate arrow blocks set above when DIMSAH is on, so it is forced to
    // 1 instead of copied from the current variables.
    SetDimVarInt(dim, 173, s->dimsah(), 1);
    SetDimVarReal(dim, 41, s->dimasz(), cur->dimasz());
    SetDimVarReal(dim, 147, s->dimgap(), cur->dimgap());
    SetDimVarInt(dim, 271, s->dimdec(), cur->dimdec());
    SetDimVarInt(dim, 272, s->dimtdec(), cur->dimtdec());
    SetDimVarInt(dim, 179, s->dimadec(), cur->dimadec());
    SetDimVarInt(dim, 78, s->dimzin(), cur->dimzin());
    SetDimVarInt(dim, 284, s->dimtzin(), cur->dimtzin());
    SetDimVarInt(dim, 79, s->dimazin(), cur->dimazin());
    SetDimTextStyle(dim, cur->dimtxsty(), style.get());
    SetDimVarReal(dim, 140, s->dimtxt(), cur->dimtxt());
    SetDimVarInt(dim, 280, s->dimjust(), cur->dimjust());
    SetDimVarReal(dim, 42, s->dimexo(), cur->dimexo());
    SetDimVarInt(dim, 75, s->dimse1(), cur->dimse1());
    SetDimVarInt(dim, 76, s->dimse2(), cur->dimse2());
    SetDimVarInt(dim, 281, s->dimsd1(), cur->dimsd1());
    SetDimVarInt(dim, 282, s->dimsd2(), cur->dimsd2());
    CorvaneVars* vars = Vars();
    if (vars && vars->GetDimBow(true)) SetDimVarInt(dim, 275, s->dimaunit(), 3);
    if (HasLengthUnits(ent) != 0) SetDimVarString(dim, 3, s->dimpost(), cur->dimpost());
    // The current DIMLFAC is taken as the unit factor and multiplied by the scale the dimension
    // already has: scale 2 and a current value of 0.001 give 0.002. Copying it unchanged would
    // lose the scale.
    SetDimVarReal(dim, 144, s->dimlfac(), StoredScale(dim) * cur->dimlfac());
    RefreshPicture(dim);
}

int DimensionCvProto::GetDimTextMove(AcDbEntity* ent) {
    AcDbDimension* dim = Dim(ent);
    return dim ? EffectiveInt(dim, 279) : 0;
}

void DimensionCvProto::SetDimTextMove(AcDbEntity* ent, int mode) {
    AcDbDimension* dim = Dim(ent);
    StyleHolder style(OpenStyle(dim));
    // This covers a missing dimension too, because OpenStyle returns null for one.
    if (!style) return;
    SetDimVarInt(dim, 279, style->dimtmove(), mode);
    // Text that was moved by hand in mode 1 gets DIMTAD 0; in other modes, or while the text is at
    // its default place, it gets 1. The text position must therefore be final before this is
    // called.
    const int tad = mode == 1 && !dim->isUsingDefaultTextPosition() ? 0 : 1;
    SetDimVarInt(dim, 77, style->dimtad(), tad);
    RefreshPicture(dim);
}

void DimensionCvProto::SetDimTextStyle(AcDbEntity* ent, AcDbObjectId textStyle,
                                       AcDbDimStyleTableRecord* style) {
    AcDbDimension* dim = Dim(ent);
    if (!dim || !style) return;
    if (textStyle == style->dimtxsty()) {
        RemoveDstyleOverride(dim, 340);
        return;
    }
    AcDbTextStyleTableRecord* rec = nullptr;
    // Opening the record proves that the id names a text style. A null id or another kind of
    // object fails here, and the existing override stays.
    if (acdbOpenObject(rec, textStyle, AcDb::kForRead) != Acad::eOk) return;
    ACHAR handle[33] = {};
    // Extended data refers to objects by handle in a 1005 item, since object ids do not outlast
    // the session. GetDstyleOverride turns the handle back into an id to check it.
    rec->objectId().handle().getIntoAsciiBuffer(handle, 33);
    rec->close();
    SetDstyleOverride(dim, acutBuildList(1070, 340, 1005, handle, 0));
}

// ---------------------------------------------------------------- text mode

void DimensionCvProto::ApplyDimTextMode(AcDbEntity* ent) {
    AcDbDimension* dim = Dim(ent);
    if (!dim || !Vars()) return;
    // Each accessor closes the settings object again.
    const bool freeText = Vars()->GetDimFreeText(true) != 0;
    const bool toleranced = Vars()->GetDimToleranced(true) != 0;
    if (!freeText && !toleranced) return;
    StyleHolder style(OpenStyle(dim));
    if (!style) return;
    // Cancelling the free text also skips the tolerance. With free text on, the tolerance step
    // runs even when its setting is off, because it also switches DIMTOL off for the newly entered
    // text.
    if (!freeText || PromptDimFreeText(dim, style.get())) PromptDimTolerance(dim, style.get());
    RefreshPicture(dim);
}

bool DimensionCvProto::PromptDimFreeText(AcDbDimension* dim, AcDbDimStyleTableRecord* style) {
    std::unique_ptr<AcDbDimStyleTableRecord> cur = CurrentDimVars(dim);
    if (!cur) return false;
    std::wstring text;
    if (!cvdimtext::AskFreeText(GetMeasuredValue(dim), cur->dimdec(), text)) return false;
    // "<>" stands for the measured value, so an empty answer returns the dimension to showing its
    // measurement.
    dim->setDimensionText(text.empty() ? L"<>" : text.c_str());

    if (HasLengthUnits(dim) != 0) SetDimVarString(dim, 3, style->dimpost(), cur->dimpost());
    SetDimVarInt(dim, 271, style->dimdec(), cur->dimdec());
    SetDimVarInt(dim, 272, style->dimtdec(), cur->dimtdec());
    SetDimVarInt(dim, 179, style->dimadec(), cur->dimadec());
    SetDimVarInt(dim, 78, style->dimzin(), cur->dimzin());
    SetDimVarInt(dim, 284, style->dimtzin(), cur->dimtzin());
    SetDimVarInt(dim, 79, style->dimazin(), cur->dimazin());
    const double f = cur->dimlfac();
    // The suffix goes before the factor, as it reads the old suffix from the DIMLFAC that
    // SetDimUnitFactor then replaces. The current DIMPOST was copied above, so it is the text the
    // suffix is fitted into.
    DimensionCvProto::UpdateDimUnitSuffix(dim, f);
    SetDimUnitFactor(dim, f);

    const std::wstring shown = dim->dimensionTextConst();
    if (!shown.empty() && shown.find(L"<>") == std::wstring::npos) {
        std::wstring underlined;
        // Cancelling here gives up the underline and not the text, which is already set, so the
        // result is still true and the tolerance step follows.
        if (!cvdimtext::AskUnderline(shown, GetDimPost(dim), underlined)) return true;
        dim->setDimensionText(underlined.c_str());
    }
    return true;
}

void DimensionCvProto::PromptDimTolerance(AcDbDimension* dim, AcDbDimStyleTableRecord* style) {
    cvdimtext::Tolerance tol;
    if (GetDimTol(dim)) {
        // DIMTM is the lower deviation below the value, as the host draws it:
        // the drafter reads and writes the deviation itself.
        tol.upper = cvdimtext::Fixed10(GetDimTp(dim));
        // Subtracting from 0.0 instead of negating keeps a zero tolerance from becoming -0. A
        // DIMTM of 0.05 is offered as -0.05.
        tol.lower = cvdimtext::Fixed10(0.0 - GetDimTm(dim));
        tol.unequal = GetDimTp(dim) != GetDimTm(dim);
    }
    // The old tolerances are read before this, while DIMTOL still tells whether they were shown.
    // From here on it is off, and it stays off if the drafter cancels or the tolerance ends up in
    // the text.
    SetDimVarInt(dim, 71, style->dimtol(), 0);
    CorvaneVars* vars = Vars();
    if (!vars || !vars->GetDimToleranced(true)) return;
    std::unique_ptr<AcDbDimStyleTableRecord> cur = CurrentDimVars(dim);
    const int dec = cur ? cur->dimdec() : 2;
    if (!cvdimtext::AskTolerance(tol, dec, (GetDimZin(dim) & 8) != 0)) return;

    SetDimVarReal(dim, 47, style->dimtp(), tol.upperValue);
    const bool symmetric = tol.kind == cvdimtext::Tolerance::kSymmetric;
    // The sign is turned back for storing: an entered lower deviation of -0.05 is stored as 0.05.
    // A symmetric tolerance has its lower value in DIMTM's sense already and is stored as it is.
    SetDimVarReal(dim, 48, style->dimtm(), symmetric ? tol.lowerValue : 0.0 - tol.lowerValue);
    std::wstring text = dim->dimensionTextConst();
    if (text.empty()) text = L"<>";
    // The host draws the tolerance itself when the measured value is shown and both parts are
    // numbers. In other cases it is written into the text and DIMTOL stays 0, so that it does not
    // appear twice.
    if (text.find(L"<>") != std::wstring::npos && tol.upperIsNumber && tol.lowerIsNumber) {
        SetDimVarInt(dim, 71, style->dimtol(), 1);
        return;
    }
    dim->setDimensionText(cvdimtext::ToleranceText(text, GetDimPost(dim), tol).c_str());
}

// ---------------------------------------------------------------- geometry

AcGePoint3d DimensionCvProto::GetDimLinePoint(AcDbEntity* ent) {
    AcDbDimension* dim = Dim(ent);
    return dim ? dim->textPosition() : AcGePoint3d::kOrigin;
}

void DimensionCvProto::SetDimLinePoint(AcDbEntity* ent, const AcGePoint3d& point) {
    if (AcDbDimension* dim = Dim(ent)) dim->setTextPosition(point);
}

AcGePoint3d DimensionCvProto::GetDimLineCenter(AcDbEntity* ent) {
    // The class name in the call fixes it to the version above, so a derived kind with its own
    // line point does not change the centre given here.
    return DimensionCvProto::GetDimLinePoint(ent);
}

Acad::ErrorStatus DimensionCvProto::IntersectWithEntity(AcDbEntity* ent, AcDbEntity* other,
                                                        AcDb::Intersect mode, AcGePoint3dArray& points) {
    AcDbDimension* dim = Dim(ent);
    if (!dim || !other) return Acad::eNullEntityPointer;
    AcDbVoidPtrArray pieces;
    bool owned = false;
    Acad::ErrorStatus es = DimensionPieces(dim, pieces, owned);
    if (es != Acad::eOk) {
        ReleasePieces(pieces, owned);
        return es;
    }
    AcGePlane plane;
    // Without a drawing the world plane and normal are used.
    AcGeVector3d normal(0, 0, 1);
    if (DoesAcadDbExist(nullptr)) {
        plane = TheAcadDb(nullptr)->GetUcsPlane();
        normal = TheAcadDb(nullptr)->GetUcsNormal();
    }
    AcDbCurve* otherCurve = AcDbCurve::cast(other);
    const bool roundOther =
        otherCurve && (other->isKindOf(AcDbCircle::desc()) || other->isKindOf(AcDbEllipse::desc()));
    for (void* p : pieces) {
        auto* piece = static_cast<AcDbEntity*>(p);
        if (AcDbPoint* pt = AcDbPoint::cast(piece); pt && roundOther) {
            const AcGePoint3d at = pt->position();
            AcGePoint3d onCurve;
            es = otherCurve->getClosestPointTo(at, normal, onCurve);
            if (es == Acad::eOk) {
                // A point piece meets a circle or ellipse when the curve passes through it as seen
                // along the normal. For a point at (5,0,0) and a circle of radius 5 about the Z
                // axis at height 3, the nearest point (5,0,3) projects back to (5,0,0) and counts;
                // with radius 4 it gives (4,0,0) and does not.
                const AcGePoint3d projected = AcGePlane(at, normal).closestPointTo(onCurve);
                if (projected.isEqualTo(at)) points.append(projected);
            }
        } else {
            es = piece->intersectWith(other, mode, plane, points);
        }
    }
    ReleasePieces(pieces, owned);
    return es;
}

Acad::ErrorStatus DimensionCvProto::GetClosestPoint(AcDbEntity* ent, const AcGePoint3d& pick,
                                                    const AcGeVector3d& viewDir, AcGePoint3d& closest,
                                                    bool extend) {
    AcDbDimension* dim = Dim(ent);
    if (!dim) return Acad::eNullEntityPointer;
    AcDbVoidPtrArray pieces;
    bool owned = false;
    Acad::ErrorStatus es = DimensionPieces(dim, pieces, owned);
    if (es != Acad::eOk) {
        ReleasePieces(pieces, owned);
        return es;
    }
    // This status doubles as the "nothing found yet" mark, and best has no meaning until it is
    // eOk. With distances 7, 3 and 5 the first is taken unseen, 3 replaces it and 5 is passed
    // over. If no piece gives a point, closest is left untouched.
    Acad::ErrorStatus result = Acad::eNotImplemented;
    double best = 0.0;
    for (void* p : pieces) {
        auto* piece = static_cast<AcDbEntity*>(p);
        AcGePoint3d candidate;
        Acad::ErrorStatus got = Acad::eNotImplemented;
        if (AcDbCurve* curve = AcDbCurve::cast(piece))
            got = curve->getClosestPointTo(pick, viewDir, candidate, extend);
        else if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(piece))
            got = proto->GetClosestPoint(piece, pick, viewDir, candidate, extend);
        // A piece that cannot answer is skipped, so it does not spoil the result of the others.
        if (got != Acad::eOk) continue;
        const double d = candidate.distanceTo(pick);
        if (result != Acad::eOk || d < best) {
            best = d;
            closest = candidate;
            result = Acad::eOk;
        }
    }
    ReleasePieces(pieces, owned);
    return result;
}

// ---------------------------------------------------------------- links and chains

void DimensionCvProto::SetDimLinkFlag(AcDbEntity* ent, bool linked) {
    AcDbDimension* dim = Dim(ent);
    if (!dim) return;
    if (linked)
        SetXDataPair(dim, acutBuildList(1070, kCvTagDimLink, 1070, 1, 0), kCvAppName);
    else
        RemoveXDataPair(dim, kCvTagDimLink, kCvAppName);
}

void DimensionCvProto::AttachDimEntReactor(AcDbEntity* ent, AcDbObjectId first, AcDbObjectId second) {
    AcDbDimension* dim = Dim(ent);
    // A link needs at least one entity; one of the two ids may be null, and readers of the link
    // have to expect that.
    if (!dim || (first.isNull() && second.isNull()) || !DimEntReactor::desc()) return;
    StoreAndAttachDimReactor(new DimEntReactor(first, second), dim);
}

void DimensionCvProto::CreateContDimChain(AcDbEntity* ent) {
    CreateChain<ContDimReactor>(Dim(ent));
}

void DimensionCvProto::JoinContDimChain(AcDbEntity* ent, AcDbDimension* chainMember) {
    JoinChain<ContDimReactor>(Dim(ent), chainMember, kContinuedChain);
}

void DimensionCvProto::CreateNCDimChain(AcDbEntity* ent) {
    CreateChain<NCDimReactor>(Dim(ent));
}

void DimensionCvProto::JoinNCDimChain(AcDbEntity* ent, AcDbDimension* chainMember) {
    JoinChain<NCDimReactor>(Dim(ent), chainMember, kNCChain);
}

void DimensionCvProto::LeaveNCDimChain(AcDbEntity* ent) {
    AcDbDimension* dim = Dim(ent);
    if (!dim) return;
    AcDbObject* opened = OpenChainReactor(dim, kNCChain);
    if (NCDimReactor* chain = NCDimReactor::cast(opened)) {
        // Both sides of the membership are undone, as JoinChain made them. With just one removed,
        // the chain would go on aligning a dimension that no longer finds it, or the dimension
        // would still find a chain that does not list it.
        chain->RemoveId(dim->objectId());
        dim->removePersistentReactor(chain->objectId());
    }
    if (opened) opened->close();
}

void DimensionCvProto::GetDimEntReactorEntities(AcDbEntity* ent, AcDbObjectIdArray& ids) {
    AcDbDimension* dim = Dim(ent);
    AcRxClass* cls = DimEntReactor::desc();
    if (!dim || !cls) return;
    for (const AcDbObjectId& id : dim->getPersistentReactors()) {
        DimEntReactor* r = nullptr;
        if (acdbOpenObject(r, id, AcDb::kForRead) != Acad::eOk) continue;
        // Both ids are appended as they are, null ones included, and ids already in the array
        // stay, so callers test each id before opening it.
        ids.append(r->GetFirstId());
        ids.append(r->GetSecondId());
        r->close();
    }
}

void DimensionCvProto::GetLinkedEntityPoints(AcDbEntity* ent, int& firstLinked, int& secondLinked,
                                             AcGePoint3d& first, AcGePoint3d& second) {
    firstLinked = 0;
    secondLinked = 0;
    AcDbDimension* dim = Dim(ent);
    if (!dim) return;
    AcDbObjectIdArray ids;
    GetDimEntReactorEntities(dim, ids);
    for (const AcDbObjectId& id : ids) {
        AcDbEntity* linked = nullptr;
        if (id.isNull() || acdbOpenObject(linked, id, AcDb::kForRead) != Acad::eOk) continue;
        CorvaneEntityProtocols* proto = CvEntityProtocolsOf(linked);
        AcDbVoidPtrArray reactors;
        if (proto) proto->GetDimReactorObjects(linked, reactors);
        // The dimension's link names the entity, but which of its points is meant stands in the
        // entity's own reactors. Those are searched for the ones that name this dimension, and
        // every reactor is closed, matching or not, because they arrive open.
        for (void* p : reactors) {
            auto* r = static_cast<AcDbObject*>(p);
            EntDimReactor* edr = EntDimReactor::cast(r);
            if (edr && edr->GetDimensionId() == dim->objectId()) {
                // A link to the whole entity supplies both points at once. Otherwise index 1 means
                // the first point and any other index the second, and a point without a link keeps
                // the value the caller passed in.
                if (edr->GetKind() == kCvDefWhole) {
                    firstLinked = secondLinked = 1;
                } else if (edr->GetIndex() == 1) {
                    firstLinked = 1;
                } else {
                    secondLinked = 1;
                }
                proto->GetDefPoint(linked, first, second, edr->GetKind(), edr->GetIndex());
            }
            r->close();
        }
        linked->close();
    }
}

bool DimensionCvProto::HasContDimChain(AcDbEntity* ent) {
    return InChain(this, ent, kContinuedChain);
}

bool DimensionCvProto::HasNCDimChain(AcDbEntity* ent) {
    return InChain(this, ent, kNCChain);
}

// The first reactor of the wanted kind is returned open for write, and the caller must close it.
// Those of other kinds are closed on the way, and one that cannot be opened for write is passed
// over. An unknown kind gives null, as does a class that is not registered.
AcDbObject* DimensionCvProto::OpenChainReactor(AcDbEntity* ent, int kind) {
    AcDbDimension* dim = Dim(ent);
    AcRxClass* wanted = kind == kContinuedChain ? ContDimReactor::desc()
                        : kind == kNCChain      ? NCDimReactor::desc()
                                                : nullptr;
    if (!dim || !wanted) return nullptr;
    for (const AcDbObjectId& id : dim->getPersistentReactors()) {
        AcDbObject* r = nullptr;
        if (acdbOpenObject(r, id, AcDb::kForWrite) != Acad::eOk) continue;
        if (r->isKindOf(wanted)) return r;
        r->close();
    }
    return nullptr;
}
