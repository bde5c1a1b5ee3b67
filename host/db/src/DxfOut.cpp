// DXF export (AC1032): HEADER, CLASSES, TABLES, BLOCKS, ENTITIES, OBJECTS,
// and ACDSDATA with the modeller data of regions.
// Objects write their own fields (dxfOutFields); the writer adds what DXF
// needs around them: the entity/object type line, extended data after the
// fields, BLOCK/ENDBLK markers and the layouts of model and paper space.

#include <cerrno>
#include <algorithm>
#include <functional>
#include <map>
#include <unordered_map>

#include "AcisBody.h"
#include "DbImpl.h"
#include "entities/EntityGeometry.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbDxfFiler.h"
#include "db/AcDbEntity.h"
#include "db/AcDbMlineStyle.h"
#include "db/AcDbProxyObject.h"
#include "db/AcDbRegion.h"
#include "db/AcDbSymbolTable.h"
#include "db/DbDatabase.h"
#include "db/DbDxfFiler.h"
#include "win/WinFile.h"
#include "win/WinPath.h"
#include "win/FileBytes.h"

// Turns a database into DXF text in a single pass, driven by one Writer whose text buffer is
// shared with its filer. New handles are planned before the first section, because the header,
// block records, block markers and layouts all quote them. Writing blocks and entities also
// collects the regions met on the way, so the modeller data has to come last. Text either stays in
// the caller's string or is drained to a sink between objects, which is how the file export keeps
// memory bounded. A failed sink does not stop the pass; the failure is remembered and reported at
// the end.
void dbWriteRbChainDxf(AcDbDxfFiler* f, const resbuf* rb, bool xdata);

namespace {

// Where finished blocks of text go; false when they cannot be written.
using DxfSink = std::function<bool(std::string_view)>;

// The text is handed to the sink in blocks of about this size.
constexpr std::size_t kDxfBlockBytes = std::size_t{1} << 20;

// Holds the state of one export. The filer appends to the same string that out refers to, so
// clearing out in drain also empties what the filer has written. Members initialise in declaration
// order, and nextHandle reads d, so d must stay declared before it.
struct Writer {
    const AcDbDatabase* db;
    AcDbImpl& d;
    std::string& out;
    DbDxfFiler f;
    // A private copy of the database's seed. The export hands out handles from this copy and
    // leaves the seed in the database as it was, so exporting an unchanged database twice gives
    // the same handles.
    Adesk::UInt64 nextHandle;
    // Handles of what the writer adds (not objects of the database).
    Adesk::UInt64 layoutDict = 0, modelLayout = 0, paperLayout = 0;
    // Filled in planHandles and read in blocks, keyed by the stub of the block table record.
    std::map<AcDbStub*, std::pair<Adesk::UInt64, Adesk::UInt64>> blockMarkers; // BLOCK, ENDBLK
    // The type line's text of each class, made once (proxies name their own).
    std::unordered_map<const AcRxClass*, std::string> typeNames;
    // Empty when the caller wants the whole text in its string; drain then does nothing.
    DxfSink sink;
    bool sinkFailed = false;
    // Regions written, whose modeller data follow in ACDSDATA.
    std::vector<AcDbObjectId> regions;

    Writer(const AcDbDatabase* database, std::string& text, DxfSink blocks = {})
        : db(database), d(*AcDbImpl::of(database)), out(text), f(text, const_cast<AcDbDatabase*>(database)),
          nextHandle(d.handseed), sink(std::move(blocks)) {}

    // Hands the text written so far to the sink once a block is full (always
    // when finishing), so that the text is never held whole.
    void drain(bool finish = false) {
        // Without a sink the text must stay in out, even when finishing. With one, 1,048,575 bytes
        // are still kept back and 1,048,576 are handed over.
        if (!sink || (!finish && out.size() < kDxfBlockBytes)) return;
        // After the first failure the sink is not called again, so an error the sink has stored is
        // not overwritten by a later call.
        if (!sinkFailed && !out.empty() && !sink(out)) sinkFailed = true;
        // Cleared after a failure too, otherwise the rest of the export would pile up in memory.
        // The sink must have finished with its view by now, since the view points into this
        // string.
        out.clear();
    }

    Adesk::UInt64 newHandle() { return nextHandle++; }
    void hex(int code, Adesk::UInt64 h) { f.writeHandle(code, AcDbHandle(h)); }
    // Gives null for a null or erased id, and also when the stub has no object. The callers rely
    // on this one test to skip such ids, so the id is checked before its stub is touched.
    static AcDbObject* objOf(AcDbObjectId id) {
        return id.isValid() && !id.isErased() ? id.stub()->obj : nullptr;
    }

    // An empty result means there is no usable name: the id is null or erased, or its object is
    // not a symbol table record. Callers choose their own fallback.
    std::wstring recordName(AcDbObjectId id) {
        auto* r = AcDbSymbolTableRecord::cast(objOf(id));
        return r ? r->name() : std::wstring();
    }

    static std::wstring dxfNameOf(const AcDbObject* o) {
        // A proxy without its original name goes by its own class's.
        if (cvdb::ProxyClass p; cvdb::proxyClassOf(o, p) && *p.dxfName) return p.dxfName;
        // A class without a DXF name takes that of its nearest ancestor that has one.
        for (AcRxClass* c = o->isA(); c; c = c->myParent())
            if (*c->dxfName()) return c->dxfName();
        // An empty name makes writeObject and classes pass over the object.
        return L"";
    }

    void writeXData(const AcDbObject* o) {
        AcDbObjectExtras* x = AcDbImpl::extrasOf(o);
        if (!x || !x->xdata) return;
        dbWriteRbChainDxf(&f, x->xdata, true);
    }

    // The type name as the filer writes a text (escaped, UTF-8); empty when
    // the object has no DXF name.
    std::string typeNameOf(const AcDbObject* o) {
        std::string line;
        DbDxfFiler text(line, nullptr);
        text.writeString(0, dxfNameOf(o));
        // The filer writes a code line and a value line, and only the value is wanted. For "0",
        // newline, "LINE", newline, the first newline is at 1, so start is 2, and 7 - 2 - 1 = 4
        // characters are taken, which drops the closing newline.
        const std::size_t start = line.find('\n') + 1;
        return line.substr(start, line.size() - start - 1);
    }

    // Returns a reference either into the cache or to scratch, so scratch must outlive the use of
    // the result. Cached references stay valid while more classes are added, because unordered_map
    // does not move its elements when it grows.
    const std::string& typeName(const AcDbObject* o, std::string& scratch) {
        // Proxies may share one runtime class while standing for different original classes, so
        // caching by isA() would give them all the first one's name.
        if (cvdb::ProxyClass p; cvdb::proxyClassOf(o, p)) return scratch = typeNameOf(o);
        auto [it, added] = typeNames.try_emplace(o->isA());
        if (added) it->second = typeNameOf(o);
        return it->second;
    }

    // The order is fixed: type line, fields, then extended data. An object without a type name is
    // left out whole, since fields without a type line would be read as part of the object before
    // it.
    void writeObject(const AcDbObject* o) {
        std::string scratch;
        const std::string& type = typeName(o, scratch);
        if (type.empty()) return;
        f.writeAscii(0, type.c_str());
        o->dxfOutFields(&f);
        writeXData(o);
        // Draining between objects means a block can exceed the limit by the text of the last
        // object, but an object is not split by this call.
        drain();
    }

    // Writes the entity and then, depth first, the entities that belong to it, so each owner comes
    // directly before its parts. Ids that do not lead to a live entity are skipped.
    void writeEntity(AcDbObjectId id) {
        auto* e = AcDbEntity::cast(objOf(id));
        if (!e) return;
        writeObject(e);
        if (AcDbRegion::cast(e)) regions.push_back(id);
        AcDbObjectIdArray subs;
        AcDbImpl::dxfSubEntities(e, subs);
        for (const AcDbObjectId& s : subs)
            writeEntity(s);
    }

    void header() {
        f.writeAscii(0, "SECTION");
        f.writeAscii(2, "HEADER");
        f.writeAscii(9, "$ACADVER");
        f.writeAscii(1, "AC1032");
        f.writeAscii(9, "$DWGCODEPAGE");
        f.writeAscii(3, "ANSI_1252");
        f.writeAscii(9, "$HANDSEED");
        // This is the first handle not used by the export, which is right only if planHandles has
        // run and nothing calls newHandle afterwards.
        hex(5, handseedFinal());
        const HeaderValues& h = d.header;
// The list macro yields one var call per header variable, and the C++ type of the value picks the
// overload. Changing a variable's type in the list therefore changes how it is written.
#define HVAR(getter, Setter, NAME, TYPE, DFLT, CODE) var("$" NAME, CODE, h.getter);
        ACDB_HEADERVARS(HVAR)
#undef HVAR
        var("$UCSNAME", 2, h.ucsname);
        const DimVarValues& v = h.dim;
// Dimension variables appear in the header under a group code chosen by kind of value, such as 40
// for reals and 70 for integers, so the code from the list is not used by these macros.
#define DVAR_D(g, code) var(dimName(#g).c_str(), 40, v.g);
#define DVAR_I(g, code) var(dimName(#g).c_str(), 70, v.g);
#define DVAR_B(g, code) var(dimName(#g).c_str(), 70, v.g);
#define DVAR_S(g, code)                                                                                      \
    {                                                                                                        \
        f.writeAscii(9, dimName(#g).c_str());                                                                \
        f.writeString(1, v.g);                                                                               \
    }
#define DVAR_C(g, code) var(dimName(#g).c_str(), 70, static_cast<int>(v.g.colorIndex()));
#define DVAR_W(g, code) var(dimName(#g).c_str(), 70, static_cast<int>(v.g));
// A dimension block is written by name, and an unset one as an empty string, so the variable still
// appears.
#define DVAR_BLK(g, code)                                                                                    \
    {                                                                                                        \
        f.writeAscii(9, dimName(#g).c_str());                                                                \
        std::wstring n = recordName(v.g);                                                                    \
        f.writeString(1, n);                                                                                 \
    }
// A text style that cannot be resolved is written as Standard, so the variable does not name an
// empty style.
#define DVAR_TXS(g, code)                                                                                    \
    {                                                                                                        \
        f.writeAscii(9, dimName(#g).c_str());                                                                \
        std::wstring n = recordName(v.g);                                                                    \
        f.writeString(7, n.empty() ? std::wstring(L"Standard") : n);                                         \
    }
// Expands to nothing, so dimension variables of this kind do not appear in the header.
#define DVAR_LT(g, code)
// Pastes the kind onto DVAR_ to select one of the macros above; a new kind in the list needs a
// macro here or the code will not compile.
#define DVAR(getter, Setter, code, kind, dflt) DVAR_##kind(getter, code)
        ACDB_DIMVARS(DVAR)
#undef DVAR
        f.writeAscii(0, "ENDSEC");
    }

    // Turns the name of a member into that of a header variable: "dimtxt" gives "$DIMTXT". Only a
    // to z are shifted, by 32 as in ASCII, so the result does not depend on the locale.
    static std::string dimName(const char* g) {
        std::string s = "$";
        for (const char* p = g; *p; ++p)
            s.push_back(static_cast<char>(*p >= 'a' && *p <= 'z' ? *p - 32 : *p));
        return s;
    }
    void var(const char* name, int code, double v) {
        f.writeAscii(9, name);
        f.writeDouble(code, v);
    }
    void var(const char* name, int code, int v) {
        f.writeAscii(9, name);
        f.writeInt32(code, v);
    }
    // Needs its own overload: a bool would otherwise convert to int and be written as a 32-bit
    // value.
    void var(const char* name, int code, bool v) {
        f.writeAscii(9, name);
        f.writeInt16(code, v ? 1 : 0);
    }
    void var(const char* name, int code, const AcGePoint2d& v) {
        f.writeAscii(9, name);
        f.writePoint2d(code, v);
    }
    void var(const char* name, int code, const AcGePoint3d& v) {
        f.writeAscii(9, name);
        f.writePoint3d(code, v);
    }
    void var(const char* name, int code, const AcGeVector3d& v) {
        f.writeAscii(9, name);
        f.writeVector3d(code, v);
    }
    // The code passed in is ignored, as a colour in the header is written by its index under 62.
    void var(const char* name, int, const AcCmColor& v) {
        f.writeAscii(9, name);
        f.writeInt16(62, static_cast<Adesk::Int16>(v.colorIndex()));
    }
    void var(const char* name, int code, AcDb::LineWeight v) {
        f.writeAscii(9, name);
        f.writeInt16(code, static_cast<Adesk::Int16>(v));
    }
    // Header variables refer to records by name, not by handle. The name is resolved before the 9
    // line is written, so that a variable can be dropped whole when its record has no name.
    void var(const char* name, int code, const AcDbObjectId& v) {
        std::wstring n = recordName(v);
        if (n.empty()) {
            if (std::string_view(name) != "$CMLSTYLE") return;
            // The current multiline style is a dictionary entry, not a record.
            auto* style = AcDbMlineStyle::cast(objOf(v));
            n = style && style->name() && *style->name() ? style->name() : L"Standard";
        }
        f.writeAscii(9, name);
        f.writeString(code, n);
    }

    Adesk::UInt64 handseedFinal() {
        // Everything the writer adds gets handles above the database's own;
        // they are handed out in a first pass below so that $HANDSEED is right.
        return nextHandle;
    }

    // Must run once, before header. With a seed of 100 hex and two blocks, the layout dictionary
    // and the two layouts get 100 to 102, the blocks' marker pairs get 103, 104 and 105, 106, and
    // $HANDSEED becomes 107. Without a block table only the first three are taken.
    void planHandles() {
        layoutDict = newHandle();
        modelLayout = newHandle();
        paperLayout = newHandle();
        AcDbSymbolTable* bt = AcDbSymbolTable::cast(objOf(d.blockTable));
        if (!bt) return;
        // The test for a live object matches the one in blocks, so each block written there finds
        // its pair here. The braces evaluate left to right, which gives BLOCK the lower handle.
        for (const AcDbObjectId& id : bt->recordIds())
            if (objOf(id)) blockMarkers[id.stub()] = {newHandle(), newHandle()};
    }

    void classes() {
        f.writeAscii(0, "SECTION");
        f.writeAscii(2, "CLASSES");
        // Classes that are not the host's own: the DXF readers learn their names here.
        std::map<std::wstring, std::pair<const AcDbObject*, int>> seen;
        for (AcDbStub& s : d.stubs) {
            if (!s.obj || s.erased) continue;
            AcRxClass* c = s.obj->isA();
            // Proxies are always listed, because their runtime class says nothing about the class
            // they stand for.
            bool custom = s.obj->isAProxy() || (c && std::wstring(c->appName()) != L"ObjectDBX Classes");
            if (!custom) continue;
            std::wstring dxf = dxfNameOf(s.obj);
            if (dxf.empty()) continue;
            // Objects are grouped by DXF name. The first one found represents the class and
            // emplace keeps it when the name comes again, while the count still rises: three
            // objects with one name give a single entry with count 3.
            auto [it, added] = seen.emplace(dxf, std::make_pair(s.obj, 0));
            ++it->second.second;
        }
        // The map is sorted by name, so the order of classes does not depend on the order of
        // objects.
        for (auto& [dxf, info] : seen) {
            const AcDbObject* o = info.first;
            bool entity = AcDbEntity::cast(o) != nullptr;
            std::wstring cpp = o->isA()->name(), app = o->isA()->appName();
            int flags = o->isA()->proxyFlags();
            // For a proxy, the original class's name, application and flags replace those of the
            // proxy class itself.
            if (cvdb::ProxyClass p; cvdb::proxyClassOf(o, p)) {
                cpp = p.name;
                app = p.appName;
                flags = p.flags;
            }
            f.writeAscii(0, "CLASS");
            f.writeString(1, dxf);
            f.writeString(2, cpp);
            f.writeString(3, app.empty() ? std::wstring(L"Corvane") : app);
            f.writeInt32(90, flags);
            f.writeInt32(91, info.second);
            // 280 tells whether the object is a proxy in this database, 281 whether the class is
            // an entity.
            f.writeInt16(280, o->isAProxy() ? 1 : 0);
            f.writeInt16(281, entity ? 1 : 0);
        }
        f.writeAscii(0, "ENDSEC");
    }

    void table(AcDbObjectId tableId, const char* name) {
        AcDbSymbolTable* t = AcDbSymbolTable::cast(objOf(tableId));
        if (!t) return;
        // Live records are gathered first, because the count is written ahead of them and should
        // not include erased ones.
        std::vector<AcDbObjectId> recs;
        for (const AcDbObjectId& id : t->recordIds())
            if (objOf(id)) recs.push_back(id);
        f.writeAscii(0, "TABLE");
        f.writeAscii(2, name);
        hex(5, tableId.handle().value());
        f.writeAscii(330, "0");
        f.writeAscii(100, "AcDbSymbolTable");
        // The count field has 16 bits. With 40000 records it says 32767, where a plain cast would
        // give -25536; the records themselves are all still written.
        f.writeInt16(70, static_cast<Adesk::Int16>(std::min<size_t>(recs.size(), 32767)));
        if (std::string_view(name) == "DIMSTYLE") {
            f.writeAscii(100, "AcDbDimStyleTable");
            f.writeInt16(71, 0);
        }
        for (const AcDbObjectId& id : recs) {
            AcDbObject* r = objOf(id);
            f.writeAscii(0, name);
            r->dxfOutFields(&f);
            if (auto* btr = AcDbBlockTableRecord::cast(r)) {
                std::wstring n = dbFold(btr->name());
                // The folded name is compared with upper-case text. Only these two blocks get a
                // layout added by the writer; others are written with handle 0.
                Adesk::UInt64 layout = n == L"*MODEL_SPACE"   ? modelLayout
                                       : n == L"*PAPER_SPACE" ? paperLayout
                                                              : 0;
                // These fields follow those the record writes itself and must precede its extended
                // data, which closes the object.
                hex(340, layout);
                f.writeInt16(70, 0);
                f.writeInt16(280, 1);
                f.writeInt16(281, 0);
            }
            writeXData(r);
            drain();
        }
        f.writeAscii(0, "ENDTAB");
    }

    void tables() {
        f.writeAscii(0, "SECTION");
        f.writeAscii(2, "TABLES");
        table(d.viewportTable, "VPORT");
        table(d.linetypeTable, "LTYPE");
        table(d.layerTable, "LAYER");
        table(d.textStyleTable, "STYLE");
        table(d.viewTable, "VIEW");
        table(d.ucsTable, "UCS");
        table(d.regAppTable, "APPID");
        table(d.dimStyleTable, "DIMSTYLE");
        // Last of the tables; its records carry the names that the BLOCKS section repeats with the
        // contents.
        table(d.blockTable, "BLOCK_RECORD");
        f.writeAscii(0, "ENDSEC");
    }

    void blocks() {
        f.writeAscii(0, "SECTION");
        f.writeAscii(2, "BLOCKS");
        AcDbSymbolTable* bt = AcDbSymbolTable::cast(objOf(d.blockTable));
        if (bt) {
            for (const AcDbObjectId& id : bt->recordIds()) {
                auto* btr = AcDbBlockTableRecord::cast(objOf(id));
                if (!btr) continue;
                // The lookup would insert a pair of zero handles for an unknown stub, so blocks
                // must be planned before this runs.
                auto [begin, end] = blockMarkers[id.stub()];
                const bool paper = dbFold(btr->name()) == L"*PAPER_SPACE";
                f.writeAscii(0, "BLOCK");
                hex(5, begin);
                f.writeObjectId(330, id);
                f.writeAscii(100, "AcDbEntity");
                // 67 marks paper space and is repeated on ENDBLK so both markers agree.
                if (paper) f.writeInt16(67, 1);
                f.writeAscii(8, "0");
                f.writeAscii(100, "AcDbBlockBegin");
                f.writeString(2, btr->name());
                // An external reference: flag 4 and its file's path.
                const ACHAR* xrefPath = L"";
                if (btr->isFromExternalReference()) btr->pathName(xrefPath);
                // The flags add up: an anonymous block gives 1, an external reference 4, and a
                // block that is both 5.
                f.writeInt16(70, static_cast<Adesk::Int16>((btr->isAnonymous() ? 1 : 0) |
                                                           (btr->isFromExternalReference() ? 4 : 0)));
                f.writePoint3d(10, btr->origin());
                f.writeString(3, btr->name());
                f.writeString(1, xrefPath);
                // The contents of layout blocks are left to ENTITIES; writing them here as well
                // would put the same handles in the file twice.
                if (!btr->isLayout())
                    for (const AcDbObjectId& e : btr->entityIds())
                        writeEntity(e);
                f.writeAscii(0, "ENDBLK");
                hex(5, end);
                f.writeObjectId(330, id);
                f.writeAscii(100, "AcDbEntity");
                if (paper) f.writeInt16(67, 1);
                f.writeAscii(8, "0");
                f.writeAscii(100, "AcDbBlockEnd");
            }
        }
        f.writeAscii(0, "ENDSEC");
    }

    void entities() {
        f.writeAscii(0, "SECTION");
        f.writeAscii(2, "ENTITIES");
        // Model space comes first, then paper space. A space whose record cannot be found is
        // skipped, and the section is still opened and closed.
        for (AcDbObjectId space : {db->modelSpaceId(), db->paperSpaceId()})
            if (auto* btr = AcDbBlockTableRecord::cast(objOf(space)))
                for (const AcDbObjectId& e : btr->entityIds())
                    writeEntity(e);
        f.writeAscii(0, "ENDSEC");
    }

    // Writes one layout with fixed default plot settings; the handle, name, tab number, upper
    // limits and block are what the caller or the database supplies. The same codes recur in both
    // subclass parts, such as 1, 70 and 76, so each value must stay under its own 100 marker.
    void layout(Adesk::UInt64 handle, const char* name, int tab, AcDbObjectId block) {
        f.writeAscii(0, "LAYOUT");
        hex(5, handle);
        f.writeAscii(102, "{ACAD_REACTORS");
        // The layouts dictionary is named twice: here as a reactor and below as the owner.
        hex(330, layoutDict);
        f.writeAscii(102, "}");
        hex(330, layoutDict);
        f.writeAscii(100, "AcDbPlotSettings");
        f.writeAscii(1, "");
        f.writeAscii(2, "none_device");
        f.writeAscii(4, "ISO_A4_(297.00_x_210.00_MM)");
        f.writeAscii(6, "");
        for (int c : {40, 41, 42, 43, 44, 45, 46, 47, 48, 49})
            f.writeDouble(c, 0.0);
        f.writeDouble(140, 0.0);
        f.writeDouble(141, 0.0);
        f.writeDouble(142, 1.0);
        f.writeDouble(143, 1.0);
        f.writeInt16(70, 688);
        f.writeInt16(72, 1);
        f.writeInt16(73, 0);
        f.writeInt16(74, 5);
        f.writeAscii(7, "");
        f.writeInt16(75, 16);
        f.writeInt16(76, 0);
        f.writeInt16(77, 2);
        f.writeInt16(78, 300);
        f.writeDouble(147, 1.0);
        f.writePoint2d(148, AcGePoint2d(0, 0));
        f.writeAscii(100, "AcDbLayout");
        f.writeAscii(1, name);
        f.writeInt16(70, 1);
        f.writeInt16(71, static_cast<Adesk::Int16>(tab));
        f.writePoint2d(10, AcGePoint2d(0, 0));
        f.writePoint2d(11, db->limmax());
        f.writePoint3d(12, AcGePoint3d(0, 0, 0));
        f.writePoint3d(14, AcGePoint3d(0, 0, 0));
        f.writePoint3d(15, AcGePoint3d(0, 0, 0));
        f.writeDouble(146, 0.0);
        f.writePoint3d(13, AcGePoint3d(0, 0, 0));
        f.writePoint3d(16, AcGePoint3d(1, 0, 0));
        f.writePoint3d(17, AcGePoint3d(0, 1, 0));
        f.writeInt16(76, 0);
        // This second 330 belongs to the layout part and points to the block, the counterpart of
        // the 340 written in that block's record.
        f.writeObjectId(330, block);
        f.writeAscii(331, "0");
    }

    void objects() {
        f.writeAscii(0, "SECTION");
        f.writeAscii(2, "OBJECTS");
        // The root dictionary first, with the layouts dictionary the writer adds.
        auto* nod = AcDbDictionary::cast(objOf(d.namedObjects));
        if (nod) {
            f.writeAscii(0, "DICTIONARY");
            hex(5, d.namedObjects.handle().value());
            f.writeAscii(330, "0");
            f.writeAscii(100, "AcDbDictionary");
            f.writeInt16(281, 1);
            std::map<std::wstring, std::pair<std::wstring, Adesk::UInt64>> entries;
            // Entries whose object is gone are dropped, so the dictionary does not refer to
            // handles absent from the file.
            for (const auto& [k, e] : nod->entries())
                if (objOf(e.id)) entries[k] = {e.key, e.id.handle().value()};
            // This entry is why the root dictionary is written by hand and not by its own
            // dxfOutFields: the added dictionary exists only in the output.
            if (!entries.count(L"ACAD_LAYOUT")) entries[L"ACAD_LAYOUT"] = {L"ACAD_LAYOUT", layoutDict};
            for (auto& [k, e] : entries) {
                f.writeString(3, e.first);
                hex(350, e.second);
            }
            writeXData(nod);
        }
        f.writeAscii(0, "DICTIONARY");
        hex(5, layoutDict);
        hex(330, d.namedObjects.handle().value());
        f.writeAscii(100, "AcDbDictionary");
        f.writeInt16(281, 1);
        f.writeAscii(3, "Layout1");
        hex(350, paperLayout);
        f.writeAscii(3, "Model");
        hex(350, modelLayout);
        layout(modelLayout, "Model", 0, db->modelSpaceId());
        layout(paperLayout, "Layout1", 1, db->paperSpaceId());
        // Everything not written elsewhere. Entities, tables and their records have their own
        // sections, and the root dictionary is already out, so letting any of them through would
        // repeat its handle.
        for (AcDbStub& s : d.stubs) {
            AcDbObject* o = s.obj;
            if (!o || s.erased || o == nod || AcDbEntity::cast(o) || AcDbSymbolTable::cast(o) ||
                AcDbSymbolTableRecord::cast(o))
                continue;
            writeObject(o);
        }
        f.writeAscii(0, "ENDSEC");
    }

    // The modeller data of the regions: the section's schemas as the host
    // writes them, then one record per region with its handle and its body
    // in the binary ACIS format.
    void acdsData() {
        // Bodies are built before any text is written, so that a drawing whose regions give no
        // body gets no empty section.
        std::vector<std::pair<AcDbObjectId, std::vector<unsigned char>>> bodies;
        for (const AcDbObjectId& id : regions) {
            auto* r = AcDbRegion::cast(objOf(id));
            cvdb::CurvePath path;
            // A region without a usable path, or with an empty body, has no record here; its
            // entity has already been written.
            if (!r || !cvdb::entityPath(r, path)) continue;
            std::vector<unsigned char> sab = cvdb::planarRegionSab({path}, r->normal());
            if (!sab.empty()) bodies.emplace_back(id, std::move(sab));
        }
        if (bodies.empty()) return;
        f.writeAscii(0, "SECTION");
        f.writeAscii(2, "ACDSDATA");
        f.writeInt16(70, 2);
        f.writeInt16(71, 2);
        auto schema = [&](int n, const char* name, const char* sub, int type, int data) {
            f.writeAscii(0, "ACDSSCHEMA");
            f.writeInt32(90, n);
            f.writeAscii(1, name);
            f.writeAscii(2, sub);
            f.writeInt16(280, static_cast<Adesk::Int16>(type));
            f.writeInt32(91, data);
        };
        // A data schema: its id and data subsections, then the four property records.
        auto dataSchema = [&](int n, const char* name, const char* data) {
            schema(n, name, "AcDbDs::ID", 10, 8);
            f.writeAscii(2, data);
            f.writeInt16(280, 15);
            f.writeInt32(91, 0);
            const struct {
                int number;
                const char* name;
                int type;
            } props[] = {{2, "AcDbDs::TreatedAsObjectData", 1},
                         {3, "AcDbDs::Legacy", 1},
                         {4, "AcDs:Indexable", 1},
                         {5, "AcDbDs::HandleAttribute", 7}};
            for (const auto& p : props) {
                f.writeAscii(101, "ACDSRECORD");
                // Properties 2 and 3 name their schema by number, 4 and 5 by the id column. For
                // schema 1, the first two write 95 with 1 and the others write 1 with
                // "AcDbDs::ID".
                if (p.number < 4)
                    f.writeInt32(95, n);
                else
                    f.writeAscii(1, "AcDbDs::ID");
                f.writeInt32(90, p.number);
                f.writeAscii(2, p.name);
                f.writeInt16(280, static_cast<Adesk::Int16>(p.type));
                // The value's group code depends on its type: 282 for type 7, 291 for the rest.
                f.writeInt16(p.type == 7 ? 282 : 291, 1);
            }
        };
        dataSchema(0, "AcDb_Thumbnail_Schema", "Thumbnail_Data");
        dataSchema(1, "AcDb3DSolid_ASM_Data", "ASM_Data");
        schema(2, "AcDbDs::TreatedAsObjectDataSchema", "AcDbDs::TreatedAsObjectData", 1, 0);
        schema(3, "AcDbDs::LegacySchema", "AcDbDs::Legacy", 1, 0);
        schema(4, "AcDbDs::IndexedPropertySchema", "AcDs:Indexable", 1, 0);
        schema(5, "AcDbDs::HandleAttributeSchema", "AcDbDs::HandleAttribute", 7, 1);
        f.writeInt16(284, 1);
        for (const auto& [id, sab] : bodies) {
            f.writeAscii(0, "ACDSRECORD");
            f.writeInt32(90, 1); // the modeller data schema
            f.writeAscii(2, "AcDbDs::ID");
            f.writeInt16(280, 10);
            // The handle ties the body to its region, so it must be the one the entity was written
            // with.
            f.writeObjectId(320, id);
            f.writeAscii(2, "ASM_Data");
            f.writeInt16(280, 15);
            // The length in bytes goes ahead of the data, which the filer writes under 310.
            f.writeInt32(94, static_cast<Adesk::Int32>(sab.size()));
            f.writeBytes(310, sab.data(), sab.size());
            drain();
        }
        f.writeAscii(0, "ENDSEC");
    }
};

} // namespace

namespace {

// One pass: the handles the writer adds are planned first, so the header can
// name the final handle seed and the text is written in file order.
Acad::ErrorStatus writeDxf(const AcDbDatabase* db, std::string& out, DxfSink sink) {
    DbInternalAccess access;
    Writer w(db, out, std::move(sink));
    w.planHandles();
    w.header();
    w.classes();
    w.tables();
    w.blocks();
    w.entities();
    w.objects();
    w.acdsData();
    w.f.writeAscii(0, "EOF");
    // Hands over what is left below the block size. It must come before the test of sinkFailed,
    // since this last write can fail as well.
    w.drain(true);
    // A failed sink takes precedence over the filer's status, which knows nothing of the sink.
    if (w.sinkFailed) return Acad::eFileAccessErr;
    return w.f.filerStatus();
}

} // namespace

Acad::ErrorStatus cvdb::dxfOutString(const AcDbDatabase* db, std::string& out) {
    out.clear();
    // A rough estimate that spares repeated growth: 1000 stubs reserve 160000 + 65536 = 225536
    // bytes. The string still grows when that is too little.
    out.reserve(AcDbImpl::of(db)->stubs.size() * 160 + 65536);
    return writeDxf(db, out, {});
}

// Streams the text to the file in blocks: the whole text is never held. A
// full disk is told apart from other failures, as saving does.
Acad::ErrorStatus AcDbDatabase::dxfOut(const ACHAR* fileName, int, AcDb::AcDbDwgVersion, bool) {
    if (!fileName || !*fileName) return Acad::eNoFileName;
    if (cvdb::fileHeldByOtherDrawing(this, fileName)) return Acad::eFileLocked;
    // A full disk and an exhausted quota both count as out of space.
    auto status = [](const std::error_code& ec) {
        return ec == std::errc::no_space_on_device || ec.value() == EDQUOT ? Acad::eOutOfDisk
                                                                           : Acad::eFileAccessErr;
    };
    win::AtomicFileWriter file;
    if (const std::error_code ec = file.Open(win::MapPath(fileName))) return status(ec);
    // The block's memory is kept for the next export: a fresh megabyte each
    // time costs more than writing a small drawing. An export inside another
    // finds none kept and makes its own.
    static thread_local std::string kept;
    std::string block;
    block.swap(kept);
    block.clear();
    // The extra 64 KB leave room for the object that takes the text past the block size, so that
    // usual blocks need no reallocation.
    block.reserve(kDxfBlockBytes + 65536);
    // Returns the memory on every way out, errors included. It is declared after block and so
    // destroyed before it, while the string still exists; clear keeps the capacity that is being
    // saved.
    struct GiveBack {
        std::string& block;
        ~GiveBack() {
            block.clear();
            kept.swap(block);
        }
    } giveBack{block};
    std::error_code written;
    const Acad::ErrorStatus es = writeDxf(this, block, [&file, &written](std::string_view bytes) {
        written = file.Write(bytes);
        return !written;
    });
    // Checked before es, because writeDxf reports any sink failure as a general access error and
    // the real cause, such as a full disk, is kept only in written.
    if (written) return status(written);
    if (es != Acad::eOk) return es;
    // Reached only when all text was written and the filer reported no error, so an incomplete
    // export is not committed.
    if (const std::error_code ec = file.Commit()) return status(ec);
    return Acad::eOk;
}
