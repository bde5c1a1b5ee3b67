\ Variables and constants: fetch, store and add-store, one million iterations.
VARIABLE COUNTER
VARIABLE TOTAL
7 CONSTANT SEVEN
: BENCH  0 COUNTER !  0 TOTAL !
  1000000 0 DO  1 COUNTER +!  COUNTER @ SEVEN + TOTAL !  LOOP ;
