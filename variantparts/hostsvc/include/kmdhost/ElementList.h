// The element list of an evaluated variant: one record per drawing element in
// the order evaluated, read back by the insertion and the assembly builder.
// There is one list in the module.
#pragma once

// Kind and id of an assembly's opening and closing records.
inline constexpr int kAssemblyMarkKind = -333;
inline constexpr int kAssemblyMarkId = -1;

// 1, or 0 when memory runs out (the record is dropped). The read cursor goes
// to the first record before appending, to nothing when the list was empty.
int InserterListAppend(int kind, int lineClass, int componentKind, int componentId, double v1, double v2,
                       double v3, double v4, double v5, double v6, const wchar_t* text, const wchar_t* tag,
                       int faceFlag);
// The record under the cursor and 1 (the cursor moves on), or 0 at the end.
// Every output may be null; text and tag are null when the record has none
// and stay valid until the list is cleared.
int InserterListNext(int* kind, int* lineClass, int* faceFlag, double values[6], const wchar_t** text,
                     const wchar_t** tag, int* componentKind, int* componentId);
// Puts the cursor on the first record; 1 when the list is not empty.
int InserterListRewind();
int InserterListEmpty();
void InserterListClear();
