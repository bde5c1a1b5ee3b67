// Evaluating a variant into the element list: the code program stepped with
// its input and choice requests answered by dialogs or a given length, the
// element tag's texts of the choice, the data list dialog and the display of
// the engine's error texts.
#pragma once

#include "ui/adsdlg.h"

// 1 on success, 0 on an engine error (its text printed, the lists empty).
// `givenLength` (may be null) answers the first request of the evaluation.
int EvaluateVariant(const wchar_t* libraryName, const wchar_t* variantName, const wchar_t* selectorName,
                    int view, int groupSwitch, int regionsOff, int selectionIndex, int editMode,
                    const double* givenLength);
// 1 when `text` is not a number (not a whole one with `whole`): a dialog's
// numeric field refuses it with the alert "Bitte eine Zahl eingeben." or
// "Bitte eine ganze Zahl eingeben."; 0 for a number.
int AlertNotANumber(const wchar_t* text, bool whole);
// The longest length a numeric request takes.
inline constexpr double kLongestLength = 1e6;
// 1 when `text` is no length: not a number (alerted as above), or not
// above 0 and at most kLongestLength (alerted so); 0 for a length.
int AlertNotALength(const wchar_t* text);
int EmitElement(int kind, int lineClass, double v1, double v2, double v3, double v4, double v5, int faceFlag,
                const wchar_t* text, const wchar_t* tag);
// Answers the current choice request with the first option above `length`.
int FindValueDirect(double length);
// 1 OK (buffer updated), 5 measure, 0 cancel or definition not loadable, -1
// when the dialog cannot be shown. The buffer holds the preset on entry.
int InputDialog(const wchar_t* prompt, wchar_t* buffer, int bufferChars, int editMode);
// 1 an option chosen, 0 cancel or not loadable, -1 not shown.
// `preset`: the option chosen first (the first one when null or not among them).
int ChoiceDialog(int editMode, const wchar_t* preset = nullptr);
int DataListDialog();
void DataListReset();
void DataListClear();
// The element list, the face tracer's lists and the placement matrices.
void ClearElementLists();

void PrintLibError(int code);
void PrintFormulaError(int code);
void ShowLibErrorText(ads_hdlg dialog, int code);
void ShowFormulaErrorText(ads_hdlg dialog, int code);
void ClearMessages(ads_hdlg dialog);
