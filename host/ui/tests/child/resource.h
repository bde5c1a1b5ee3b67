// Resource ids of the test dialog program.
#define IDD_NAME 102
#define IDC_NAME 1000
#define IDS_TITLE 200
