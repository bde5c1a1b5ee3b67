// The plug-in's adapter over the host's C-level interface: entity holders,
// readers and makers of the few entity kinds the plug-in deals with,
// selection sets, the command issuer, system variables with the plug-in's
// defaults, coordinate conversions and block-reference placement data.
// Results: 1 (or positive) success, 0 failure; input 1 value, 0 none, -1 cancel.
#pragma once

#include <cstddef>
#include <string>

#include "db/resbuf.h"

// Entity kinds (group 0).
inline constexpr int kCadSysNone = 0;
inline constexpr int kCadSysOther = 1;
inline constexpr int kCadSysLine = 2;
inline constexpr int kCadSysArc = 4;
inline constexpr int kCadSysCircle = 8;
inline constexpr int kCadSysText = 16;
inline constexpr int kCadSysInsert = 32;
inline constexpr int kCadSysDimension = 64;
inline constexpr int kCadSysAttrib = 128;

inline constexpr std::size_t kCadSysDimPartChars = 550;

struct CadSysAttributeData {
    std::wstring value;
    std::wstring tag;
    std::wstring prompt;
    ads_point point = {0, 0, 0};
    double height = 0;
};

class CadSysSelection;

class CadSysEntity {
public:
    CadSysEntity();
    explicit CadSysEntity(const ads_name name);
    CadSysEntity(const CadSysEntity& other);
    CadSysEntity& operator=(const CadSysEntity& other);

    // A null name sets the empty mark.
    void Set(const ads_name name);
    void Set(const CadSysEntity& other);
    void Clear();
    bool IsEmpty() const { return m_empty; }
    bool IsValid() const;
    int Kind() const;
    const std::int64_t* Name() const { return m_name; }

    int First();
    int Next();
    int Last();
    int FromHandle(const wchar_t* handle);
    std::wstring Handle() const;
    int Update() const;
    int Delete();

    int HasAttributes() const;
    int FirstAttribute(CadSysEntity& out);
    int NextAttribute(CadSysEntity& out);
    int FirstBlockEntity(CadSysEntity& out);
    int NextBlockEntity(CadSysEntity& out);

    int GetLineData(ads_point start, ads_point end) const;
    int GetCircleData(ads_point centre, double* radius) const;
    int GetTextData(ads_point point, std::wstring* text) const;
    int GetInsertData(ads_point point, std::wstring* blockName) const;
    int GetAttributeData(CadSysAttributeData& out) const;
    int SetAttributeValue(const wchar_t* value);
    int GetDimTextParts(std::wstring* prefix, std::wstring* value, std::wstring* suffix) const;

    // Makers: the line class is made current first; the new entity is held.
    int MakeLine(int lineClass, const ads_point start, const ads_point end);
    int MakeCircle(int lineClass, const ads_point centre, double radius);
    int MakeText(const ads_point point, const wchar_t* text);
    int MakeArrow(int lineClass, const ads_point tip, double angle, double length);
    int MakeInsert(int lineClass, const wchar_t* blockName, const wchar_t* source, const ads_point point,
                   double scale);
    static int CreateInsert(CadSysEntity* result, int lineClass, const wchar_t* name, const ads_point base,
                            CadSysSelection* selection);

private:
    ads_name m_name = {0, 0};
    bool m_empty = true;
    ads_name m_attribute = {0, 0};   // the current attribute of an attribute walk
    ads_name m_blockEntity = {0, 0}; // the current entity of a block-definition walk
};

class CadSysSelection {
public:
    CadSysSelection() = default;
    ~CadSysSelection();
    CadSysSelection(const CadSysSelection&) = delete;
    CadSysSelection& operator=(const CadSysSelection&) = delete;

    bool IsEmpty() const { return m_empty; }
    const std::int64_t* Name() const { return m_name; }
    int Add(const CadSysEntity& entity);
    long Length() const;
    // Restart > 0: the first member, else the next one.
    int Iterate(CadSysEntity& out, int restart);
    int EraseMembers();
    int Free();
    int AllDimensions();
    int AllInserts(const wchar_t* blockName);
    // -1 cancelled, -2 not stored, 1 members, 0 none.
    int UserSelect(const wchar_t* mode);
    int Highlight(bool on);

private:
    ads_name m_name = {0, 0};
    bool m_empty = true;
    long m_position = 0;
};

int CadSysMoveEntity(const CadSysEntity& entity, const ads_point from, const ads_point to);
int CadSysScaleEntity(const CadSysEntity& entity, double factor, const double* base);
int CadSysHighlightEntity(const CadSysEntity& entity, bool on);

// One host command with typed arguments ("ST", "SH", "LO", "RE", "AN", "OR",
// "2P", "3P", "EN", "PI", "@1" with a name and a point, "NI", "VO", "DO", "NO").
int CadSysCommand(const wchar_t* types, ...);
// The same with the arguments given as values (one per code; a marker's is
// not read), for callers that build a command at run time.
struct CadSysArg {
    const wchar_t* text = nullptr;
    long integer = 0;
    double real = 0;
    ads_point point = {0, 0, 0};
    ads_name name = {0, 0};
};
int CadSysCommandArgs(const wchar_t* types, const CadSysArg* args, std::size_t count);

int CadSysGetVarShort(const wchar_t* name, short* out);
int CadSysSetVarShort(const wchar_t* name, short value);
double CadSysGetDimScale();
int CadSysSetDimScale(double value);
double CadSysGetDimTextHeight();
int CadSysSetDimTextHeight(double value);
double CadSysGetTextSize();
int CadSysSetTextSize(double value);
double CadSysGetArrowSize();
int CadSysGetDecimals();
int CadSysGetViewCentre(ads_point out);
double CadSysGetViewSize();
bool CadSysCommandRunning();
bool CadSysEchoIsOn();
int CadSysEchoOff();
int CadSysEchoOn();

int CadSysWcsToUcs(ads_point point);
int CadSysUcsToWcs(ads_point point);
int CadSysWcsToUcsDisp(ads_point vector);
int CadSysUcsToWcsDisp(ads_point vector);
// The entity's data list with every point group 10 to 18 in UCS (and the
// extended data of the given applications); free with acutRelRb.
resbuf* CadSysEntGetUcs(const ads_name entity, const resbuf* apps = nullptr);
int CadSysEntMakeUcs(resbuf* data);
int CadSysEntModUcs(resbuf* data);

int CadSysGetInsertData(const CadSysEntity& entity, std::wstring* name, ads_point point, ads_point normal,
                        double* rotation);
int CadSysSetInsertData(const CadSysEntity& entity, const double* point, const double* normal,
                        const double* rotation);

// Interactive input (the plug-in's dialogs use the typed input instead).
int CadSysGetPoint(const wchar_t* prompt, const double* defaultPoint, ads_point out);
using CadSysDragCallback = void (*)(const ads_point base, const ads_point current);
int CadSysDragPoint(const wchar_t* prompt, const ads_point base, CadSysDragCallback* callbacks, int count,
                    ads_point out);
int CadSysPickEntity(const wchar_t* prompt, CadSysEntity& out, ads_point at);
int CadSysFileDialog(const wchar_t* title, const wchar_t* defaultName, const wchar_t* ext, bool save,
                     wchar_t* out, std::size_t length);
int CadSysDrawVector(const ads_point from, const ads_point to, int colour, bool highlight);

// Small operations.
void CadSysPointCopy(ads_point to, const ads_point from);
void CadSysPointSet(ads_point p, double x, double y, double z);
void CadSysPointMove(ads_point p, double dx, double dy, double dz);
bool CadSysPointEqual(const ads_point a, const ads_point b);
double CadSysAngle(const ads_point from, const ads_point to);
void CadSysPrintError(const wchar_t* place, const wchar_t* text);

// Cuts a dimension's text into prefix, measured value and suffix by the
// override ("<>" marks the value).
void CadSysSplitDimText(const wchar_t* override, const wchar_t* shown, std::wstring* prefix,
                        std::wstring* value, std::wstring* suffix);
