\ Real arithmetic and comparisons, 300 thousand iterations.
: BENCH  0.0E0  300000 0 DO  1.5E0 F+ 2.0E0 F* 3.0E0 F/ 0.5E0 F-  LOOP  0.0E0 F< DROP ;
