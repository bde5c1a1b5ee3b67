\ An empty counted loop and one that sums its index: 10 million iterations.
: EMPTY-LOOP  10000000 0 DO LOOP ;
: SUM-LOOP  0 10000000 0 DO I + LOOP DROP ;
: BENCH  EMPTY-LOOP SUM-LOOP ;
