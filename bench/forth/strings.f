\ Byte strings in a buffer: fill, sum and compare, a thousand rounds.
CREATE BUF-A 256 ALLOT
CREATE BUF-B 256 ALLOT
: FILL-BUF ( addr -- )  256 0 DO  I OVER I + C!  LOOP DROP ;
: SUM-BUF ( addr -- n )  0 SWAP 256 0 DO  DUP I + C@ ROT + SWAP  LOOP DROP ;
: SAME? ( -- flag )  -1 256 0 DO  BUF-A I + C@ BUF-B I + C@ = AND  LOOP ;
: BENCH  1000 0 DO  BUF-A FILL-BUF BUF-B FILL-BUF  BUF-A SUM-BUF DROP  SAME? DROP  LOOP ;
