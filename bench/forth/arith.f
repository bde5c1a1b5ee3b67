\ Integer arithmetic and comparisons, one million iterations.
: STEP ( acc i -- acc' )  DUP 3 * 7 + 5 MOD SWAP 2 / + + ;
: BENCH  0 1000000 0 DO I STEP DUP 1000000 > IF 1000000 - THEN LOOP DROP ;
