// The element tag: extended entity data under one of the plug-in's own
// application names, holding five typed value lists (integers, texts,
// handles, reals, longs). Callers build a tag in the module-wide lists (clear,
// adds, write) and read one back into them (read, then the Next/Get calls).
#pragma once

#include <cstddef>

#include "db/resbuf.h"

// Every application name is a stem followed by this suffix.
inline constexpr const wchar_t* kXDataAppSuffix = L"07329581736402";
inline constexpr std::size_t kXDataListRoom = 255;
inline constexpr std::size_t kXDataListMax = 251;
// The host keeps at most this many characters in one 1000 text.
inline constexpr std::size_t kXDataTextLimit = 255;

int XDataAddInt(int value, int start);
int XDataAddLong(long value, int start);
int XDataAddReal(double value, int start);
// key + " : " + value, transliterated for storage.
int XDataAddText(const wchar_t* key, const wchar_t* value, int start);
int XDataAddHandle(const wchar_t* text, int start);
void XDataClear();

int XDataNextInt(short* out, int restart);
int XDataNextLong(long* out, int restart);
int XDataNextReal(double* out, int restart);
const wchar_t* XDataNextText(int restart);
const wchar_t* XDataNextHandle(int restart);
const wchar_t* XDataGetText(int i);
const wchar_t* XDataGetHandle(int i);

// The application under which the next write or read happens (texts of five
// characters or fewer leave it unchanged).
void XDataSetApp(const wchar_t* app);
const wchar_t* XDataGetApp();

// The general forms behind the families below, for an application name.
// keepLists: the lists still hold the values after writing.
int XDataWriteApp(const wchar_t* app, const ads_name entity, bool keepLists);
int XDataResetApp(const wchar_t* app, const ads_name entity);
int XDataReadApp(const wchar_t* app, const ads_name entity);
int XDataHasApp(const wchar_t* app, const ads_name entity);
// Reads a tag from an entity's data list (as acdbEntGetX gives it) into the
// lists, which it empties first: 1 when the list has the -3/1001 header.
int XDataReadChain(const resbuf* data);

#define KMD_XDATA_FAMILY(Short)                                                                              \
    int XDataWrite##Short(const ads_name entity);                                                            \
    int XDataReset##Short(const ads_name entity);                                                            \
    int XDataRead##Short(const ads_name entity);                                                             \
    int XDataHas##Short(const ads_name entity);
KMD_XDATA_FAMILY(CenterLine)
KMD_XDATA_FAMILY(Detail)
KMD_XDATA_FAMILY(DimStich)
KMD_XDATA_FAMILY(Drilling)
KMD_XDATA_FAMILY(EdgeSymb)
KMD_XDATA_FAMILY(Format)
KMD_XDATA_FAMILY(FreeLine)
KMD_XDATA_FAMILY(Ordinate)
KMD_XDATA_FAMILY(Polygon)
KMD_XDATA_FAMILY(Position)
KMD_XDATA_FAMILY(Rectangle)
KMD_XDATA_FAMILY(Joint)
KMD_XDATA_FAMILY(SectSymb)
KMD_XDATA_FAMILY(Elem)
KMD_XDATA_FAMILY(Stuli)
KMD_XDATA_FAMILY(SurfSymb)
KMD_XDATA_FAMILY(TintBleach)
KMD_XDATA_FAMILY(TolSymb)
KMD_XDATA_FAMILY(ViewSymb)
KMD_XDATA_FAMILY(WeldSymb)
#undef KMD_XDATA_FAMILY

// The full application name of a short name ("Elem" -> "KelmondaElem0732…"),
// empty for an unknown one.
const wchar_t* XDataAppOf(const wchar_t* shortName);
