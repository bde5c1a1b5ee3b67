// hatch dialog
@include "base.dcl"
my_edit : edit_box { edit_width = 10; edit_limit = 12; }

HatchPat : dialog {
  label = "Schraffur";
  : boxed_radio_row {
    key = "pattern_type";
    label = "Typ";
    : radio_button { key = "0"; label = "Muster"; value = "1"; }
    : radio_button { key = "1"; label = "Benutzer"; }
    : radio_button { key = "2"; label = "Eigenes"; }
  }
  : popup_list { key = "pattern_name"; }
  : my_edit { key = "pattern_custom"; edit_limit = 2035; }
  : my_edit { key = "hatch_scale"; label = "Faktor"; }
  : toggle { key = "d_hatch"; label = "Doppelt"; }
  : image_button { key = "pattern_img"; width = 10; aspect_ratio = 1.0; color = 0; }
  : slider { key = "level"; min_value = -99; max_value = 99; }
  : list_box { key = "rows"; list = "a\nb\nc"; multiple_select = true; }
  spacer_1;
  ok_cancel_help;
}
Other : dialog { ok_only; }
