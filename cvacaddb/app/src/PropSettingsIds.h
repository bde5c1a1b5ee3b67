// Resource ids of the property settings dialog.
#define IDD_PROPSETTINGS 2004
#define IDC_PROPS_GROUP 1006
#define IDC_PROPS_PEN 1009
#define IDC_PROPS_LAYER 1010
#define IDC_PROPS_LINETYPE 1011
#define IDC_PROPS_LINEWEIGHT 1012
#define IDC_PROPS_SCALE 1013
