*ANSI31, ANSI Iron, Brick, Stone masonry
45, 0,0, 0,3.175
*DASH,Dashed lines
0, 0,0, 0,3.175, 3.175,-1.5875
