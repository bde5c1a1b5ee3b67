// The variant-parts engine: plain functions over one module-wide state (the
// register list, the open library, the selected variant and value, the
// variable walk and the two error registers). Results greater than 0 mean
// success. Texts are engine-owned and stay valid until the next call that
// changes that part of the state. No exception leaves these functions.
#pragma once

// Register file and libraries.
// The folder that register paths are relative to (empty until set).
void RegSetBaseFolder(const wchar_t* folder);
const wchar_t* RegGetBaseFolder();
int RegLoad(const wchar_t* registerPath);
const wchar_t* RegFirstName();
const wchar_t* RegNextName();
const wchar_t* RegFirstPath();
const wchar_t* RegNextPath();
int RegOpenLibrary(int index);
int RegIsJointLibrary(int index);

// Opens a library file by its path (the part of RegOpenLibrary that reads
// the file; the register name stays empty).
int LibOpenFile(const wchar_t* libraryPath);
int LibClose();
int LibReleaseAll();
const wchar_t* LibGetPath();
const wchar_t* LibGetName();
const wchar_t* LibGetJointTableName();

// Variants and values.
const wchar_t* VariantFirstName();
const wchar_t* VariantNextName();
int LibSelectVariant(int index);
const wchar_t* VariantGetName();
int VariantRelease();
const wchar_t* ValueFirstName();
const wchar_t* ValueNextName();
int LibSelectValue(int index);
int ValueRelease();
int VariantIsAssembly(int variantIndex, int view);
int LibGetMatrix(int matrix, double values[16]);
int ViewGetMinX(int view, double* value);
int ViewGetMinY(int view, double* value);
int ViewGetMaxX(int view, double* value);
int ViewGetMaxY(int view, double* value);

// Element run: the variable walk and its requests.
inline constexpr int kElemRequestInput = 15030;
inline constexpr int kElemRequestChoice = 15031;
int ElemFirst(int view);
int ElemNext();
const wchar_t* ChoiceGetTitle();
const wchar_t* ChoiceFirstOption();
const wchar_t* ChoiceNextOption();
int ChoiceSetIndex(int index);
const wchar_t* InputGetPrompt();
int InputSetValue(const wchar_t* value);

// Element run: the code program after the walk. Element kinds, and what the
// values of the current element mean, per kind.
inline constexpr int kElemLine = 10000;      // start x, y, end x, y
inline constexpr int kElemRectangle = 10001; // corner x, y, width, height, rotation
inline constexpr int kElemCircle = 10002;    // centre x, y, radius
inline constexpr int kElemArc = 10003;       // centre x, y, radius, start and end angle
inline constexpr int kElemEllipse = 10004;   // centre x, y, half axes a, b, 0
inline constexpr int kElemText = 10050;      // insertion x, y, height, rotation; text
inline constexpr int kElemAttribute = 10051; // insertion x, y, 0, 0; value text, tag
inline constexpr int kElemAssembly = 10055;  // pen x, y, z; components
inline constexpr int kElemLineClassChange = 10500;
// The preview program of a view: no walk, no text substitution.
int PreviewFirst(int view);
int PreviewNext();
double ElemGetValue1();
double ElemGetValue2();
double ElemGetValue3();
double ElemGetValue4();
double ElemGetValue5();
int ElemGetLineClass();
const wchar_t* ElemGetText();
const wchar_t* ElemGetTag();
// Component `index` (from 0) of the current assembly element: kind, number
// and six values; 0 when there is no such component.
int ElemGetComponent(int index, int* kind, int* number, double values[6]);
int ElemIsFaceEdge();
double PenGetX();
double PenGetY();
double PenGetZ();
int VariantGetRegion();
// Argument > 0: hidden mode on (line classes 1 and 2 draw hidden).
int SetHiddenMode(int on);
// Argument > 0 switches that line class off.
int LineClassSkip1(int off);
int LineClassSkip2(int off);
int LineClassSkip3(int off);
int LineClassSkip4(int off);
int LineClassSkip5(int off);
int LineClassSkip6(int off);
int LineClassSkip7(int off);

// Formulas.
// 1 and the value in `result`, or 0 (result untouched; see FormulaGetError).
int FormulaEvaluate(const wchar_t* formula, double* result);

// Error registers and their texts.
int LibGetError();
int FormulaGetError();
int LibClearError();
int FormulaClearError();
const wchar_t* LibErrorText(int code);
const wchar_t* FormulaErrorText(int code);
// The library error's text, else the formula error's text, else null: what
// the dialogs show in their message tile.
const wchar_t* EngineErrorText();

// Per-library data file.
const wchar_t* DataFileFindVariant(const wchar_t* libraryPath, const wchar_t* variantName, int quiet);
int DataFileGetFlag();
int DataProgramRunning();
int DataProgramStart();

// Where the engine's alert boxes go; the plug-in sets the host's alert here.
// Without a handler alerts are dropped.
using KmdAlertHandler = void (*)(const wchar_t* text);
void KmdSetAlertHandler(KmdAlertHandler handler);

// Where the engine's notes go, one line each: a damaged file it did without
// (an index file read past and rebuilt). The plug-in prints them on the
// command line; without a handler they are dropped.
using KmdNoticeHandler = void (*)(const wchar_t* text);
void KmdSetNoticeHandler(KmdNoticeHandler handler);
