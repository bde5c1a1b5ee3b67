// The probe plug-in: makes the variant-parts host services reachable from
// cvhost scripts through LISP functions that act on the drawing's last entity.
#include <cwchar>
#include <string>
#include <vector>

#include "ed/aced.h"
#include "db/AcDbEntity.h"
#include "db/AcDbExtents.h"
#include "kmdhost/AppEnv.h"
#include "kmdhost/Assembly.h"
#include "kmdhost/AttrNames.h"
#include "kmdhost/BrvBridge.h"
#include "kmdhost/CadSys.h"
#include "kmdhost/ColorDialog.h"
#include "kmdhost/InfoDialogs.h"
#include "kmdhost/LangText.h"
#include "kmdhost/LineDefs.h"
#include "kmd/KmdEngine.h"
#include "kmdhost/LispRegistry.h"
#include "kmdhost/ManageDialogs.h"
#include "kmdhost/TypedInput.h"
#include "kmdhost/XData.h"
#include "kmdhost/DclGen.h"
#include "kmdhost/ElementList.h"
#include "kmdhost/Evaluate.h"
#include "kmdhost/FaceTrace.h"
#include "ui/DclDialog.h"

#include "ProbeApp.h"

namespace {

// The arguments of the running call as a tree of values.
struct Arg {
    // Fields that do not fit the type keep these defaults, so the functions below can take the
    // number of a text argument and get 0 instead of an undefined value.
    int type = RTNIL;
    std::wstring text;
    long integer = 0;
    double real = 0;
    ads_point point = {0, 0, 0};
    ads_name name = {0, 0};
    std::vector<Arg> items;
};

// Reads one value at rb and returns the node behind it, so the caller can go on from there. A list
// calls itself for each item: for (1 (2 3)) the inner call returns the node after the inner RTLE,
// which is the outer RTLE, and that ends the outer loop.
const resbuf* ReadArg(const resbuf* rb, Arg& out, int depth) {
    out.type = rb->restype;
    switch (rb->restype) {
    case RTSTR:
        out.text = rb->resval.rstring ? rb->resval.rstring : L"";
        break;
    case RTSHORT:
        // Whole numbers fill both fields, so a script may write 5 where a function below reads a
        // real. Reals do the same the other way and lose their fraction: 2.9 gives the integer 2.
        out.integer = rb->resval.rint;
        out.real = rb->resval.rint;
        break;
    case RTLONG:
        out.integer = rb->resval.rlong;
        out.real = rb->resval.rlong;
        break;
    case RTREAL:
    case RTANG:
        out.real = rb->resval.rreal;
        out.integer = static_cast<long>(rb->resval.rreal);
        break;
    case RTPOINT:
    case RT3DPOINT:
        for (int i = 0; i < 3; ++i)
            out.point[i] = rb->resval.rpoint[i];
        // A 2D point has no z of its own, so the third value copied by the loop is replaced by 0.
        if (rb->restype == RTPOINT) out.point[2] = 0;
        break;
    case RTENAME:
    case RTPICKS:
        ads_name_set(rb->resval.rlname, out.name);
        break;
    case RTLB: {
        const resbuf* p = rb->rbnext;
        while (p && p->restype != RTLE && depth < 16) {
            Arg item;
            p = ReadArg(p, item, depth + 1);
            out.items.push_back(item);
        }
        // A chain that ends before its closing RTLE gives null, which also ends the loops of the
        // outer lists and of Args.
        return p ? p->rbnext : nullptr;
    }
    default:
        break;
    }
    return rb->rbnext;
}

// Texts are copied out of the host's chain, so the tree stays usable on its own. A call without
// arguments gives an empty vector, hence the size checks before a[0] is used.
std::vector<Arg> Args() {
    std::vector<Arg> out;
    for (const resbuf* rb = acedGetArgs(); rb;) {
        Arg a;
        rb = ReadArg(rb, a, 0);
        out.push_back(a);
    }
    return out;
}

// A list result built item by item.
class Reply {
public:
    // The reply owns every node passed to Add. The chain is released only when the reply goes out
    // of scope, after Return has handed it to the host.
    ~Reply() { acutRelRb(m_head); }
    void Add(resbuf* rb) {
        if (!rb) return;
        (m_head ? m_tail->rbnext : m_head) = rb;
        // The node added may itself be a chain, so the tail moves to its last node. Otherwise the
        // next Add would overwrite the link and lose the rest.
        m_tail = rb;
        while (m_tail->rbnext)
            m_tail = m_tail->rbnext;
    }
    void Int(int v) { Add(acutBuildList(RTSHORT, v, 0)); }
    void Text(const std::wstring& t) { Add(acutBuildList(RTSTR, t.c_str(), 0)); }
    void Real(double v) { Add(acutBuildList(RTREAL, v, 0)); }
    // Open and Close must be called in pairs, because they bracket a nested list in the flat
    // chain. The brackets carry no value, so a bare node is enough.
    void Open() { Add(acutNewRb(RTLB)); }
    void Close() { Add(acutNewRb(RTLE)); }
    // A reply to which nothing was added becomes nil, which is what an empty list is in LISP.
    int Return() {
        if (m_head)
            acedRetList(m_head);
        else
            acedRetNil();
        return RTNORM;
    }

private:
    resbuf* m_head = nullptr;
    resbuf* m_tail = nullptr;
};

int Result(int value) {
    Reply r;
    r.Int(value);
    return r.Return();
}

// False when the drawing has no entity. The callers then answer 0 or nil without touching their
// services.
bool LastEntity(ads_name out) {
    return acdbEntLast(out) == RTNORM;
}

// Called as (kmdp_tag NAME INTEGERS PAIRS), for example (kmdp_tag "Elem" '(3 7) '(("a" "b")
// ("c"))). The shared lists are cleared first, so entries left by an earlier call do not get into
// this tag. Both lists may be omitted.
int Tag() {
    const std::vector<Arg> a = Args();
    ads_name last;
    if (a.empty() || a[0].type != RTSTR || !LastEntity(last)) return Result(0);
    XDataClear();
    if (a.size() > 1)
        for (const Arg& i : a[1].items)
            XDataAddInt(static_cast<int>(i.integer), 0);
    if (a.size() > 2)
        for (const Arg& pair : a[2].items) {
            const std::wstring key = !pair.items.empty() ? pair.items[0].text : std::wstring();
            // A pair with one item passes null as its value, not an empty text: null is the form
            // that stores the key alone, without the " : " separator.
            const bool hasValue = pair.items.size() > 1;
            const std::wstring value = hasValue ? pair.items[1].text : std::wstring();
            XDataAddText(key.c_str(), hasValue ? value.c_str() : nullptr, 0);
        }
    const std::wstring shortName = a[0].text;
    // Only these three names set keep; any other name passes false. The host tests show the
    // difference: after a DimStich write the lists can still be walked, after an Elem write they
    // are empty.
    const bool keep = shortName == L"DimStich" || shortName == L"Drilling" || shortName == L"Ordinate";
    const wchar_t* app = XDataAppOf(shortName.c_str());
    return Result(*app ? XDataWriteApp(app, last, keep) : 0);
}

// Answers (result (integers) (texts)). After a tag with the integers 3 and 7 and the pair ("a"
// "b") this is (1 (3 7) ("a : b")), since key and value come back as one text.
int ReadTag() {
    const std::vector<Arg> a = Args();
    ads_name last;
    if (a.empty() || a[0].type != RTSTR || !LastEntity(last)) return Result(0);
    const wchar_t* app = XDataAppOf(a[0].text.c_str());
    const int result = *app ? XDataReadApp(app, last) : 0;
    Reply r;
    r.Int(result);
    r.Open();
    short v = 0;
    for (int ok = XDataNextInt(&v, 1); ok; ok = XDataNextInt(&v, 0))
        r.Int(v);
    r.Close();
    r.Open();
    for (const wchar_t* t = XDataNextText(1); t; t = XDataNextText(0))
        r.Text(t);
    r.Close();
    return r.Return();
}

// A text as second argument chooses the tagged name, written to a local buffer with one place more
// for the terminator. Without it a unique name is asked for. Type 0 stands in when there is no
// argument, and a failure of either call gives nil.
int BlockName() {
    const std::vector<Arg> a = Args();
    const int type = a.empty() ? 0 : static_cast<int>(a[0].integer);
    if (a.size() > 1 && a[1].type == RTSTR) {
        wchar_t name[kBlockNameChars + 1] = {};
        if (!MakeTaggedBlockName(type, a[1].text.c_str(), name)) return acedRetNil();
        return acedRetStr(name);
    }
    const wchar_t* name = MakeUniqueBlockName(type);
    return name ? acedRetStr(name) : acedRetNil();
}

int Command() {
    const std::vector<Arg> a = Args();
    if (a.empty() || a[0].type != RTSTR) return Result(0);
    std::vector<CadSysArg> args;
    for (std::size_t i = 1; i < a.size(); ++i) {
        CadSysArg c;
        const Arg& v = a[i];
        // The pointer leads into the argument tree, not to a copy, so a must stay unchanged until
        // CadSysCommandArgs has returned. Null marks an argument that is not a text.
        c.text = v.type == RTSTR ? v.text.c_str() : nullptr;
        c.integer = v.integer;
        c.real = v.real;
        // For an argument that arrives as a list this copies only zeros, and the loop below then
        // fills in the items. '(1 2) therefore gives the point 1, 2, 0, and items after the third
        // are ignored.
        for (int k = 0; k < 3; ++k)
            c.point[k] = v.point[k];
        // A point written as a list of numbers.
        if (v.type == RTLB)
            for (std::size_t k = 0; k < v.items.size() && k < 3; ++k)
                c.point[k] = v.items[k].real;
        ads_name_set(v.name, c.name);
        args.push_back(c);
    }
    return Result(CadSysCommandArgs(a[0].text.c_str(), args.data(), args.size()));
}

int Paths() {
    Reply r;
    r.Int(BaseModuleMissing());
    r.Text(GetBasePath());
    r.Text(GetJointPath());
    r.Text(GetBasePath105());
    return r.Return();
}

int Register() {
    const std::vector<Arg> a = Args();
    if (!TheAppEnv() || a.empty() || a[0].type != RTSTR) return acedRetNil();
    // A bare file name lies in the base folder.
    std::wstring file = a[0].text;
    // Any backslash, slash or colon makes the name count as a path and leaves it alone. No
    // separator is inserted, so the base path has to end with one.
    if (file.find_first_of(L"\\/:") == std::wstring::npos) file = GetBasePath() + file;
    if (RegLoad(file.c_str()) != 1) return acedRetNil();
    Reply r;
    for (const wchar_t* p = RegFirstPath(); p; p = RegNextPath())
        r.Text(p);
    return r.Return();
}

// Answers one (tag value) list for each attribute of the last entity. An attribute whose data
// cannot be read is left out, and with none at all the result is nil.
int Attribs() {
    ads_name last;
    if (!LastEntity(last)) return acedRetNil();
    CadSysEntity ref(last);
    CadSysEntity attribute;
    Reply r;
    for (int ok = ref.FirstAttribute(attribute); ok; ok = ref.NextAttribute(attribute)) {
        CadSysAttributeData d;
        if (!attribute.GetAttributeData(d)) continue;
        r.Open();
        r.Text(d.tag);
        r.Text(d.value);
        r.Close();
    }
    return r.Return();
}

// Called as (kmdp_input KIND PROMPT [KEYWORD [TYPES]]) with the kind "dist", "point" or "pick";
// another kind answers 0. The value follows the result code only when that is 1, because otherwise
// the variable may hold just its starting zeros.
int Input() {
    const std::vector<Arg> a = Args();
    if (a.size() < 2 || a[0].type != RTSTR) return Result(0);
    const std::wstring kind = a[0].text;
    const std::wstring prompt = a[1].text;
    const bool hasKeyword = a.size() > 2 && a[2].type == RTSTR;
    const std::wstring keyword = hasKeyword ? a[2].text : std::wstring();
    const wchar_t* kw = hasKeyword ? keyword.c_str() : nullptr;
    Reply r;
    if (kind == L"dist") {
        double d = 0;
        const int result = GetDistanceOrKeyword(prompt.c_str(), kw, &d);
        r.Int(result);
        if (result == 1) r.Real(d);
    } else if (kind == L"point") {
        ads_point p = {0, 0, 0};
        const int result = GetPointOrExpression(nullptr, prompt.c_str(), kw, p);
        r.Int(result);
        if (result == 1) r.Add(acutBuildList(RT3DPOINT, p, 0));
    } else if (kind == L"pick") {
        // The types are taken by position, so a script that wants them without a keyword passes
        // nil as the third argument. Missing or empty types become null.
        const std::wstring types = a.size() > 3 && a[3].type == RTSTR ? a[3].text : std::wstring();
        ads_name e = {0, 0};
        const int result = PickEntityOfType(prompt.c_str(), types.empty() ? nullptr : types.c_str(), kw, e);
        r.Int(result);
        if (result == 1) r.Add(acutBuildList(RTENAME, e, 0));
    } else {
        r.Int(0);
    }
    return r.Return();
}

// A plain real, not a list with one item. 42.5 has an exact binary form, so a script can compare
// it without a tolerance.
int RealValue() {
    return acedRetReal(42.5);
}

int TextOf() {
    const std::vector<Arg> a = Args();
    if (a.empty()) return acedRetNil();
    const bool hasDefault = a.size() > 1 && a[1].type == RTSTR;
    return acedRetStr(LangGetText(static_cast<int>(a[0].integer), nullptr,
                                  hasDefault ? a[1].text.c_str() : nullptr, nullptr));
}

int Language() {
    return acedRetStr(LangCurrent());
}

int LanguageDialog() {
    return Result(LangSelectDialog());
}

// The dialog gets the address of colour and may change it, so its result has to be added before
// colour is read. Without an argument it gets null, and the second number stays 0.
int Colour() {
    const std::vector<Arg> a = Args();
    int colour = a.empty() ? 0 : static_cast<int>(a[0].integer);
    Reply r;
    r.Int(ColorDialog(a.empty() ? nullptr : &colour));
    r.Int(colour);
    return r.Return();
}

int AttrDialog() {
    return Result(AttrNamesDialog());
}

int AttrMap() {
    const std::vector<Arg> a = Args();
    if (a.empty() || a[0].type != RTSTR) return acedRetNil();
    return acedRetStr(AttrNamesMap(a[0].text.c_str()));
}

int LineDefinitions() {
    return Result(LineDefinitionsDialog());
}

int LineClass() {
    const std::vector<Arg> a = Args();
    std::wstring layer;
    std::wstring linetype;
    // The three outputs start empty or 0 and are added whatever the result is, so a script can
    // rely on four values in the reply.
    int colour = 0;
    const int result =
        LineClassGetLocal(a.empty() ? 0 : static_cast<int>(a[0].integer), layer, linetype, colour);
    Reply r;
    r.Int(result);
    r.Text(layer);
    r.Text(linetype);
    r.Int(colour);
    return r.Return();
}

int SetLayer() {
    const std::vector<Arg> a = Args();
    return Result(SetCurrentLayer(!a.empty() && a[0].type == RTSTR ? a[0].text.c_str() : nullptr));
}

int Manage() {
    return Result(ManageDialog());
}

int Options() {
    return Result(OptionsDialog());
}

int Info() {
    return Result(InfoDialog());
}

int Props() {
    ads_name last;
    if (!LastEntity(last)) return Result(0);
    return Result(PropertiesRun(last));
}

// (kmdp_select LIB VARIANT): opens a library (a bare name lies in the base
// folder) and selects a variant by index or name.
int Select() {
    const std::vector<Arg> a = Args();
    if (a.size() < 2 || a[0].type != RTSTR) return Result(0);
    std::wstring file = a[0].text;
    if (file.find_first_of(L"\\/:") == std::wstring::npos) file = GetBasePath() + file;
    // The library has to be open before the search below, which walks the variant names.
    if (LibOpenFile(file.c_str()) <= 0) return Result(0);
    int index = static_cast<int>(a[1].integer);
    if (a[1].type == RTSTR) {
        // Stays -1 when no name matches, and the final line then answers 0 without selecting
        // anything. The index is the position in the walk: the third name gives 2. Case counts,
        // and the first of two equal names wins.
        index = -1;
        int i = 0;
        for (const wchar_t* n = VariantFirstName(); n; n = VariantNextName(), ++i)
            if (a[1].text == n) {
                index = i;
                break;
            }
    }
    return Result(index >= 0 ? LibSelectVariant(index) : 0);
}

// (kmdp_evaluate VIEW SELECTION GROUP REGIONSOFF [LENGTH])
int Evaluate() {
    const std::vector<Arg> a = Args();
    if (a.size() < 4) return Result(0);
    const int selection = static_cast<int>(a[1].integer);
    std::wstring value;
    int i = 0;
    for (const wchar_t* n = ValueFirstName(); n; n = ValueNextName(), ++i)
        if (i == selection) value = n;
    const std::wstring library = LibGetName() ? LibGetName() : L"";
    const std::wstring variant = VariantGetName() ? VariantGetName() : L"";
    double length = 0;
    // LENGTH counts as given only when it is a number. With nil or a text the evaluation gets a
    // null pointer rather than a length of 0.
    const bool given = a.size() > 4 && (a[4].type == RTREAL || a[4].type == RTSHORT || a[4].type == RTLONG);
    if (given) length = a[4].real;
    return Result(EvaluateVariant(library.empty() ? nullptr : library.c_str(), variant.c_str(),
                                  value.empty() ? nullptr : value.c_str(), static_cast<int>(a[0].integer),
                                  static_cast<int>(a[2].integer), static_cast<int>(a[3].integer), selection,
                                  0, given ? &length : nullptr));
}

// (kmdp_elements): one (kind class face compkind compid v1 ... v6 text tag) per record.
int Elements() {
    Reply r;
    // Every call starts again at the first record, so listing the elements twice gives the same
    // answer. Other walks, such as the one in Assembly, move the same read position.
    InserterListRewind();
    int kind = 0, cls = 0, face = 0, ck = 0, ci = 0;
    double v[6];
    const wchar_t* text = nullptr;
    const wchar_t* tag = nullptr;
    while (InserterListNext(&kind, &cls, &face, v, &text, &tag, &ck, &ci)) {
        r.Open();
        for (const int n : {kind, cls, face, ck, ci})
            r.Int(n);
        for (const double x : v)
            r.Real(x);
        // The list may give null for a text or tag. An empty text takes its place, so each record
        // keeps its 13 values and scripts can read them by position.
        r.Text(text ? text : L"");
        r.Text(tag ? tag : L"");
        r.Close();
    }
    return r.Return();
}

// (kmdp_face X Y)
int Face() {
    const std::vector<Arg> a = Args();
    if (a.size() < 2) return Result(0);
    const ads_point base = {a[0].real, a[1].real, 0};
    ads_name built = {0, 0};
    // Only the result code goes back to the script; the name in built is dropped. The base point
    // lies at z = 0.
    return Result(FaceBuild(base, built));
}

// The dialog name and the key icon1 are repeated in Preview and must match there. The closing null
// marks the end, since the array is passed without a length.
const wchar_t* const kPreviewDialog[] = {
    L"kmdppreview : dialog {",
    L"  label = 'Preview';",
    L"  : image { key = 'icon1'; width = 30; height = 10; color = -2; }",
    L"  ok_only;",
    L"}",
    nullptr,
};

// (kmdp_preview VIEW): draws the view into a probe dialog's image tile; the
// script closes the dialog. (width height fills vectors) of the picture.
int Preview() {
    // The tile can be measured and drawn only between ads_new_dialog, which creates it, and
    // ads_start_dialog, which does not return until the dialog is closed. The picture is therefore
    // taken from the recorded strokes afterwards.
    const std::vector<Arg> a = Args();
    if (a.empty()) return acedRetNil();
    int dcl = -1;
    if (!DclLoadDefinition(nullptr, kPreviewDialog, &dcl)) return acedRetNil();
    ads_hdlg dialog = nullptr;
    short w = 0, h = 0;
    if (ads_new_dialog(L"kmdppreview", dcl, NULLCB, &dialog) == RTNORM && dialog) {
        ads_dimensions_tile(dialog, L"icon1", &w, &h);
        PreviewDraw(dialog, L"icon1", static_cast<int>(a[0].integer));
        int status = 0;
        ads_start_dialog(dialog, &status);
    }
    ads_unload_dialog(dcl);
    const ui::dcl::ImageRecord* image = ui::dcl::LastImage(L"icon1");
    if (!image) return acedRetNil();
    Reply r;
    r.Int(w);
    r.Int(h);
    // Fills and vectors become two separate lists in this order, each stroke as (a b c d colour).
    // A picture without fills still gives an empty first list, so the vectors keep their place.
    for (const auto* strokes : {&image->fills, &image->vectors}) {
        r.Open();
        for (const ui::dcl::ImageStroke& s : *strokes) {
            r.Open();
            for (const short n : {s.a, s.b, s.c, s.d, s.colour})
                r.Int(n);
            r.Close();
        }
        r.Close();
    }
    return r.Return();
}

// (kmdp_assembly X Y Z): builds the list's first assembly at that point;
// (count (minx miny minz maxx maxy maxz) ...) of the entities collected.
int Assembly() {
    const std::vector<Arg> a = Args();
    if (a.size() < 3) return Result(0);
    const ads_point p = {a[0].real, a[1].real, a[2].real};
    InserterListRewind();
    int compKind = 0;
    bool found = false;
    // Stops on the first assembly mark, which leaves the read position just behind that record
    // when AssemblyBuild starts. The test of found comes first so that no further record is
    // consumed.
    while (!found &&
           InserterListNext(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &compKind, nullptr))
        found = compKind == kAssemblyMarkKind;
    if (!found) return Result(0);
    ads_name set = {0, 0};
    AssemblyBuild(p, set);
    Adesk::Int32 count = 0;
    // A name of two zeros means that no set was made. It is neither measured here nor freed below,
    // and the count stays 0.
    if (set[0] || set[1]) acedSSLength(set, &count);
    Reply r;
    r.Int(count);
    for (Adesk::Int32 i = 0; i < count; ++i) {
        ads_name e;
        AcDbObjectId id;
        AcDbEntity* entity = nullptr;
        if (acedSSName(set, i, e) != RTNORM || acdbGetObjectId(id, e) != Acad::eOk ||
            acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk)
            continue;
        AcDbExtents ext;
        const bool has = entity->getGeomExtents(ext) == Acad::eOk;
        // Closed before the test of the extents, so the entity does not stay open when the loop
        // goes on to the next one. Entities without extents get no box, so there can be fewer
        // boxes than the count says.
        entity->close();
        if (!has) continue;
        r.Open();
        for (const double v : {ext.minPoint().x, ext.minPoint().y, ext.minPoint().z, ext.maxPoint().x,
                               ext.maxPoint().y, ext.maxPoint().z})
            r.Real(v);
        r.Close();
    }
    // The host allows only a limited number of open selection sets, so each call gives its own
    // back.
    if (set[0] || set[1]) acedSSFree(set);
    return r.Return();
}

struct ProbeFunction {
    const wchar_t* name;
    CadSysLispFunction function;
    const wchar_t* help;
};

// A new probe function needs its handler above and one row here, because the load handler
// registers whatever the table holds. The third column names the host service the function
// exercises.
constexpr ProbeFunction kFunctions[] = {
    {L"kmdp_tag", &Tag, L"XDataWrite"},
    {L"kmdp_readtag", &ReadTag, L"XDataRead"},
    {L"kmdp_blockname", &BlockName, L"MakeUniqueBlockName"},
    {L"kmdp_command", &Command, L"CadSysCommand"},
    {L"kmdp_paths", &Paths, L"GetBasePath"},
    {L"kmdp_register", &Register, L"RegLoad"},
    {L"kmdp_attribs", &Attribs, L"FirstAttribute"},
    {L"kmdp_input", &Input, L"GetDistanceOrKeyword"},
    {L"kmdp_real", &RealValue, L"EvalLispReal"},
    {L"kmdp_text", &TextOf, L"LangGetText"},
    {L"kmdp_lang", &Language, L"LangCurrent"},
    {L"kmdp_langdialog", &LanguageDialog, L"LangSelectDialog"},
    {L"kmdp_color", &Colour, L"ColorDialog"},
    {L"kmdp_attrdialog", &AttrDialog, L"AttrNamesDialog"},
    {L"kmdp_attrmap", &AttrMap, L"AttrNamesMap"},
    {L"kmdp_linedefs", &LineDefinitions, L"LineDefinitionsDialog"},
    {L"kmdp_lineclass", &LineClass, L"LineClassGetLocal"},
    {L"kmdp_setlayer", &SetLayer, L"SetCurrentLayer"},
    {L"kmdp_manage", &Manage, L"ManageDialog"},
    {L"kmdp_options", &Options, L"OptionsDialog"},
    {L"kmdp_info", &Info, L"InfoDialog"},
    {L"kmdp_props", &Props, L"PropertiesRun"},
    {L"kmdp_select", &Select, L"LibSelectVariant"},
    {L"kmdp_evaluate", &Evaluate, L"EvaluateVariant"},
    {L"kmdp_elements", &Elements, L"InserterListNext"},
    {L"kmdp_face", &Face, L"FaceBuild"},
    {L"kmdp_preview", &Preview, L"PreviewDraw"},
    {L"kmdp_assembly", &Assembly, L"AssemblyBuild"},
};

} // namespace

// Sets up the probe whenever the host reports a drawing as loaded. That message can come more than
// once in a session, so the LISP registry is cleared before the table is registered. Language
// texts and the attribute-name folder are set before any function can be called from a script.
class KmdProbeApp : public ProbeArxApp {
public:
    AcRx::AppRetCode On_kLoadDwgMsg(void*) override {
        LispRegistryClear();
        // The language texts and the attribute-name file, as the plug-in sets them up.
        LangLoad(L"KMD2ACAD");
        AttrNamesSetDir(GetBasePath());
        for (const ProbeFunction& f : kFunctions)
            CadSysRegisterLispFunction(f.name, f.function, f.help);
        return AcRx::kRetOK;
    }
};

IMPLEMENT_ARX_ENTRYPOINT(KmdProbeApp)
