// The two button dialogs: the management menu normmanage of C:fKMD and the
// options normselopts of the main and joint dialogs.
#pragma once

// 1 make, 2 edit, 3 properties, 4 hide; -1 cancel or not shown; 0 definition not loadable.
int ManageDialog();
// 1 line types, 2 attributes, 3 language; -1 cancel or not shown; 0 definition not loadable.
int OptionsDialog();
