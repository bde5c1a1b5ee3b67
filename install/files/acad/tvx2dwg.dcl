// Dialogs of the Tarvix import.

// Pattern, scale, angle, spacing, double hatching and colour of a Tarvix
// hatch that brings a pattern element of its own.
HatchPat : dialog {
  label = "Schraffurmuster";
  : row {
    : column {
      : boxed_radio_column {
        key = "pattern_type";
        label = "Mustertyp";
        : radio_button { key = "0"; label = "Vordefiniert"; }
        : radio_button { key = "1"; label = "Benutzerdefiniert"; }
        : radio_button { key = "2"; label = "Eigenes Muster"; }
      }
      : popup_list { key = "pattern_name"; label = "Muster:"; edit_width = 16; }
      : edit_box { key = "pattern_custom"; label = "Eigenes Muster:"; edit_width = 16; edit_limit = 2035; }
    }
    : image { key = "pattern_img"; width = 16; aspect_ratio = 1.0; color = -2; }
  }
  : boxed_column {
    label = "Werte";
    : edit_box { key = "hatch_scale"; label = "Maßstab:"; edit_width = 12; }
    : edit_box { key = "hatch_angle"; label = "Winkel:"; edit_width = 12; }
    : edit_box { key = "hatch_spacing"; label = "Abstand:"; edit_width = 12; }
    : toggle { key = "d_hatch"; label = "Doppelt schraffieren"; }
  }
  : row {
    : button { key = "hatch_color"; label = "Farbe..."; }
    : image_button { key = "hatch_color_img"; width = 4; aspect_ratio = 1.0; color = 256; }
    : text { key = "hatch_color_txt"; width = 6; }
  }
  : toggle { key = "hatch_reg"; label = "Für gleiche Muster merken"; }
  ok_cancel;
}
