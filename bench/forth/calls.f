\ Colon-word calls: a call tree of depth five, and a doubly recursive
\ Fibonacci reached through an execution token (no RECURSE needed).
: C1 ;
: C2 C1 C1 ;
: C3 C2 C2 ;
: C4 C3 C3 ;
: C5 C4 C4 ;
: TREE  100000 0 DO C5 LOOP ;
VARIABLE FIB-XT
: FIB ( n -- f )  FIB-XT @ EXECUTE ;
: (FIB) ( n -- f )  DUP 2 < IF EXIT THEN  DUP 1- FIB  SWAP 2 - FIB + ;
' (FIB) FIB-XT !
: BENCH  TREE 25 FIB DROP ;
