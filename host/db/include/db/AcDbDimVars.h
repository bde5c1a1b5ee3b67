/*
 * Holds one X-macro table with a row for each dimension variable, and the helper macros that turn
 * a row into member declarations. Code hands ACDB_DIMVARS a macro taking five arguments, which is
 * then expanded for each row; ACDB_DIMVAR_DECLARE is such a macro, and AcDbDimension expands it
 * inside its class body. It pastes the kind onto ACDB_DIMVAR_TYPE_ to get the C++ type and onto
 * ACDB_DIMVAR_IF_BLK_ to decide on an overload by name, so a new kind needs an entry in both
 * families. Nothing is included here: ACHAR, AcCmColor, AcDb::LineWeight, AcDbObjectId and
 * Acad::ErrorStatus must be declared where the list is expanded.
 */
#pragma once

// The dimension variables: getter, setter suffix, DXF group code (as in the
// dimension style table and in "ACAD"/"DSTYLE" overrides), kind, default.
// Kinds: D double, I int, B bool, S text, C colour, W lineweight,
// BLK block id (also set by block name), TXS text style id, LT linetype id.
// The database header and the dimension style records expand this list.
#define ACDB_DIMVARS(X)                                                                                      \
    X(dimpost, Dimpost, 3, S, L"")                                                                           \
    X(dimapost, Dimapost, 4, S, L"")                                                                         \
    X(dimscale, Dimscale, 40, D, 1.0)                                                                        \
    X(dimasz, Dimasz, 41, D, 2.5)                                                                            \
    X(dimexo, Dimexo, 42, D, 0.625)                                                                          \
    X(dimdli, Dimdli, 43, D, 3.75)                                                                           \
    X(dimexe, Dimexe, 44, D, 1.25)                                                                           \
    X(dimrnd, Dimrnd, 45, D, 0.0)                                                                            \
    X(dimdle, Dimdle, 46, D, 0.0)                                                                            \
    X(dimtp, Dimtp, 47, D, 0.0)                                                                              \
    X(dimtm, Dimtm, 48, D, 0.0)                                                                              \
    X(dimfxl, Dimfxl, 49, D, 1.0)                                                                            \
    X(dimjogang, Dimjogang, 50, D, 0.7853981633974483)                                                       \
    X(dimtfill, Dimtfill, 69, I, 0)                                                                          \
    X(dimtfillclr, Dimtfillclr, 70, C, 0)                                                                    \
    X(dimtol, Dimtol, 71, B, false)                                                                          \
    X(dimlim, Dimlim, 72, B, false)                                                                          \
    X(dimtih, Dimtih, 73, B, false)                                                                          \
    X(dimtoh, Dimtoh, 74, B, false)                                                                          \
    X(dimse1, Dimse1, 75, B, false)                                                                          \
    X(dimse2, Dimse2, 76, B, false)                                                                          \
    X(dimtad, Dimtad, 77, I, 1)                                                                              \
    X(dimzin, Dimzin, 78, I, 8)                                                                              \
    X(dimazin, Dimazin, 79, I, 0)                                                                            \
    X(dimarcsym, Dimarcsym, 90, I, 0)                                                                        \
    X(dimtxt, Dimtxt, 140, D, 2.5)                                                                           \
    X(dimcen, Dimcen, 141, D, 2.5)                                                                           \
    X(dimtsz, Dimtsz, 142, D, 0.0)                                                                           \
    X(dimaltf, Dimaltf, 143, D, 0.03937007874015748)                                                         \
    X(dimlfac, Dimlfac, 144, D, 1.0)                                                                         \
    X(dimtvp, Dimtvp, 145, D, 0.0)                                                                           \
    X(dimtfac, Dimtfac, 146, D, 1.0)                                                                         \
    X(dimgap, Dimgap, 147, D, 0.625)                                                                         \
    X(dimaltrnd, Dimaltrnd, 148, D, 0.0)                                                                     \
    X(dimalt, Dimalt, 170, B, false)                                                                         \
    X(dimaltd, Dimaltd, 171, I, 3)                                                                           \
    X(dimtofl, Dimtofl, 172, B, true)                                                                        \
    X(dimsah, Dimsah, 173, B, false)                                                                         \
    X(dimtix, Dimtix, 174, B, false)                                                                         \
    X(dimsoxd, Dimsoxd, 175, B, false)                                                                       \
    X(dimclrd, Dimclrd, 176, C, 0)                                                                           \
    X(dimclre, Dimclre, 177, C, 0)                                                                           \
    X(dimclrt, Dimclrt, 178, C, 0)                                                                           \
    X(dimadec, Dimadec, 179, I, 0)                                                                           \
    X(dimdec, Dimdec, 271, I, 2)                                                                             \
    X(dimtdec, Dimtdec, 272, I, 2)                                                                           \
    X(dimaltu, Dimaltu, 273, I, 2)                                                                           \
    X(dimalttd, Dimalttd, 274, I, 3)                                                                         \
    X(dimaunit, Dimaunit, 275, I, 0)                                                                         \
    X(dimfrac, Dimfrac, 276, I, 0)                                                                           \
    X(dimlunit, Dimlunit, 277, I, 2)                                                                         \
    X(dimdsep, Dimdsep, 278, I, 46)                                                                          \
    X(dimtmove, Dimtmove, 279, I, 0)                                                                         \
    X(dimjust, Dimjust, 280, I, 0)                                                                           \
    X(dimsd1, Dimsd1, 281, B, false)                                                                         \
    X(dimsd2, Dimsd2, 282, B, false)                                                                         \
    X(dimtolj, Dimtolj, 283, I, 0)                                                                           \
    X(dimtzin, Dimtzin, 284, I, 8)                                                                           \
    X(dimaltz, Dimaltz, 285, I, 0)                                                                           \
    X(dimalttz, Dimalttz, 286, I, 0)                                                                         \
    X(dimupt, Dimupt, 288, B, false)                                                                         \
    X(dimatfit, Dimatfit, 289, I, 3)                                                                         \
    X(dimfxlon, Dimfxlon, 290, B, false)                                                                     \
    X(dimtxtdirection, Dimtxtdirection, 294, B, false)                                                       \
    X(dimtxsty, Dimtxsty, 340, TXS, 0)                                                                       \
    X(dimldrblk, Dimldrblk, 341, BLK, 0)                                                                     \
    X(dimblk, Dimblk, 342, BLK, 0)                                                                           \
    X(dimblk1, Dimblk1, 343, BLK, 0)                                                                         \
    X(dimblk2, Dimblk2, 344, BLK, 0)                                                                         \
    X(dimltype, Dimltype, 345, LT, 0)                                                                        \
    X(dimltex1, Dimltex1, 346, LT, 0)                                                                        \
    X(dimltex2, Dimltex2, 347, LT, 0)                                                                        \
    X(dimlwd, Dimlwd, 371, W, -2)                                                                            \
    X(dimlwe, Dimlwe, 372, W, -2)

// C++ types of the kinds.
#define ACDB_DIMVAR_TYPE_D double
#define ACDB_DIMVAR_TYPE_I int
// The row dimtofl, for example, becomes "bool dimtofl() const;" and "Acad::ErrorStatus
// setDimtofl(bool v);". The code and default columns play no part in the declarations; they serve
// other expansions of the list.
#define ACDB_DIMVAR_TYPE_B bool
// The getter returns a bare pointer, so the characters need an owner: AcDbDimension keeps
// m_textCache, keyed by int, for the text values it hands out. The caller must not free the
// result, unlike that of dimensionText(), and should copy it if it has to outlive the dimension or
// a later change.
#define ACDB_DIMVAR_TYPE_S const ACHAR*
// Colours are passed and returned by value as whole AcCmColor objects, while the default column of
// the C rows is a plain 0. An expansion that uses the default has to build a colour from that
// number.
#define ACDB_DIMVAR_TYPE_C AcCmColor
// The default in the two W rows is the integer -2, and C++ does not convert an int to an
// enumeration by itself. An expansion that uses the default as a line weight needs a cast.
#define ACDB_DIMVAR_TYPE_W AcDb::LineWeight
// The block kind has two setters of one name, one taking an id and one taking a name. A nullptr
// argument selects the name overload, because the pointer conversion is the better match, so clear
// the id by passing a null AcDbObjectId instead.
#define ACDB_DIMVAR_TYPE_BLK AcDbObjectId
// Same C++ type as BLK and LT, yet a kind of its own, so that an expansion can tell from the token
// what sort of record the id names. The compiler cannot catch a linetype id given to setDimtxsty,
// as both are plain AcDbObjectId.
#define ACDB_DIMVAR_TYPE_TXS AcDbObjectId
// Used by the rows 345 to 347. These setters take only an id; a caller who has a linetype name
// must look the record up first.
#define ACDB_DIMVAR_TYPE_LT AcDbObjectId

// ACDB_DIMVAR_IF_BLK_##kind(...) keeps its argument for the block kind only
// (whose setters also take a block name) and drops it for the others.
#define ACDB_DIMVAR_IF_BLK_D(...)
// The empty forms are needed because ACDB_DIMVAR_DECLARE pastes the kind without testing it: were
// one absent, its name would stay in the class body and fail to compile. For dimscale the argument
// "Acad::ErrorStatus setDimscale(const ACHAR* blockName);" vanishes whole, its semicolon included,
// so no stray one is left behind.
#define ACDB_DIMVAR_IF_BLK_I(...)
#define ACDB_DIMVAR_IF_BLK_B(...)
// Dropping the argument is essential for text: the ordinary setter already takes const ACHAR*, so
// the overload by block name would declare the same member function twice, which is an error.
#define ACDB_DIMVAR_IF_BLK_S(...)
#define ACDB_DIMVAR_IF_BLK_C(...)
#define ACDB_DIMVAR_IF_BLK_W(...)
// Text styles and linetypes are named records too, but have no setter by name here, so both kinds
// expand to nothing.
#define ACDB_DIMVAR_IF_BLK_TXS(...)
#define ACDB_DIMVAR_IF_BLK_LT(...)
// Passes the declaration through unchanged, giving the rows 341 to 344 three members instead of
// two. For dimblk they are dimblk(), setDimblk(AcDbObjectId v) and setDimblk(const ACHAR*
// blockName). The variadic form lets the argument hold commas, should the declaration ever gain a
// second parameter.
#define ACDB_DIMVAR_IF_BLK_BLK(...) __VA_ARGS__

// Declarations: getter and setter; block kinds also take a block name
// (empty or "." = the default arrow; a missing block is created empty).
#define ACDB_DIMVAR_DECLARE(getter, Setter, code, kind, dflt)                                                \
    ACDB_DIMVAR_TYPE_##kind getter() const;                                                                  \
    Acad::ErrorStatus set##Setter(ACDB_DIMVAR_TYPE_##kind v);                                                \
    ACDB_DIMVAR_IF_BLK_##kind(Acad::ErrorStatus set##Setter(const ACHAR* blockName);)
