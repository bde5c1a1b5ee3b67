// The plug-in's DCL dialogs: definitions held as text lines (apostrophes
// standing for double quotes, "@NNN" for label NNN), written with their labels
// to the temporary dialog file, loaded into the host and the file deleted.
#pragma once

#include <string>

inline constexpr int kDclLabelCount = 60;

// A label table of kDclLabelCount owned texts (null when unset).
using DclLabelTable = wchar_t* [kDclLabelCount];

void DclClearLabels(wchar_t** table, int n);
// Stores a copy of the text in entry i (a null text leaves it null); 1, or 0
// when i is outside 0..n-1 or memory runs out.
int DclSetLabel(wchar_t** table, int n, int i, const wchar_t* text);
void DclFreeLabels(wchar_t** table, int n);

// Writes the definition with its labels, loads it and deletes the file; 1
// with the dialog id in dclId, 0 when an argument is null or a step fails.
int DclPrepareDialog(wchar_t** labels, const wchar_t* const* lines, int* dclId);

// The same without label substitution (labels null): the language dialog.
int DclLoadDefinition(wchar_t* const* labels, const wchar_t* const* lines, int* dclId);

// The definition text as it is written: apostrophes as double quotes, label
// references replaced (a label's double quotes and backslashes escaped), or
// left as they are when labels is null. Each label reference that cannot be
// filled is alerted and written as "<invalid>".
std::wstring DclDefinitionText(wchar_t* const* labels, const wchar_t* const* lines);

// A language text and its built-in default, as a dialog's label or a message.
struct KmdTextRef {
    int id;
    const wchar_t* text;
};

// The language text of a reference (LangGetText without prefix and suffix).
const wchar_t* KmdText(const KmdTextRef& ref);

// Fills a label table with the language texts of `refs` (entry i from refs[i]),
// prepares the definition and frees the labels; as DclPrepareDialog.
int DclPrepareLabelled(const KmdTextRef* refs, int count, const wchar_t* const* lines, int* dclId);
