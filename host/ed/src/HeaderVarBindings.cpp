// System variables that live in the drawing's header: read and written
// through the database, so that the saved drawing keeps them, the
// database's own headerSysVarChanged notices fire and module code that asks
// the database directly sees the same values.
#include <functional>
#include <map>

#include "db/AcDbDatabase.h"
#include "db/AcDbDimVars.h"
#include "db/AcDbSymbolTable.h"
#include "ed/EdText.h"
#include "ed/HeaderVarBindings.h"
#include "ed/HostCommandKit.h"

namespace ed {

namespace {

using Get = std::function<bool(AcDbDatabase*, SysValue&)>;
using Set = std::function<bool(AcDbDatabase*, const SysValue&)>;

// One row of the table: how a variable is read from a database and how it is written to one. The
// database is passed in on each call, so a row holds no drawing and serves whichever one is
// current. Each function touches just the member of SysValue that suits the variable's kind (r for
// reals, i for whole numbers and flags, s for texts and names, p for points) and leaves the others
// as they were.
struct Binding {
    Get get;
    // The result tells whether the database took the value, so a refused write shows up as false
    // and not as an error code.
    Set set;
};

// Copies a record's name into v.s. The record is opened through the base record class, which is
// enough for its name, so one body serves layers, linetypes, text styles and dimension styles
// alike. If the id cannot be opened, v stays as it was and the result is false.
template <typename Table> bool recordName(AcDbObjectId id, SysValue& v) {
    AcDbSymbolTableRecord* rec = nullptr;
    if (acdbOpenObject(rec, id, AcDb::kForRead) != Acad::eOk) return false;
    // The name is taken while the record is still open; after close the pointer must not be used.
    v.s = rec->getName();
    rec->close();
    return true;
}

// The id of a named record of a table, or null.
template <typename Table>
AcDbObjectId recordId(AcDbDatabase* db, AcDbObjectId tableId, const std::wstring& name) {
    // Table has to be the class that tableId really belongs to, because the open is typed by this
    // pointer. A table that cannot be opened gives a null id, the same answer as a name that is
    // not there.
    Table* table = nullptr;
    if (acdbOpenObject(table, tableId, AcDb::kForRead) != Acad::eOk) return {};
    AcDbObjectId id;
    // A failed look-up resets the id, so callers can rely on isNull alone and need not know what
    // getAt left behind.
    if (table->getAt(name.c_str(), id) != Acad::eOk) id = AcDbObjectId();
    // Closed whether or not the name was found; a table left open for read would stand in the way
    // of a later open for write.
    table->close();
    (void)db;
    return id;
}

// The name of a record, "" for none.
bool nameOrEmpty(AcDbObjectId id, SysValue& v) {
    // Cleared first, so a null id succeeds with an empty text instead of whatever the caller had
    // in v. An id that is not null but cannot be opened still gives false, which keeps "none"
    // apart from a failure.
    v.s.clear();
    return id.isNull() || recordName<AcDbSymbolTable>(id, v);
}

// The table from variable name to Binding, built by the lambda on the first call and kept for the
// rest of the run. Keys are in upper case and the map compares them exactly, so a name must be in
// upper case before it is looked up. Order matters inside: the entries written out by hand come
// first, and the dimension variable list fills in only names not yet taken.
std::map<std::wstring, Binding>& bindings() {
    static std::map<std::wstring, Binding> b = [] {
        std::map<std::wstring, Binding> m;
// The macro pastes the setter's name together: REAL(L"TEXTSIZE", textsize, Textsize) reads
// db->textsize() and writes db->setTextsize(v.r). The read has no way to fail and answers true;
// the write succeeds only when the setter returns eOk. The lambdas capture nothing and take the
// database as an argument.
#define REAL(NAME, getter, Setter)                                                                           \
    m[NAME] =                                                                                                \
        Binding{[](AcDbDatabase* db, SysValue& v) {                                                          \
                    v.r = db->getter();                                                                      \
                    return true;                                                                             \
                },                                                                                           \
                [](AcDbDatabase* db, const SysValue& v) { return db->set##Setter(v.r) == Acad::eOk; }};
// SysValue carries whole numbers as long, so the getter's result is widened on the way out and
// narrowed to int on the way in. No range is checked here; a value the variable does not allow has
// to be turned down by the setter's status.
#define INT(NAME, getter, Setter)                                                                            \
    m[NAME] = Binding{[](AcDbDatabase* db, SysValue& v) {                                                    \
                          v.i = static_cast<long>(db->getter());                                             \
                          return true;                                                                       \
                      },                                                                                     \
                      [](AcDbDatabase* db, const SysValue& v) {                                              \
                          return db->set##Setter(static_cast<int>(v.i)) == Acad::eOk;                        \
                      }};
// Flags travel as whole numbers. A read yields exactly 0 or 1, while a write takes any number but
// 0 as true, so writing 5 passes true to the setter.
#define BOOL(NAME, getter, Setter)                                                                           \
    m[NAME] =                                                                                                \
        Binding{[](AcDbDatabase* db, SysValue& v) {                                                          \
                    v.i = db->getter() ? 1 : 0;                                                              \
                    return true;                                                                             \
                },                                                                                           \
                [](AcDbDatabase* db, const SysValue& v) { return db->set##Setter(v.i != 0) == Acad::eOk; }};
// The point goes through unchanged in both directions; no conversion between user and world
// coordinates happens here.
#define POINT3(NAME, getter, Setter)                                                                         \
    m[NAME] =                                                                                                \
        Binding{[](AcDbDatabase* db, SysValue& v) {                                                          \
                    v.p = db->getter();                                                                      \
                    return true;                                                                             \
                },                                                                                           \
                [](AcDbDatabase* db, const SysValue& v) { return db->set##Setter(v.p) == Acad::eOk; }};
// Directions share the point member of SysValue: the vector (0, 1, 0) is handed out as the point
// (0, 1, 0) and turned back on writing. The length is passed on as given, without being brought to
// 1 here.
#define VECTOR3(NAME, getter, Setter)                                                                        \
    m[NAME] = Binding{                                                                                       \
        [](AcDbDatabase* db, SysValue& v) {                                                                  \
            v.p = db->getter().asPoint();                                                                    \
            return true;                                                                                     \
        },                                                                                                   \
        [](AcDbDatabase* db, const SysValue& v) { return db->set##Setter(v.p.asVector()) == Acad::eOk; }};
// For variables with only x and y. A read fills z with 0, and a write drops it: (12, 9, 5) reaches
// the setter as (12, 9).
#define POINT2(NAME, getter, Setter)                                                                         \
    m[NAME] = Binding{[](AcDbDatabase* db, SysValue& v) {                                                    \
                          AcGePoint2d p = db->getter();                                                      \
                          v.p.set(p.x, p.y, 0);                                                              \
                          return true;                                                                       \
                      },                                                                                     \
                      [](AcDbDatabase* db, const SysValue& v) {                                              \
                          return db->set##Setter(AcGePoint2d(v.p.x, v.p.y)) == Acad::eOk;                    \
                      }};
        // The macros expand to whole statements with their own semicolon, which is why these lines
        // have none. Each dimension variable named here keeps this binding, because the list
        // further down skips names that are already in the map. To give a variable special
        // treatment, add it above that list.
        REAL(L"TEXTSIZE", textsize, Textsize)
        REAL(L"LTSCALE", ltscale, Ltscale)
        REAL(L"CELTSCALE", celtscale, Celtscale)
        REAL(L"FILLETRAD", filletrad, Filletrad)
        REAL(L"CHAMFERA", chamfera, Chamfera)
        REAL(L"CHAMFERB", chamferb, Chamferb)
        REAL(L"ANGBASE", angbase, Angbase)
        REAL(L"PDSIZE", pdsize, Pdsize)
        INT(L"LUPREC", luprec, Luprec)
        INT(L"AUNITS", aunits, Aunits)
        INT(L"AUPREC", auprec, Auprec)
        INT(L"PDMODE", pdmode, Pdmode)
        BOOL(L"ANGDIR", angdir, Angdir)
        BOOL(L"ORTHOMODE", orthomode, Orthomode)
        BOOL(L"REGENMODE", regenmode, Regenmode)
        BOOL(L"MIRRTEXT", mirrtext, Mirrtext)
        BOOL(L"LIMCHECK", limcheck, Limcheck)
        BOOL(L"LWDISPLAY", lineWeightDisplay, LineWeightDisplay)
        POINT3(L"INSBASE", insbase, Insbase)
        POINT3(L"UCSORG", ucsorg, Ucsorg)
        VECTOR3(L"UCSXDIR", ucsxdir, Ucsxdir)
        VECTOR3(L"UCSYDIR", ucsydir, Ucsydir)
        POINT2(L"LIMMIN", limmin, Limmin)
        POINT2(L"LIMMAX", limmax, Limmax)
        REAL(L"DIMSCALE", dimscale, Dimscale)
        REAL(L"DIMASZ", dimasz, Dimasz)
        REAL(L"DIMTXT", dimtxt, Dimtxt)
        REAL(L"DIMTSZ", dimtsz, Dimtsz)
        REAL(L"DIMLFAC", dimlfac, Dimlfac)
        INT(L"DIMDEC", dimdec, Dimdec)
        BOOL(L"DIMSAH", dimsah, Dimsah)
        BOOL(L"DIMUPT", dimupt, Dimupt)
#undef REAL
#undef INT
#undef BOOL
#undef POINT3
#undef VECTOR3
#undef POINT2
        m[L"DIMCLRD"] = Binding{[](AcDbDatabase* db, SysValue& v) {
                                    // The colour is handed out as its index number, unlike
                                    // CECOLOR, which speaks in words for by-layer and by-block.
                                    v.i = db->dimclrd().colorIndex();
                                    return true;
                                },
                                [](AcDbDatabase* db, const SysValue& v) {
                                    // The setter wants a colour object, so one is made from the
                                    // number for this call; a value of 3 becomes colour index 3.
                                    AcCmColor c;
                                    c.setColorIndex(static_cast<Adesk::UInt16>(v.i));
                                    return db->setDimclrd(c) == Acad::eOk;
                                }};
        m[L"DIMCLRT"] = Binding{[](AcDbDatabase* db, SysValue& v) {
                                    // Same exchange as for DIMCLRD: a plain index number each way,
                                    // with the setter's status as the result.
                                    v.i = db->dimclrt().colorIndex();
                                    return true;
                                },
                                [](AcDbDatabase* db, const SysValue& v) {
                                    AcCmColor c;
                                    c.setColorIndex(static_cast<Adesk::UInt16>(v.i));
                                    return db->setDimclrt(c) == Acad::eOk;
                                }};
        m[L"CECOLOR"] = Binding{[](AcDbDatabase* db, SysValue& v) {
                                    // This variable is a text. By-layer and by-block are tested
                                    // before the index is used, so those two come out as words and
                                    // any other colour as digits: index 1 reads as "1".
                                    AcCmColor c = db->cecolor();
                                    v.s = c.isByLayer()   ? L"BYLAYER"
                                          : c.isByBlock() ? L"BYBLOCK"
                                                          : std::to_wstring(c.colorIndex());
                                    return true;
                                },
                                [](AcDbDatabase* db, const SysValue& v) {
                                    AcCmColor c;
                                    // The two words are compared exactly, so they count only in
                                    // upper case, the form in which the read side gives them. Any
                                    // other text goes on to be read as a number.
                                    if (v.s == L"BYLAYER")
                                        c.setByLayer();
                                    else if (v.s == L"BYBLOCK")
                                        c.setByBlock();
                                    else {
                                        long n = 0;
                                        // Text that is neither word nor number is refused before
                                        // the database is touched, so the current colour stays.
                                        if (!parseInt(v.s, n)) return false;
                                        c.setColorIndex(static_cast<Adesk::UInt16>(n));
                                    }
                                    // All three ways of naming the colour meet here, and the
                                    // database has the last say.
                                    return db->setCecolor(c) == Acad::eOk;
                                }};
        // The drawing's current lineweight, which new entities take.
        m[L"CELWEIGHT"] =
            Binding{[](AcDbDatabase* db, SysValue& v) {
                        // The lineweight is an enumeration in the database and a plain number
                        // outside; the number is the enumerator's own value, not a position in a
                        // list.
                        v.i = static_cast<long>(db->celweight());
                        return true;
                    },
                    [](AcDbDatabase* db, const SysValue& v) {
                        // The cast itself checks nothing, so whether a number is a lineweight the
                        // drawing can take is left to the setter's status.
                        return db->setCelweight(static_cast<AcDb::LineWeight>(v.i)) == Acad::eOk;
                    }};
        m[L"CLAYER"] =
            Binding{[](AcDbDatabase* db, SysValue& v) { return recordName<AcDbLayerTable>(db->clayer(), v); },
                    [](AcDbDatabase* db, const SysValue& v) {
                        // The layer must already exist in the drawing: an unknown name gives a
                        // null id and the write fails, and no layer is made for it.
                        AcDbObjectId id = recordId<AcDbLayerTable>(db, db->layerTableId(), v.s);
                        // A frozen layer is not made current: what is drawn
                        // next would be unseen.
                        AcDbLayerTableRecord* layer = nullptr;
                        // The null test stands first, so no open is tried for a name that was not
                        // found. On either failure nothing is open and there is nothing to close.
                        if (id.isNull() || acdbOpenObject(layer, id, AcDb::kForRead) != Acad::eOk)
                            return false;
                        // The flag is copied out because the record may not be read once it is
                        // closed. Closing before setClayer also means this binding holds no layer
                        // open while the database changes its current one.
                        const bool frozen = layer->isFrozen();
                        layer->close();
                        // For a frozen layer the && stops before setClayer, so the current layer
                        // stays what it was and the caller sees false.
                        return !frozen && db->setClayer(id) == Acad::eOk;
                    }};
        m[L"CELTYPE"] = Binding{
            [](AcDbDatabase* db, SysValue& v) { return recordName<AcDbLinetypeTable>(db->celtype(), v); },
            [](AcDbDatabase* db, const SysValue& v) {
                // The name must be in the drawing's linetype table; nothing is loaded from a
                // linetype file here. An unknown name leaves the current linetype alone.
                AcDbObjectId id = recordId<AcDbLinetypeTable>(db, db->linetypeTableId(), v.s);
                return !id.isNull() && db->setCeltype(id) == Acad::eOk;
            }};
        m[L"TEXTSTYLE"] = Binding{
            [](AcDbDatabase* db, SysValue& v) { return recordName<AcDbTextStyleTable>(db->textstyle(), v); },
            [](AcDbDatabase* db, const SysValue& v) {
                // As with linetypes, only a style the drawing already holds can be made current,
                // and a failed look-up never reaches the setter.
                AcDbObjectId id = recordId<AcDbTextStyleTable>(db, db->textStyleTableId(), v.s);
                return !id.isNull() && db->setTextstyle(id) == Acad::eOk;
            }};
        m[L"DIMTXSTY"] = Binding{
            [](AcDbDatabase* db, SysValue& v) { return recordName<AcDbTextStyleTable>(db->dimtxsty(), v); },
            [](AcDbDatabase* db, const SysValue& v) {
                // The dimension text style is looked up in the same table as TEXTSTYLE but set
                // through its own setter, so changing one does not write the other from here.
                // Being in the map already, this entry also keeps the list below from replacing it
                // with the CV_BIND_TXS form.
                AcDbObjectId id = recordId<AcDbTextStyleTable>(db, db->textStyleTableId(), v.s);
                return !id.isNull() && db->setDimtxsty(id) == Acad::eOk;
            }};
        // Arrow blocks by name ("" for the default arrow; a name the drawing
        // lacks makes the block, as the database's setters do).
#define ARROW(NAME, getter, Setter)                                                                          \
    m[NAME] = Binding{                                                                                       \
        [](AcDbDatabase* db, SysValue& v) {                                                                  \
            v.s = db->getter##Name();                                                                        \
            if (v.s == L".") v.s.clear();                                                                    \
            return true;                                                                                     \
        },                                                                                                   \
        [](AcDbDatabase* db, const SysValue& v) { return db->set##Setter(v.s.c_str()) == Acad::eOk; }};
        // The macro pastes two names: the read calls dimblkName() and the write setDimblk() with
        // the text as given. A read of "." is turned into "", so callers have one spelling to test
        // for the default arrow. Any other name comes out unchanged.
        ARROW(L"DIMBLK", dimblk, Dimblk)
        ARROW(L"DIMBLK1", dimblk1, Dimblk1)
        ARROW(L"DIMBLK2", dimblk2, Dimblk2)
#undef ARROW
        m[L"DIMPOST"] = Binding{
            [](AcDbDatabase* db, SysValue& v) {
                // A text variable, exchanged as it stands in both directions; the setter gets a
                // pointer into v.s that is good only for the length of the call.
                v.s = db->dimpost();
                return true;
            },
            [](AcDbDatabase* db, const SysValue& v) { return db->setDimpost(v.s.c_str()) == Acad::eOk; }};
        // Every other dimension variable of the header, by its kind: texts,
        // colour numbers, lineweights and the names of blocks, text styles
        // and linetypes ("" for none).
#define CV_BIND_D(getter, Setter)                                                                            \
    Binding {                                                                                                \
        [](AcDbDatabase* db, SysValue& v) {                                                                  \
            v.r = db->getter();                                                                              \
            return true;                                                                                     \
        },                                                                                                   \
            [](AcDbDatabase* db, const SysValue& v) { return db->set##Setter(v.r) == Acad::eOk; }            \
    }
// The CV_BIND_ forms are bare Binding expressions, without a name or an assignment, because
// CV_BIND adds both. The letters at the end are the kind given in the list, so a new kind in the
// list needs a form of the same name here or the code will not compile.
#define CV_BIND_I(getter, Setter)                                                                            \
    Binding {                                                                                                \
        [](AcDbDatabase* db, SysValue& v) {                                                                  \
            v.i = static_cast<long>(db->getter());                                                           \
            return true;                                                                                     \
        },                                                                                                   \
            [](AcDbDatabase* db, const SysValue& v) {                                                        \
                return db->set##Setter(static_cast<int>(v.i)) == Acad::eOk;                                  \
            }                                                                                                \
    }
// Same rule as BOOL above: 0 or 1 on reading, and anything but 0 is true on writing.
#define CV_BIND_B(getter, Setter)                                                                            \
    Binding {                                                                                                \
        [](AcDbDatabase* db, SysValue& v) {                                                                  \
            v.i = db->getter() ? 1 : 0;                                                                      \
            return true;                                                                                     \
        },                                                                                                   \
            [](AcDbDatabase* db, const SysValue& v) { return db->set##Setter(v.i != 0) == Acad::eOk; }       \
    }
// The getter's pointer is tested because building a std::wstring from a null pointer is undefined;
// a variable without text reads as "".
#define CV_BIND_S(getter, Setter)                                                                            \
    Binding {                                                                                                \
        [](AcDbDatabase* db, SysValue& v) {                                                                  \
            const ACHAR* text = db->getter();                                                                \
            v.s = text ? text : L"";                                                                         \
            return true;                                                                                     \
        },                                                                                                   \
            [](AcDbDatabase* db, const SysValue& v) { return db->set##Setter(v.s.c_str()) == Acad::eOk; }    \
    }
// Colour variables from the list follow DIMCLRD: the index number goes out, and a fresh colour
// object with that index goes in.
#define CV_BIND_C(getter, Setter)                                                                            \
    Binding {                                                                                                \
        [](AcDbDatabase* db, SysValue& v) {                                                                  \
            v.i = db->getter().colorIndex();                                                                 \
            return true;                                                                                     \
        },                                                                                                   \
            [](AcDbDatabase* db, const SysValue& v) {                                                        \
                AcCmColor c;                                                                                 \
                c.setColorIndex(static_cast<Adesk::UInt16>(v.i));                                            \
                return db->set##Setter(c) == Acad::eOk;                                                      \
            }                                                                                                \
    }
// Like CELWEIGHT, the enumerator's value is used as the number. Going through a signed long keeps
// negative enumerators, such as the one for by-layer, intact.
#define CV_BIND_W(getter, Setter)                                                                            \
    Binding {                                                                                                \
        [](AcDbDatabase* db, SysValue& v) {                                                                  \
            v.i = static_cast<long>(db->getter());                                                           \
            return true;                                                                                     \
        },                                                                                                   \
            [](AcDbDatabase* db, const SysValue& v) {                                                        \
                return db->set##Setter(static_cast<AcDb::LineWeight>(v.i)) == Acad::eOk;                     \
            }                                                                                                \
    }
// The two directions differ: the database keeps an id, which is turned into the block's name on
// reading, while writing hands the name to the setter and leaves finding the block to the
// database. A null id reads as "".
#define CV_BIND_BLK(getter, Setter)                                                                          \
    Binding {                                                                                                \
        [](AcDbDatabase* db, SysValue& v) { return nameOrEmpty(db->getter(), v); },                          \
            [](AcDbDatabase* db, const SysValue& v) { return db->set##Setter(v.s.c_str()) == Acad::eOk; }    \
    }
// Reading allows for no style and gives "", but writing needs a name that the text style table
// holds; a name that is not found is refused and does not clear the variable.
#define CV_BIND_TXS(getter, Setter)                                                                          \
    Binding {                                                                                                \
        [](AcDbDatabase* db, SysValue& v) { return nameOrEmpty(db->getter(), v); },                          \
            [](AcDbDatabase* db, const SysValue& v) {                                                        \
                AcDbObjectId id = recordId<AcDbTextStyleTable>(db, db->textStyleTableId(), v.s);             \
                return !id.isNull() && db->set##Setter(id) == Acad::eOk;                                     \
            }                                                                                                \
    }
// An empty name and an unknown name both end in a null id, so the text itself is tested to tell
// them apart. With "" the look-up is skipped and the null id goes to the setter, meaning no
// linetype; with a name the table lacks, the first half of the condition is false and the variable
// keeps its value.
#define CV_BIND_LT(getter, Setter)                                                                           \
    Binding {                                                                                                \
        [](AcDbDatabase* db, SysValue& v) { return nameOrEmpty(db->getter(), v); },                          \
            [](AcDbDatabase* db, const SysValue& v) {                                                        \
                AcDbObjectId id;                                                                             \
                if (!v.s.empty()) id = recordId<AcDbLinetypeTable>(db, db->linetypeTableId(), v.s);          \
                return (v.s.empty() || !id.isNull()) && db->set##Setter(id) == Acad::eOk;                    \
            }                                                                                                \
    }
// Handles one row of the dimension variable list. The variable's name is made from the getter's
// own spelling, so dimscale gives "DIMSCALE", and the count test leaves an entry made by hand in
// place. The kind selects the CV_BIND_ form by pasting. The row's code and default value have no
// part in binding and are accepted only to fit the list's shape.
#define CV_BIND(getter, Setter, code, kind, dflt)                                                            \
    if (const std::wstring name = upper(fromUtf8(#getter)); !m.count(name))                                  \
        m[name] = CV_BIND_##kind(getter, Setter);
        // Runs CV_BIND over every row of the list, so a variable added there gets its binding
        // without a change here. It has to stay below the entries made by hand: their plain
        // assignments would otherwise overwrite the list's bindings instead of being spared by
        // them.
        ACDB_DIMVARS(CV_BIND)
#undef CV_BIND
#undef CV_BIND_D
#undef CV_BIND_I
#undef CV_BIND_B
#undef CV_BIND_S
#undef CV_BIND_C
#undef CV_BIND_W
#undef CV_BIND_BLK
#undef CV_BIND_TXS
#undef CV_BIND_LT
        m[L"DIMSTYLE"] = Binding{
            [](AcDbDatabase* db, SysValue& v) { return recordName<AcDbDimStyleTable>(db->dimstyle(), v); },
            [](AcDbDatabase* db, const SysValue& v) {
                // Writing names the current dimension style, which must exist in the drawing. The
                // binding sets only the style's id and does not itself write the single dimension
                // variables.
                AcDbObjectId id = recordId<AcDbDimStyleTable>(db, db->dimStyleTableId(), v.s);
                return !id.isNull() && db->setDimstyle(id) == Acad::eOk;
            }};
        // The finished map becomes the static one. The macros used to fill it are undefined by
        // now, so their short names cannot clash with later code.
        return m;
    }();
    // The reference stays good for the whole run, and since nothing here adds or removes entries
    // afterwards, iterators from find stay good too.
    return b;
}

} // namespace

// Reads one variable of the working drawing into v. False covers three cases alike: no working
// drawing, a name that is not in the table, and a read that failed, such as a layer record that
// would not open. Use v only after true, since a failed read may have left it as it was or emptied
// its text.
bool headerGet(const std::wstring& name, SysValue& v) {
    AcDbDatabase* db = workingDb();
    if (!db) return false;
    // The name is compared as given, without changing its case; L"ltscale" would not find LTSCALE.
    auto it = bindings().find(name);
    if (it == bindings().end()) return false;
    return it->second.get(db, v);
}

// Without a working drawing the answer is false for every name, so a caller is not sent to
// headerGet or headerSet when they could do nothing. True promises that a binding exists, not that
// a read or write will succeed.
bool isHeaderVar(const std::wstring& name) {
    return workingDb() && bindings().count(name) > 0;
}

// Writes one variable of the working drawing. The caller must fill the member of v that fits the
// variable, because only that one is looked at: LTSCALE takes v.r and ignores v.i, even if the
// value was meant as a whole number.
bool headerSet(const std::wstring& name, const SysValue& v) {
    AcDbDatabase* db = workingDb();
    auto it = bindings().find(name);
    // The look-up needs no database, so both conditions can be tested together before anything is
    // written.
    if (!db || it == bindings().end()) return false;
    // False here means the binding refused the value or the database did, and the result does not
    // say which.
    return it->second.set(db, v);
}

} // namespace ed
