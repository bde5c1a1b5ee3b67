// The editor's C-level interface: user input, system variables, command
// execution from code, LISP functions, messages, selection sets and the
// status-bar progress meter.
#pragma once

#include <cstdarg>

#include "db/AcadErrorStatus.h"
#include "db/resbuf.h"
#include "ed/AcApDocManager.h"
#include "ed/AcEdCommandStack.h"
#include "ed/AcEdInputPointManager.h"
#include "ed/AcEditorReactor.h"
#include "ed/AcRxApp.h"

class AcDbObjectId;

// acedInitGet flags.
#define RSG_NONULL 0x0001
#define RSG_NOZERO 0x0002
#define RSG_NONEG 0x0004
#define RSG_NOLIM 0x0008
#define RSG_GETZ 0x0010
#define RSG_DASH 0x0020
#define RSG_2D 0x0040
#define RSG_OTHER 0x0080
#define RSG_DDISTFIRST 0x0100
#define RSG_TRACKUCS 0x0200
#define RSG_NOORTHOZ 0x0400
#define RSG_NOOSNAP 0x0800
#define RSG_NODDIST 0x1000

// Coordinate systems of acedTrans (integer form; an entity name selects the
// entity's system).
#define AC_WCS 0
#define AC_UCS 1
#define AC_DCS 2
#define AC_PSDCS 3

// --- user input -------------------------------------------------------------
// Flags and keywords for the next input call only.
int acedInitGet(int val, const ACHAR* kwl);
int acedGetPoint(const ads_point pt, const ACHAR* prompt, ads_point result);
int acedGetCorner(const ads_point pt, const ACHAR* prompt, ads_point result);
int acedGetDist(const ads_point pt, const ACHAR* prompt, ads_real* result);
int acedGetAngle(const ads_point pt, const ACHAR* prompt, ads_real* result);
int acedGetOrient(const ads_point pt, const ACHAR* prompt, ads_real* result);
int acedGetReal(const ACHAR* prompt, ads_real* result);
int acedGetInt(const ACHAR* prompt, int* result);
// cronly != 0: blanks belong to the text (only Enter ends it). The buffer
// holds bufLen characters including the terminator; longer input is cut
// and RTINPUTTRUNCATED returned.
int acedGetString(int cronly, const ACHAR* prompt, ACHAR* result, size_t bufLen);
int acedGetKword(const ACHAR* prompt, ACHAR* result, size_t bufLen);
// The keyword or arbitrary text of the last RTKWORD answer.
int acedGetInput(ACHAR* str, size_t bufLen);
int acedEntSel(const ACHAR* prompt, ads_name entres, ads_point ptres);
int acedNEntSel(const ACHAR* prompt, ads_name entres, ads_point ptres, ads_point xformres[4],
                resbuf** refstkres);
int acedNEntSelP(const ACHAR* prompt, ads_name entres, ads_point ptres, int pickflag, ads_matrix xformres,
                 resbuf** refstkres);

template <size_t N> inline int acedGetString(int cronly, const ACHAR* prompt, ACHAR (&buf)[N]) {
    return acedGetString(cronly, prompt, buf, N);
}
template <size_t N> inline int acedGetKword(const ACHAR* prompt, ACHAR (&buf)[N]) {
    return acedGetKword(prompt, buf, N);
}
template <size_t N> inline int acedGetInput(ACHAR (&buf)[N]) {
    return acedGetInput(buf, N);
}

// --- coordinates ----------------------------------------------------------
bool acdbUcs2Wcs(const ads_point p, ads_point q, bool vec);
bool acdbWcs2Ucs(const ads_point p, ads_point q, bool vec);
int acedTrans(const ads_point pt, const resbuf* from, const resbuf* to, int disp, ads_point result);
ads_real acutAngle(const ads_point pt1, const ads_point pt2);
ads_real acutDistance(const ads_point pt1, const ads_point pt2);
void acutPolar(const ads_point pt, ads_real angle, ads_real dist, ads_point ptres);
// Object snap of a point (UCS) with a mode text such as "_END" or "_CEN".
int acedOsnap(const ads_point pt, const ACHAR* mode, ads_point result);

// --- wild-card matching ----------------------------------------------------
// RTNORM when the text matches the pattern (LISP's wcmatch: case counts; ","
// alternatives, "~" negation, "#" "@" "." "*" "?" "[...]" "`"), else RTERROR.
int acutWcMatch(const ACHAR* string, const ACHAR* pattern);

// --- system variables -----------------------------------------------------
int acedGetVar(const ACHAR* sym, resbuf* result);
int acedSetVar(const ACHAR* sym, const resbuf* val);

// --- messages ---------------------------------------------------------------
int acutPrintf(const ACHAR* format, ...);
int acutVPrintf(const ACHAR* format, va_list args);
int acedPrompt(const ACHAR* str);
int acedAlert(const ACHAR* str);
// The 8-bit form: the text in the ANSI code page.
int acedAlert(const char* str);
int acedRedraw(const ads_name ent, int mode);
int acedUpdateDisplay();
int ads_regen();
int acedSetStatusBarProgressMeter(const ACHAR* label, int minPos, int maxPos);
int acedSetStatusBarProgressMeterPos(int pos);
void acedRestoreStatusBar();

// --- commands from code -------------------------------------------------------
// acedCommandS(RTSTR, L"_line", RT3DPOINT, p1, RT3DPOINT, p2, RTSTR, L"", RTNONE)
int acedCommandS(int rtype, ...);
int acedCmdS(const resbuf* rb);
// Queues a LISP expression to run after the current command.
int ads_queueexpr(const ACHAR* expr);
// Posts text as command-line input of the current document; "CANCELCMD"
// cancels the running command (two ESCs).
bool acedPostCommand(const ACHAR* cmd);
// 1 when the user asked to break (an ESC waits in the queued input; it is
// taken), else 0.
int acedUsrBrk();
// The OLE lock of the host: one holder at a time.
bool acedSetOLELock(int handle, int flags = 0);
bool acedClearOLELock(int handle);

// --- LISP -------------------------------------------------------------------
int acedDefun(const ACHAR* name, int funcNumber);
int acedUndef(const ACHAR* name, int funcNumber);
int acedRegFunc(int (*fhdl)(), int fcode);
int acedGetFunCode();
resbuf* acedGetArgs();
int acedRetStr(const ACHAR* s);
int acedRetReal(ads_real x);
int acedRetInt(int x);
int acedRetPoint(const ads_point pt);
int acedRetName(const ads_name aname, int type);
int acedRetNil();
int acedRetT();
int acedRetVoid();
int acedRetList(const resbuf* rbuf);
int acedRetVal(const resbuf* rbuf);
int acedInvoke(const resbuf* args, resbuf** result);
int acedGetSym(const ACHAR* sname, resbuf** value);
int acedPutSym(const ACHAR* sname, resbuf* value);

// --- applications -------------------------------------------------------------
// List of the loaded applications' names (RTSTR chain); free with acutRelRb.
resbuf* acedArxLoaded();
int acedArxLoad(const ACHAR* app);
int acedArxUnload(const ACHAR* app);
// Path of the module of the calling application.
const ACHAR* acedGetAppName();

// --- entities (ads level) ---------------------------------------------------
// The entity's data list: -1 name, 0 type, 5 handle, 8 layer, 6 linetype
// and 62 colour when not BYLAYER, then the geometry groups of lines, arcs,
// circles, points, texts and block references. Free with acutRelRb.
resbuf* acdbEntGet(const ads_name ent);
// The same plus the extended data of the applications listed (RTSTR chain).
resbuf* acdbEntGetX(const ads_name ent, const resbuf* apps);
int acdbEntLast(ads_name result);
int acdbEntNext(const ads_name ent, ads_name result);
int acdbEntDel(const ads_name ent);
// A new entity in the current space from a data list (LINE, CIRCLE, ARC,
// POINT, TEXT, ATTDEF, INSERT; layer 8, linetype 6, colour 62, extended data
// behind -3): RTNORM, RTREJ for a list that does not make an entity.
int acdbEntMake(const resbuf* ent);
// Changes the entity named by the list's -1 group after the groups given.
int acdbEntMod(const resbuf* ent);
int acdbEntUpd(const ads_name ent);
// Records of the tables "LAYER", "LTYPE", "BLOCK", "STYLE", "DIMSTYLE",
// "APPID", "UCS", "VIEW", "VPORT" as data lists (0 table, 2 name, 70 flags;
// layers 62 colour, negative when off, and 6 linetype; blocks 10 origin and
// -2 first entity). Null at the end. Free with acutRelRb.
resbuf* acdbTblNext(const ACHAR* tblname, int rewind);
resbuf* acdbTblSearch(const ACHAR* tblname, const ACHAR* sym, int setnext);

// --- selection sets -------------------------------------------------------------
int acedSSGet(const ACHAR* str, const void* pt1, const void* pt2, const resbuf* filter, ads_name ss);
int acedSSFree(const ads_name sname);
int acedSSLength(const ads_name sname, Adesk::Int32* len);
int acedSSName(const ads_name ss, Adesk::Int32 i, ads_name entres);
int acedSSAdd(const ads_name ename, const ads_name sname, ads_name result);
int acedSSDel(const ads_name ename, const ads_name ss);
int acedSSMemb(const ads_name ename, const ads_name ss);
int acedSSSetFirst(const ads_name pset, const ads_name unused);
int acedSSGetFirst(resbuf** gset, resbuf** pset);
int acedXformSS(const ads_name ssname, ads_matrix genmat);

// --- drag and transient graphics -----------------------------------------------
// The callback gets the cursor (UCS) and fills a transform; RTNORM applies it.
int acedDragGen(const ads_name ss, const ACHAR* pmt, int cursor, int (*scnf)(ads_point pt, ads_matrix mt),
                ads_point p);
int acedGrDraw(const ads_point from, const ads_point to, int color, int hl);

// --- file dialogs -------------------------------------------------------------
// The file dialog is answered like every other input: a file name typed at
// the prompt "<title> <default>: " (blanks allowed; Enter takes the default,
// Esc cancels). Flags: 1 a new file (an existing one is confirmed unless 32
// is set), 16 the default names a folder. An existing file is required when
// bit 1 is not set. result->resval.rstring is allocated (free it with the
// resbuf, or acutRelRb on a copy).
int acedGetFileD(const ACHAR* title, const ACHAR* defawlt, const ACHAR* ext, int flags, resbuf* result);
int acedGetFileNavDialog(const ACHAR* title, const ACHAR* defawlt, const ACHAR* ext, const ACHAR* dlgname,
                         int flags, resbuf** result);

// The in-place editor of a multi-line text (open for write): the new
// contents are read from the input source ("MText <old>: ", Enter keeps
// them). RTNORM when the contents were taken, RTCAN when cancelled.
class AcDbMText;
int acedEditMTextInteractive(AcDbMText* mtext, bool useNewUI = false, bool allowTabs = false);

// --- support files -----------------------------------------------------------
// A file by name: as given, then in the drawing's folder, the current folder,
// the folders of the support path and the program's folder. The full path
// (Windows-style inside the root) goes into result (len characters).
int acedFindFile(const ACHAR* fname, ACHAR* result, size_t len);

// --- viewports ------------------------------------------------------------------
AcDbObjectId acedGetCurViewportObjectId();
// Pixel extents of a viewport's window: the drawing window is 1200 x 800
// pixels here (VIEWSIZE is its height in drawing units).
bool acgsGetViewportInfo(int vpNum, int& left, int& bottom, int& right, int& top);
int acedVports(resbuf** vlist);
