// The joint component table: the text file beside a joint library that lists,
// for each of the nine joint components, the entries the user can choose
// from and which entries fit together. One table is loaded at a time; the
// selection of one entry per component filters the other components' lists.
#pragma once

#include <string>
#include <string_view>

// Components: 0 screw, 1 first disk, 2 second disk, 3 first shaft, 4 second
// shaft, 5 third disk, 6 fourth disk, 7 first nut, 8 second nut.
inline constexpr int kJointComponents = 9;

// Frees the previous table and reads the file; 1, or 0 after a report.
// Reports go to standard output and to the command line.
int JointTableLoad(const wchar_t* path);
// The same over the bytes of a file (`path` only names it in reports).
int JointTableLoadBytes(std::string_view bytes, const wchar_t* path);
void JointTableFree();

// n < 0 clears the selected flag; otherwise the n-th available entry becomes
// the selection (the flag stays cleared when there is none).
void JointTableSelect(int component, int n);
// The selected entry's position among the available ones (0 when it is not
// available); sets or clears the selected flag accordingly.
int JointTableSelectedPosition(int component);
// The names of the available entries one by one (restart != 0: the first);
// an entry without a name gives two blanks; null after the last.
const wchar_t* JointTableEntryName(int component, int restart);
// The n-th available entry's name, variant text (null when absent or when
// there is no such entry) and rotation in degrees (0 then).
const wchar_t* JointTableNameAt(int component, int n);
const wchar_t* JointTableVariantAt(int component, int n);
double JointTableRotationAt(int component, int n);
// The number of available entries.
int JointTableAvailableCount(int component);
// 1 when neither the selection nor the sequence of available entries changed
// since the previous call for the component, else 0; updates the caches
// (only the selection's when the selection changed).
int JointTableListChanged(int component);

// The label of a component (language text with its default), and its list
// and picture tiles of the joint dialog.
const wchar_t* JointComponentLabel(int component);
const wchar_t* JointComponentListTile(int component);
const wchar_t* JointComponentIconTile(int component);
