*A,short
*,empty name
*NOCOMMA
  *INDENTED,x
*CRLF,x
*LAST,no line feed