\ Nested counted loops, ten million inner steps, each calling a colon word
\ with MOD, AND and 1+ on the sum of both indices (J).
: MIX ( acc n -- acc' )  7 MOD 3 AND + 1+ ;
: BENCH  0 1000 0 DO  10000 0 DO  I J + MIX  LOOP  LOOP DROP ;
