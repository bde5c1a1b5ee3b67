/*
 * Holds the table of system variables and serves reads and writes of their values by name. The
 * constructor fills the table with type, store, range and default, and lookups uppercase the name
 * first. A read tries a live computed value, then the drawing header, then the stored value, then
 * the default. A write is checked against the definition, announced to the editor reactors, and
 * goes to the header or to a store, which is either shared by the session or kept per drawing
 * database. The instance is a single shared one, and the drawing stores need forgetDatabase() when
 * a database goes away.
 */
#include "ed/SysVars.h"

#include <cmath>
#include <string_view>

#include "db/AcDbDimVars.h"
#include "ed/AcApDocManager.h"
#include "ed/AcEditorReactor.h"
#include "ed/DocState.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/HeaderVarBindings.h"
#include "ed/RbUtil.h"
#include "ed/SupportPath.h"
#include "ed/Ucs.h"
#include "win/FileBytes.h"
#include "win/WinPath.h"

namespace ed {

namespace {

// Bounds are doubles so that one min/max pair in a definition serves both integer and real
// variables.
constexpr double kShortMin = -32768, kShortMax = 32767;
constexpr double kBig = 1e300;

// Each of these four helpers fills one member of SysValue; the variable's VarType decides which
// member is read later.
SysValue sv(long i) {
    SysValue v;
    v.i = i;
    return v;
}
SysValue rv(double r) {
    SysValue v;
    v.r = r;
    return v;
}
SysValue tv(const wchar_t* s) {
    SysValue v;
    v.s = s;
    return v;
}
SysValue pv(double x, double y, double z = 0) {
    SysValue v;
    v.p.set(x, y, z);
    return v;
}

// Hatch pattern names of the host's own pattern file, known without the file.
bool predefinedPattern(const std::wstring& u) {
    // The comparison is exact, so the caller must pass the name in upper case and without its
    // leading "_".
    static const wchar_t* names[] = {
        L"SOLID",     L"ANSI31",      L"ANSI32",    L"ANSI33",    L"ANSI34",    L"ANSI35",    L"ANSI36",
        L"ANSI37",    L"ANSI38",      L"ANGLE",     L"AR-B816",   L"AR-B816C",  L"AR-B88",    L"AR-BRELM",
        L"AR-BRSTD",  L"AR-CONC",     L"AR-HBONE",  L"AR-PARQ1",  L"AR-RROOF",  L"AR-RSHKE",  L"AR-SAND",
        L"BOX",       L"BRASS",       L"BRICK",     L"BRSTONE",   L"CLAY",      L"CORK",      L"CROSS",
        L"DASH",      L"DOLMIT",      L"DOTS",      L"EARTH",     L"ESCHER",    L"FLEX",      L"GOST_GLASS",
        L"GOST_WOOD", L"GOST_GROUND", L"GRASS",     L"GRATE",     L"GRAVEL",    L"HEX",       L"HONEY",
        L"HOUND",     L"INSUL",       L"LINE",      L"MUDST",     L"NET",       L"NET3",      L"PLAST",
        L"PLASTI",    L"SACNCR",      L"SQUARE",    L"STARS",     L"STEEL",     L"SWAMP",     L"TRANS",
        L"TRIANG",    L"ZIGZAG",      L"USER",      L"ISO02W100", L"ISO03W100", L"ISO04W100", L"ISO05W100",
        L"ISO06W100", L"ISO07W100",   L"ISO08W100", L"ISO09W100", L"ISO10W100", L"ISO11W100", L"ISO12W100",
        L"ISO13W100", L"ISO14W100",   L"ISO15W100"};
    for (const wchar_t* n : names)
        if (u == n) return true;
    return false;
}

// Whether the pattern file `file` on the support path defines `u` ("*NAME,").
bool patternFileDefines(const std::wstring& file, const std::wstring& u) {
    std::wstring found;
    std::string bytes;
    // A true result from ReadFileBytes() is the failure case here, so an unreadable file counts as
    // not defining the pattern.
    if (!findSupportFile(file, found) || win::ReadFileBytes(win::MapPath(found), bytes)) return false;
    std::string want = "*"; // appended, not put before a temporary (GCC 12's -Wstringop-overflow)
    want += toUtf8(u);
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        // A last line without a newline still gets checked: it ends at the end of the data, and
        // pos then moves past the end and stops the loop.
        if (end == std::string::npos) end = bytes.size();
        std::string_view line(bytes.data() + pos, end - pos);
        pos = end + 1;
        // The line must be longer than the wanted text, because the character after the name is
        // read next.
        if (line.size() <= want.size() || line[0] != '*') continue;
        const char after = line[want.size()];
        // Requiring a delimiter keeps a longer name from matching its own beginning. With
        // "*BRICK2" wanted, "*Brick2, text" has ',' at index 7 and passes, while "*BRICK22," has
        // '2' there and is skipped.
        if (after != ',' && after != ' ' && after != '\r' && after != '\t') continue;
        // Only the name part of the line is uppercased, so the file may spell it in either case; u
        // is expected in upper case already.
        if (toUtf8(upper(fromUtf8(std::string(line.substr(0, want.size()))))) == want) return true;
    }
    return false;
}

// HPNAME takes what the host takes: "" or "." (no default), "U" (user-defined
// lines), a pattern of the host's pattern file, each also with the "_" of the
// untranslated form ("_U", "_SOLID"), or a custom pattern: a name of at most
// 34 characters without spaces that its own pattern file NAME.pat or the
// host's pattern file on the support path defines. "." is kept as "".
bool acceptPatternName(std::wstring& value) {
    if (value == L".") value.clear();
    if (value.empty()) return true;
    std::wstring u = upper(value);
    // Only the working copy loses the underscore. The caller's value keeps its spelling and case,
    // and the 34 character limit counts without the "_". A lone "_" becomes empty and is refused
    // below.
    if (u[0] == L'_') u.erase(0, 1);
    if (u.empty() || u.size() > 34 || u.find_first_of(L" \t,*;") != std::wstring::npos) return false;
    if (u == L"U" || predefinedPattern(u)) return true;
    // The name is about to become a file name. A slash or colon would also make findSupportFile()
    // treat it as a path and skip the folder search.
    if (u.find_first_of(L"\\/:<>|\"?") != std::wstring::npos) return false;
    return patternFileDefines(u + L".pat", u) || patternFileDefines(L"acad.pat", u);
}

// CECOLOR: "256"/"BYLAYER" -> BYLAYER, "0"/"BYBLOCK" -> BYBLOCK, 1..255 or a
// standard colour name -> the index as text.
bool normaliseColor(const std::wstring& in, std::wstring& out) {
    // The caller passes the same string as in and out, so out may be written only once in is no
    // longer needed. On failure out is left untouched.
    std::wstring u = upper(in);
    if (u == L"BYLAYER" || u == L"256") {
        out = L"BYLAYER";
        return true;
    }
    if (u == L"BYBLOCK" || u == L"0") {
        out = L"BYBLOCK";
        return true;
    }
    static const wchar_t* names[] = {L"RED", L"YELLOW", L"GREEN", L"CYAN", L"BLUE", L"MAGENTA", L"WHITE"};
    for (int i = 0; i < 7; ++i)
        if (u == names[i]) {
            // The table starts at index 0 and colours at 1, so "green", found at i = 2, becomes
            // "3".
            out = std::to_wstring(i + 1);
            return true;
        }
    long n = 0;
    // 0 and 256 were already turned into their names above, which leaves 1 to 255 as the plain
    // indexes.
    if (parseInt(in, n) && n >= 1 && n <= 255) {
        out = std::to_wstring(n);
        return true;
    }
    return false;
}

// The standard lineweights in 1/100 mm, and -1 ByLayer, -2 ByBlock, -3 the
// default.
bool isLineWeight(long w) {
    // The list has gaps, so the range -3 to 211 in the definitions is only a first filter: 14 lies
    // inside it but is refused here.
    static constexpr long kWeights[] = {-3, -2, -1, 0,  5,  9,  13,  15,  18,  20,  25,  30,  35, 40,
                                        50, 53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
    for (long k : kWeights)
        if (w == k) return true;
    return false;
}

} // namespace

SysVars& SysVars::instance() {
    static SysVars vars;
    return vars;
}

SysVars::SysVars() {
    // Assigning through m_defs[name] means a second add() of a name replaces the first. For text
    // and point variables the bounds are given as 0 and set() does not look at them.
    auto add = [this](const wchar_t* name, VarType t, VarStore s, bool ro, double mn, double mx,
                      SysValue def) { m_defs[name] = SysVarDef{name, t, s, ro, mn, mx, def}; };
    const auto S = VarType::Short, R = VarType::Real, T = VarType::Str, P2 = VarType::Point2d,
               P3 = VarType::Point3d;
    // Session values exist once for the whole program run; Drawing values are kept per database,
    // as storeFor() selects.
    const auto SES = VarStore::Session, DWG = VarStore::Drawing;
    // The release as the host's own version word: a number first, as scripts read it.
    add(L"ACADVER", T, SES, true, 0, 0, tv(L"24.0s (cvhost)"));
    add(L"ANGBASE", R, DWG, false, -kBig, kBig, rv(0));
    add(L"ANGDIR", S, DWG, false, 0, 1, sv(0));
    add(L"APERTURE", S, SES, false, 1, 50, sv(10));
    add(L"ATTDIA", S, DWG, false, 0, 1, sv(0));
    add(L"ATTREQ", S, SES, false, 0, 1, sv(1));
    add(L"AUNITS", S, DWG, false, 0, 4, sv(0));
    add(L"AUPREC", S, DWG, false, 0, 8, sv(0));
    add(L"BLIPMODE", S, SES, false, 0, 1, sv(0));
    add(L"CECOLOR", T, DWG, false, 0, 0, tv(L"BYLAYER"));
    add(L"CELTSCALE", R, DWG, false, 1e-300, kBig, rv(1));
    add(L"CELTYPE", T, DWG, false, 0, 0, tv(L"BYLAYER"));
    add(L"CELWEIGHT", S, DWG, false, -3, 211, sv(-1));
    add(L"CHAMFERA", R, DWG, false, 0, kBig, rv(0));
    add(L"CHAMFERB", R, DWG, false, 0, kBig, rv(0));
    add(L"CHAMFERC", R, DWG, false, 0, kBig, rv(0));
    add(L"CHAMFERD", R, DWG, false, -kBig, kBig, rv(0));
    add(L"CHAMMODE", S, SES, false, 0, 1, sv(0));
    add(L"CIRCLERAD", R, SES, false, 0, kBig, rv(0));
    add(L"CLAYER", T, DWG, false, 0, 0, tv(L"0"));
    // computed() answers for this name before a store is consulted, so the default here is not
    // what a reader gets. The same holds for CMDNAMES, DBMOD, DWGNAME, DWGPREFIX, DWGTITLED,
    // UCSNAME and WORLDUCS.
    add(L"CMDACTIVE", S, SES, true, kShortMin, kShortMax, sv(0));
    add(L"CMDDIA", S, SES, false, 0, 1, sv(1));
    add(L"CMDECHO", S, SES, false, 0, 1, sv(1));
    add(L"CMDNAMES", T, SES, true, 0, 0, tv(L""));
    add(L"CVPORT", S, DWG, false, 1, kShortMax, sv(2));
    add(L"DBMOD", S, DWG, true, kShortMin, kShortMax, sv(0));
    add(L"DIMASZ", R, DWG, false, 0, kBig, rv(2.5));
    add(L"DIMBLK", T, DWG, false, 0, 0, tv(L""));
    add(L"DIMBLK1", T, DWG, false, 0, 0, tv(L""));
    add(L"DIMBLK2", T, DWG, false, 0, 0, tv(L""));
    add(L"DIMCLRD", S, DWG, false, 0, 256, sv(0));
    add(L"DIMCLRT", S, DWG, false, 0, 256, sv(0));
    add(L"DIMDEC", S, DWG, false, 0, 8, sv(2));
    add(L"DIMLFAC", R, DWG, false, -kBig, kBig, rv(1));
    add(L"DIMPOST", T, DWG, false, 0, 0, tv(L""));
    add(L"DIMSAH", S, DWG, false, 0, 1, sv(0));
    add(L"DIMSCALE", R, DWG, false, 0, kBig, rv(1));
    add(L"DIMSTYLE", T, DWG, true, 0, 0, tv(L"Standard"));
    add(L"DIMTSZ", R, DWG, false, 0, kBig, rv(0));
    add(L"DIMTXSTY", T, DWG, false, 0, 0, tv(L"Standard"));
    add(L"DIMTXT", R, DWG, false, 1e-300, kBig, rv(2.5));
    add(L"DIMUPT", S, DWG, false, 0, 1, sv(0));
    add(L"DRAGMODE", S, DWG, false, 0, 2, sv(2));
    add(L"DWGNAME", T, DWG, true, 0, 0, tv(L""));
    add(L"DWGPREFIX", T, DWG, true, 0, 0, tv(L""));
    add(L"DWGTITLED", S, DWG, true, 0, 1, sv(0));
    add(L"EXPERT", S, SES, false, 0, 5, sv(0));
    add(L"FILEDIA", S, SES, false, 0, 1, sv(1));
    add(L"FILLETRAD", R, DWG, false, 0, kBig, rv(0));
    add(L"GRIDMODE", S, DWG, false, 0, 1, sv(0));
    add(L"HIGHLIGHT", S, SES, false, 0, 1, sv(1));
    add(L"HPANG", R, SES, false, -kBig, kBig, rv(0));
    add(L"HPDOUBLE", S, SES, false, 0, 1, sv(0));
    add(L"HPNAME", T, SES, false, 0, 0, tv(L"ANSI31"));
    add(L"HPSCALE", R, SES, false, 1e-300, kBig, rv(1));
    add(L"HPSPACE", R, SES, false, 1e-300, kBig, rv(1));
    add(L"INSBASE", P3, DWG, false, 0, 0, pv(0, 0));
    add(L"LASTPOINT", P3, SES, false, 0, 0, pv(0, 0));
    add(L"LIMCHECK", S, DWG, false, 0, 1, sv(0));
    add(L"LIMMAX", P2, DWG, false, 0, 0, pv(420, 297));
    add(L"LIMMIN", P2, DWG, false, 0, 0, pv(0, 0));
    add(L"LTSCALE", R, DWG, false, 1e-300, kBig, rv(1));
    add(L"LUPREC", S, DWG, false, 0, 8, sv(4));
    add(L"LWDISPLAY", S, DWG, false, 0, 1, sv(0));
    add(L"MBUTTONPAN", S, SES, false, 0, 1, sv(1));
    add(L"MENUECHO", S, SES, false, 0, 15, sv(0));
    add(L"MIRRTEXT", S, DWG, false, 0, 1, sv(0));
    add(L"MODEMACRO", T, SES, false, 0, 0, tv(L""));
    add(L"OFFSETDIST", R, SES, false, -1, kBig, rv(-1));
    add(L"ORTHOMODE", S, DWG, false, 0, 1, sv(0));
    add(L"OSMODE", S, SES, false, 0, 32767, sv(4133));
    add(L"PDMODE", S, DWG, false, -32768, 32767, sv(0));
    add(L"PDSIZE", R, DWG, false, -kBig, kBig, rv(0));
    add(L"PICKBOX", S, SES, false, 0, 50, sv(3));
    add(L"PICKFIRST", S, SES, false, 0, 1, sv(1));
    add(L"PICKSTYLE", S, DWG, false, 0, 3, sv(1));
    add(L"POLYSIDES", S, SES, false, 3, 1024, sv(4));
    add(L"REGENMODE", S, DWG, false, 0, 1, sv(1));
    add(L"SNAPMODE", S, DWG, false, 0, 1, sv(0));
    add(L"SNAPUNIT", P2, DWG, false, 0, 0, pv(10, 10));
    add(L"SORTENTS", S, DWG, false, 0, 127, sv(127));
    add(L"TEXTSIZE", R, DWG, false, 1e-300, kBig, rv(2.5));
    add(L"TEXTSTYLE", T, DWG, false, 0, 0, tv(L"Standard"));
    add(L"TRIMMODE", S, SES, false, 0, 1, sv(1));
    add(L"UCSICON", S, DWG, false, 0, 3, sv(3));
    add(L"UCSNAME", T, DWG, true, 0, 0, tv(L""));
    add(L"UCSORG", P3, DWG, true, 0, 0, pv(0, 0));
    add(L"UCSXDIR", P3, DWG, true, 0, 0, pv(1, 0));
    add(L"UCSYDIR", P3, DWG, true, 0, 0, pv(0, 1));
    add(L"VIEWCTR", P3, DWG, true, 0, 0, pv(210, 148.5));
    add(L"VIEWDIR", P3, DWG, true, 0, 0, pv(0, 0, 1));
    add(L"VIEWSIZE", R, DWG, true, 0, kBig, rv(297));
    add(L"WORLDUCS", S, DWG, true, 0, 1, sv(1));
    // Every other dimension variable of the drawing's header, typed by its
    // kind (those above keep their own ranges).
    auto addDim = [&](const char* getter, VarType t, double mn, double mx, SysValue def) {
        const std::wstring name = upper(fromUtf8(getter));
        if (!m_defs.count(name)) add(name.c_str(), t, DWG, false, mn, mx, def);
    };
// Each kind macro expands to four arguments at once: type, minimum, maximum and default. This
// works because addDim is a lambda, not a macro, so its arguments are counted after expansion.
#define CV_DIM_KIND_D(dflt) R, -kBig, kBig, rv(dflt)
#define CV_DIM_KIND_I(dflt) S, kShortMin, kShortMax, sv(dflt)
#define CV_DIM_KIND_B(dflt) S, 0, 1, sv((dflt) ? 1 : 0)
#define CV_DIM_KIND_S(dflt) T, 0, 0, tv(dflt)
#define CV_DIM_KIND_C(dflt) S, 0, 256, sv(dflt)
#define CV_DIM_KIND_W(dflt) S, -3, 211, sv(dflt)
// The block, text style and linetype kinds ignore dflt and put in a fixed name, since their
// default in the list is not used as text.
#define CV_DIM_KIND_BLK(dflt) T, 0, 0, tv(L"")
#define CV_DIM_KIND_TXS(dflt) T, 0, 0, tv(L"Standard")
#define CV_DIM_KIND_LT(dflt) T, 0, 0, tv(L"")
// #getter turns the getter's name into the variable name, and the ## picks the macro for the kind.
// A new kind in ACDB_DIMVARS therefore needs its own CV_DIM_KIND_ macro above.
#define CV_DIM_DEF(getter, Setter, code, kind, dflt) addDim(#getter, CV_DIM_KIND_##kind(dflt));
    ACDB_DIMVARS(CV_DIM_DEF)
#undef CV_DIM_DEF
#undef CV_DIM_KIND_D
#undef CV_DIM_KIND_I
#undef CV_DIM_KIND_B
#undef CV_DIM_KIND_S
#undef CV_DIM_KIND_C
#undef CV_DIM_KIND_W
#undef CV_DIM_KIND_BLK
#undef CV_DIM_KIND_TXS
#undef CV_DIM_KIND_LT
    for (int i = 1; i <= 5; ++i) {
        // Makes USERI1 to USERI5 and likewise for the others. The integers and reals belong to the
        // drawing, the USERS texts to the session.
        std::wstring n = std::to_wstring(i);
        add((L"USERI" + n).c_str(), S, DWG, false, kShortMin, kShortMax, sv(0));
        add((L"USERR" + n).c_str(), R, DWG, false, -kBig, kBig, rv(0));
        add((L"USERS" + n).c_str(), T, SES, false, 0, 0, tv(L""));
    }
}

// Gives null for an unknown name. Otherwise the pointer refers into m_defs itself, so callers must
// not keep it beyond the life of the table.
const SysVarDef* SysVars::find(const std::wstring& name) const {
    auto it = m_defs.find(upper(name));
    return it == m_defs.end() ? nullptr : &it->second;
}

// The operator[] creates an empty map the first time a database is met, even on a read. With no
// current document the key is null, so values set then stay apart from those of any drawing.
std::map<std::wstring, SysValue>& SysVars::storeFor(const SysVarDef& d) const {
    if (d.store == VarStore::Session) return m_session;
    AcApDocument* doc = acDocManager->curDocument();
    return m_drawing[doc ? doc->database() : nullptr];
}

// Expects the name in upper case, as value() passes it. False means the name is not computed and v
// has not been touched.
bool SysVars::computed(const std::wstring& name, SysValue& v) const {
    AcApDocument* doc = acDocManager->curDocument();
    if (name == L"CMDACTIVE") {
        v.i = session().cmdActive();
        return true;
    }
    if (name == L"CMDNAMES") {
        std::wstring s;
        // Names are joined with an apostrophe: a stack of LINE and ZOOM reads as "LINE'ZOOM".
        for (const std::wstring& c : session().doc().commandStack)
            s += (s.empty() ? L"" : L"'") + c;
        v.s = s;
        return true;
    }
    // Read from the drawing's UCS, so that they follow it wherever it
    // changes: a drawing opened, U and REDO, the UCS command.
    if (name == L"WORLDUCS") {
        v.i = currentUcs().isWorld() ? 1 : 0;
        return true;
    }
    if (name == L"UCSNAME") {
        v.s = currentUcsName();
        return true;
    }
    if (name == L"DBMOD") {
        v.i = doc && ed::docState(doc).modified ? 1 : 0;
        return true;
    }
    if (name == L"DWGTITLED") {
        v.i = doc && ed::DocAccess::titled(*doc) ? 1 : 0;
        return true;
    }
    if (name == L"DWGNAME" || name == L"DWGPREFIX") {
        std::wstring path = doc && ed::DocAccess::titled(*doc) ? doc->fileName() : L"";
        // An untitled drawing has no path to split, so the name comes from the document title, or
        // a fixed name when there is no document, and the prefix is empty.
        if (path.empty()) {
            v.s = name == L"DWGNAME" ? (doc ? doc->docTitle() : L"Drawing1.dwg") : L"";
            return true;
        }
        // The prefix keeps its closing slash so that prefix and name join back into the full path:
        // "C:\a\b.dwg" splits at index 4 into "C:\a\" and "b.dwg".
        auto slash = path.find_last_of(L"/\\");
        v.s = name == L"DWGNAME" ? path.substr(slash == std::wstring::npos ? 0 : slash + 1)
                                 : (slash == std::wstring::npos ? L"" : path.substr(0, slash + 1));
        return true;
    }
    return false;
}

// An unknown name gives a default SysValue, which cannot be told from a real one; get() therefore
// checks the name itself and reports RTERROR.
SysValue SysVars::value(const std::wstring& raw) const {
    std::wstring name = upper(raw);
    const SysVarDef* d = find(name);
    if (!d) return {};
    SysValue v;
    // The order matters: live state must win over the header, and the header over a store, or a
    // stale stored copy could hide the current value.
    if (computed(name, v)) return v;
    if (headerGet(name, v)) return v;
    auto& store = storeFor(*d);
    auto it = store.find(name);
    return it == store.end() ? d->def : it->second;
}

int SysVars::get(const std::wstring& name, resbuf* out) const {
    if (!out) return RTERROR;
    const SysVarDef* d = find(name);
    if (!d) return RTERROR;
    SysValue v = value(name);
    switch (d->type) {
    case VarType::Short:
        out->restype = RTSHORT;
        // The ranges in the table for Short variables all fit a short, so a value that set()
        // accepted is not cut here.
        out->resval.rint = static_cast<short>(v.i);
        break;
    case VarType::Real:
        out->restype = RTREAL;
        out->resval.rreal = v.r;
        break;
    case VarType::Str:
        out->restype = RTSTR;
        // v ends with this call, so the result needs a string of its own instead of a pointer into
        // v.s.
        out->resval.rstring = newRbString(v.s);
        break;
    case VarType::Point2d:
        out->restype = RTPOINT;
        out->resval.rpoint[0] = v.p.x;
        out->resval.rpoint[1] = v.p.y;
        out->resval.rpoint[2] = 0;
        break;
    case VarType::Point3d:
        out->restype = RT3DPOINT;
        out->resval.rpoint[0] = v.p.x;
        out->resval.rpoint[1] = v.p.y;
        out->resval.rpoint[2] = v.p.z;
        break;
    }
    return RTNORM;
}

// An unknown name or a null input returns at once without telling the reactors. Every other
// attempt is checked first, then framed by one sysVarWillChange and one sysVarChanged, also when
// it is refused.
int SysVars::set(const std::wstring& raw, const resbuf* in) {
    std::wstring name = upper(raw);
    const SysVarDef* d = find(name);
    if (!d || !in) return RTERROR;
    SysValue v;
    bool ok = true;
    switch (d->type) {
    case VarType::Short: {
        // A double takes all three integer widths, so the range is tested before the value is
        // narrowed to long. Reals are refused for integer variables, even whole ones.
        double n;
        if (in->restype == RTSHORT)
            n = in->resval.rint;
        else if (in->restype == RTLONG)
            n = in->resval.rlong;
        else if (in->restype == RTINT64)
            n = static_cast<double>(in->resval.rint64);
        else {
            ok = false;
            break;
        }
        ok = n >= d->min && n <= d->max;
        v.i = static_cast<long>(n);
        if (ok && (name == L"CELWEIGHT" || name == L"DIMLWD" || name == L"DIMLWE")) ok = isLineWeight(v.i);
        break;
    }
    case VarType::Real:
        // Short and long integers are widened for real variables, so a script may pass 2 where 2.0
        // is meant; 64-bit integers are not taken.
        if (in->restype == RTREAL || in->restype == RTANG || in->restype == RTORINT)
            v.r = in->resval.rreal;
        else if (in->restype == RTSHORT)
            v.r = in->resval.rint;
        else if (in->restype == RTLONG)
            v.r = in->resval.rlong;
        else
            ok = false;
        ok = ok && std::isfinite(v.r) && v.r >= d->min && v.r <= d->max;
        break;
    case VarType::Str:
        if (in->restype != RTSTR || !in->resval.rstring) {
            ok = false;
            break;
        }
        v.s = in->resval.rstring;
        // These checks may rewrite v.s, so what gets stored can differ from the input: "red" is
        // kept as "1" for CECOLOR and "." as empty text for HPNAME. The names in the last branch
        // must have 1 to 255 characters; whether such a layer or style exists is not tested here.
        if (name == L"CECOLOR")
            ok = normaliseColor(v.s, v.s);
        else if (name == L"HPNAME")
            ok = acceptPatternName(v.s);
        else if (name == L"CLAYER" || name == L"CELTYPE" || name == L"TEXTSTYLE" || name == L"DIMTXSTY")
            ok = !v.s.empty() && v.s.size() < 256;
        break;
    case VarType::Point2d:
    case VarType::Point3d:
        if (in->restype != RTPOINT && in->restype != RT3DPOINT) {
            ok = false;
            break;
        }
        // The third coordinate counts only when both the variable and the input are 3D. Setting
        // LIMMIN with the 3D point (1,2,3) stores (1,2,0).
        v.p.set(in->resval.rpoint[0], in->resval.rpoint[1],
                d->type == VarType::Point3d && in->restype == RT3DPOINT ? in->resval.rpoint[2] : 0.0);
        ok = std::isfinite(v.p.x) && std::isfinite(v.p.y) && std::isfinite(v.p.z);
        break;
    }
    // Read-only variables are refused here and not at the top, so reactors also hear of these
    // attempts, with ok false at the end.
    if (d->readOnly) ok = false;
    // Fired before the write, so a reactor that reads the variable now still sees the old value.
    acedEditor->fire([&](AcEditorReactor* r) { r->sysVarWillChange(d->name.c_str()); });
    // The header can still refuse a value that passed the checks above, so its answer replaces ok
    // and reaches both the reactors and the caller.
    if (ok && isHeaderVar(name))
        ok = headerSet(name, v);
    else if (ok)
        storeFor(*d)[name] = v;
    acedEditor->fire([&](AcEditorReactor* r) { r->sysVarChanged(d->name.c_str(), ok); });
    return ok ? RTNORM : RTERROR;
}

// The host's own way in: it skips the read-only flag, the type and the range, so the caller must
// fill the member of v that matches the variable's type. For a name that computed() answers, a
// value stored here is not seen by value(). With notify set, the change is reported as successful
// whatever headerSet() returns.
void SysVars::setInternal(const std::wstring& raw, const SysValue& v, bool notify) {
    std::wstring name = upper(raw);
    const SysVarDef* d = find(name);
    if (!d) return;
    if (notify) acedEditor->fire([&](AcEditorReactor* r) { r->sysVarWillChange(d->name.c_str()); });
    if (isHeaderVar(name))
        headerSet(name, v);
    else
        storeFor(*d)[name] = v;
    if (notify) acedEditor->fire([&](AcEditorReactor* r) { r->sysVarChanged(d->name.c_str(), true); });
}

// Stores are keyed by the database's address. Without this call when a database is destroyed, a
// later one allocated at the same address would inherit its values. Erasing an unknown database
// does nothing.
void SysVars::forgetDatabase(const AcDbDatabase* db) {
    m_drawing.erase(db);
}

std::vector<std::wstring> SysVars::names() const {
    std::vector<std::wstring> out;
    // Names come out in upper case, the form in which the constructor stored them as keys.
    for (const auto& [n, d] : m_defs)
        out.push_back(n);
    return out;
}

} // namespace ed
