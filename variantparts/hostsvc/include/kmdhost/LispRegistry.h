// The registry through which the plug-in defines its LISP functions (with
// the hidden listing function), the evaluation of LISP expressions typed at
// prompts, the module list of placement matrices, owned text lists and two
// message operations.
#pragma once

#include <cstddef>

#include "db/resbuf.h"

using CadSysLispFunction = int (*)();

inline constexpr int kLispListingCode = 10;
inline constexpr std::size_t kLispNameChars = 550;

int CadSysRegisterLispFunction(const wchar_t* name, CadSysLispFunction function, const wchar_t* help);
// Name of a code, copied (at most 550 characters); 0 when the code is unknown.
int LispRegistryName(int code, wchar_t* out, std::size_t length);
int LispRegistryCode(CadSysLispFunction function);
// Calls the function of a code (nothing for an unknown code): its result, or 0.
int LispRegistryCall(int code);
// Restart > 0 gives the first entry, else the next; the function, or null at the end.
CadSysLispFunction LispRegistryNext(int restart, int* code, wchar_t* name, wchar_t* help, std::size_t length);
int LispRegistryEmpty();
void LispRegistryClear();
// The hidden listing function.
int Dorvanqualist();

// Expression input.
const wchar_t* StripLispExpression(const wchar_t* text);
int EvalLispPoint(const wchar_t* text, ads_point out);
int EvalLispReal(const wchar_t* text, double* out);
int EvalLispAngle(const wchar_t* text, double* out);
int EvalLispInt(const wchar_t* text, int* out);
int EvalLispEntity(const wchar_t* text, ads_name out);

// Placement matrices (16 reals each, identity when new or missing).
struct PlacementMatrix {
    double m[16];
};
int MatrixListAppend(const PlacementMatrix& matrix);
int MatrixListGet(int i, PlacementMatrix& out);
void MatrixListClear();

// Owned text lists held by the caller through their head.
struct StrList {
    wchar_t* text;
    StrList* next;
};
int StrListAppend(StrList** list, const wchar_t* text, const wchar_t* suffix, int start);
void StrListFree(StrList** list);
const wchar_t* StrListGet(const StrList* list, int i);
const wchar_t* StrListNext(const StrList* list);

int ShowAlert(int ignored, const wchar_t* text);
int ShowPrint(const wchar_t* format, const wchar_t* a = nullptr, const wchar_t* b = nullptr,
              const wchar_t* c = nullptr);

void LispRegistryResetForTests();
