p0 : row { : text { label = "x"; } }
p1 : row { : p0 { } : p0 { } }
d : dialog { label = "D"; : p1 { } ok_cancel; }
