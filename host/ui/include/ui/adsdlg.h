// The host's DCL dialog functions. Dialog files are read with the DCL reader
// (ui/DclParser.h); a file that does not read is reported on the command line
// ("Error in dialog file ...") and ads_load_dialog fails with RTERROR.
// ads_load_dialog finds a file by its name or path, then in the folders of
// the environment variable ACAD (separated by ';'), then along the host's
// support path.
//
// ads_start_dialog is modal: the user's actions come from the input source
// (see ui/DialogDriver.h), with tile keys as the targets:
//   set <key> <value>   edit box, slider, toggle ("0"/"1"), list and popup
//                       (row index), radio cluster (key of a radio button);
//                       the tile's action gets reason 1
//   press <key>         button, image button ("press img 10 20": the point),
//                       toggle (flips), radio button (chosen)
//   check / uncheck <key>, select <key> <row>..., dblclick <key> <row> (reason 4)
//   ok | cancel         the default (is_default) / cancel (is_cancel) button
// Enter is the default button, Esc and the end of the input the cancel
// button. Disabled tiles (ads_mode_tile 1) refuse actions.
#pragma once

#include "db/Adesk.h"
#include "db/resbuf.h"
#include "win/WinBitmap.h"

using ads_hdlg = void*;
using ads_htile = void*;

struct ads_callback_packet {
    ads_hdlg dialog;
    ads_htile tile;
    ACHAR* value;
    void* client_data;
    int reason;
    long x;
    long y;
};
using CLIENTFUNC = void (*)(ads_callback_packet* cpkt);
#define NULLCB ((CLIENTFUNC)0)

inline constexpr int DLGCANCEL = 0;
inline constexpr int DLGOK = 1;
inline constexpr int DLGALLDONE = -1;
inline constexpr int DLGSTATUS = 2;
inline constexpr int CBR_SELECT = 1;
inline constexpr int CBR_LOST_FOCUS = 2;
inline constexpr int CBR_DRAG = 3;
inline constexpr int CBR_DOUBLE_CLICK = 4;
inline constexpr int MODE_ENABLE = 0;
inline constexpr int MODE_DISABLE = 1;
inline constexpr int MODE_SETFOCUS = 2;
inline constexpr int MODE_SETSEL = 3;
inline constexpr int MODE_FLIP = 4;
inline constexpr short LIST_CHANGE = 1;
inline constexpr short LIST_APPEND = 2;
inline constexpr short LIST_NEW = 3;
inline constexpr int TILE_STR_LIMIT = 255;
// Special image colours.
inline constexpr short BGLCOLOR = -2;
inline constexpr short DBGLCOLOR = -15;
inline constexpr short DFGLCOLOR = -16;
inline constexpr short LINELCOLOR = -18;

int ads_load_dialog(const ACHAR* dclfile, int* dcl_id);
int ads_unload_dialog(int dcl_id);
int ads_new_dialog(const ACHAR* dlgname, int dcl_id, CLIENTFUNC def_callback, ads_hdlg* hdlg);
int ads_new_positioned_dialog(const ACHAR* dlgname, int dcl_id, CLIENTFUNC def_callback, int x, int y,
                              ads_hdlg* hdlg);
int ads_start_dialog(ads_hdlg hdlg, int* status);
int ads_done_dialog(ads_hdlg hdlg, int status);
int ads_done_positioned_dialog(ads_hdlg hdlg, int status, int* x_result, int* y_result);
int ads_term_dialog();
int ads_action_tile(ads_hdlg hdlg, const ACHAR* key, CLIENTFUNC tileaction);
int ads_set_tile(ads_hdlg hdlg, const ACHAR* key, const ACHAR* value);
// maxlen characters including the terminator; a longer value is cut.
int ads_get_tile(ads_hdlg hdlg, const ACHAR* key, ACHAR* value, int maxlen);
int ads_get_attr(ads_hdlg hdlg, const ACHAR* key, const ACHAR* attr, ACHAR* value, int len);
int ads_get_attr_string(ads_htile tile, const ACHAR* attr, ACHAR* value, int len);
int ads_mode_tile(ads_hdlg hdlg, const ACHAR* key, int mode);
int ads_client_data_tile(ads_hdlg hdlg, const ACHAR* key, void* clientdata);
int ads_start_list(ads_hdlg hdlg, const ACHAR* key, short operation, short index);
int ads_add_list(const ACHAR* item);
int ads_end_list();
int ads_start_image(ads_hdlg hdlg, const ACHAR* key);
int ads_fill_image(short x1, short y1, short width, short height, short color);
int ads_vector_image(short x1, short y1, short x2, short y2, short color);
int ads_slide_image(short x1, short y1, short width, short height, const ACHAR* slnam);
int ads_end_image();
int ads_dimensions_tile(ads_hdlg hdlg, const ACHAR* key, short* cx, short* cy);
