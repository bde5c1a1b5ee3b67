;; Hatch pattern definitions of the host.
;; *NAME,description, then one line per line family:
;; angle, origin x, origin y, offset along, offset across [, dash, gap ...]
;
*SOLID,Solid fill
45, 0, 0, 0, 3.175
*ANGLE,Angle steel
0, 0, 0, 0, 6.985, 5.08, -1.905
90, 0, 0, 0, 6.985, 5.08, -1.905
*ANSI31,ANSI iron, brick, stone masonry
45, 0, 0, 0, 3.175
*ANSI32,ANSI steel
45, 0, 0, 0, 9.524999999999999
45, 4.762499999999999, 0, 0, 9.524999999999999
*ANSI33,ANSI bronze, brass, copper
45, 0, 0, 0, 6.35
45, 4.762499999999999, 0, 0, 6.35, 3.175, -1.5875
*ANSI34,ANSI plastic, rubber
45, 0, 0, 0, 19.049999999999997
45, 4.762499999999999, 0, 0, 19.049999999999997
45, 9.524999999999999, 0, 0, 19.049999999999997
45, 14.2875, 0, 0, 19.049999999999997
*ANSI35,ANSI fire brick, refractory material
45, 0, 0, 0, 6.35
45, 4.762499999999999, 0, 0, 6.35, 7.9375, -1.5875, 0, -1.5875
*ANSI36,ANSI marble, slate, glass
45, 0, 0, 5.5562499999999995, 3.175, 7.9375, -1.5875, 0, -1.5875
*ANSI37,ANSI lead, zinc, magnesium, sound/heat/elec insulation
45, 0, 0, 0, 3.175
135, 0, 0, 0, 3.175
*ANSI38,ANSI aluminium
45, 0, 0, 0, 3.175
135, 0, 0, 6.35, 3.175, 7.9375, -4.762499999999999
*AR-CONC,Concrete, random dots
50, 0, 0, 26.97, 11.64, 1.905, -19.05
355, 0, 0, -5.08, 15.24, 1.524, -15.24
100, 3.048, 0, 17.78, 9.144, 1.524, -12.7
*BRICK,Brick or masonry-type surface
0, 0, 0, 0, 6.35
90, 0, 0, 0, 12.7, 6.35, -6.35
90, 6.35, 0, 0, 12.7, -6.35, 6.35
*CROSS,A series of cro