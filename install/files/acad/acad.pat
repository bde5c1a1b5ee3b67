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
*CROSS,A series of crosses
0, 0, 0, 6.35, 6.35, 3.175, -9.525
90, 1.5875, -1.5875, 6.35, 6.35, 3.175, -9.525
*DASH,Dashed lines
0, 0, 0, 3.175, 3.175, 3.175, -3.175
*DOTS,A series of dots
0, 0, 0, 0.79375, 1.5875, 0, -1.5875
*EARTH,Earth or ground (subterranean)
0, 0, 0, 6.35, 6.35, 6.35, -6.35
0, 0, 2.38125, 6.35, 6.35, 6.35, -6.35
0, 0, 4.7625, 6.35, 6.35, 6.35, -6.35
90, 0.79375, 5.55625, 6.35, 6.35, 6.35, -6.35
90, 3.175, 5.55625, 6.35, 6.35, 6.35, -6.35
90, 5.55625, 5.55625, 6.35, 6.35, 6.35, -6.35
*GRASS,Grass area
90, 0, 0, 17.96, 17.96, 4.7625, -31.16
45, 0, 0, 0, 25.4, 4.7625, -20.64
135, 0, 0, 0, 25.4, 4.7625, -20.64
*HEX,Hexagons
0, 0, 0, 0, 5.4993, 3.175, -6.35
120, 0, 0, 0, 5.4993, 3.175, -6.35
60, 3.175, 0, 0, 5.4993, 3.175, -6.35
*HONEY,Honeycomb pattern
0, 0, 0, 4.7625, 2.74963, 3.175, -6.35
120, 0, 0, 4.7625, 2.74963, 3.175, -6.35
60, 0, 0, 4.7625, 2.74963, -6.35, 3.175
*LINE,Parallel horizontal lines
0, 0, 0, 0, 3.175
*NET,Horizontal / vertical grid
0, 0, 0, 0, 3.175
90, 0, 0, 0, 3.175
*NET3,Network pattern 0-60-120
0, 0, 0, 0, 3.175
60, 0, 0, 0, 3.175
120, 0, 0, 0, 3.175
*SQUARE,Small aligned squares
0, 0, 0, 0, 3.175, 3.175, -3.175
90, 0, 0, 0, 3.175, 3.175, -3.175
*STARS,Star of David
0, 0, 0, 0, 5.4993, 3.175, -3.175
60, 0, 0, 0, 5.4993, 3.175, -3.175
120, 1.5875, 2.74963, 0, 5.4993, 3.175, -3.175
*STEEL,Steel material
45, 0, 0, 0, 3.175
45, 0, 1.5875, 0, 3.175
*SWAMP,Marshy area
0, 0, 0, 12.7, 21.997, 3.175, -22.225
90, 1.5875, 0, 21.997, 12.7, 1.5875, -42.4
*TRIANG,Equilateral triangles
60, 0, 0, 4.7625, 8.24889, 4.7625, -4.7625
120, 0, 0, 4.7625, 8.24889, 4.7625, -4.7625
0, -2.38125, 4.12445, 4.7625, 8.24889, 4.7625, -4.7625
*ZIGZAG,Staircase effect
0, 0, 0, 3.175, 3.175, 3.175, -3.175
90, 3.175, 0, 3.175, 3.175, 3.175, -3.175
*ISO02W100,ISO line type 02 for pen width 1.0
0, 0, 0, 0, 5, 12, -3
*ISO03W100,ISO line type 03 for pen width 1.0
0, 0, 0, 0, 5, 12, -18
*ISO04W100,ISO line type 04 for pen width 1.0
0, 0, 0, 0, 5, 24, -3, 0.5, -3
*ISO05W100,ISO line type 05 for pen width 1.0
0, 0, 0, 0, 5, 24, -3, 0.5, -3, 0.5, -3
*ISO06W100,ISO line type 06 for pen width 1.0
0, 0, 0, 0, 5, 24, -3, 0.5, -3, 0.5, -3, 0.5, -3
*ISO07W100,ISO line type 07 for pen width 1.0
0, 0, 0, 0, 5, 0.5, -3
*ISO08W100,ISO line type 08 for pen width 1.0
0, 0, 0, 0, 5, 24, -3, 6, -3
*ISO09W100,ISO line type 09 for pen width 1.0
0, 0, 0, 0, 5, 24, -3, 6, -3, 6, -3
*ISO10W100,ISO line type 10 for pen width 1.0
0, 0, 0, 0, 5, 12, -3, 0.5, -3
*ISO11W100,ISO line type 11 for pen width 1.0
0, 0, 0, 0, 5, 12, -3, 12, -3, 0.5, -3
*ISO12W100,ISO line type 12 for pen width 1.0
0, 0, 0, 0, 5, 12, -3, 0.5, -3, 0.5, -3
*ISO13W100,ISO line type 13 for pen width 1.0
0, 0, 0, 0, 5, 12, -3, 12, -3, 0.5, -3, 0.5, -3
*ISO14W100,ISO line type 14 for pen width 1.0
0, 0, 0, 0, 5, 12, -3, 0.5, -3, 0.5, -3, 0.5, -3
*ISO15W100,ISO line type 15 for pen width 1.0
0, 0, 0, 0, 5, 12, -3, 12, -3, 0.5, -3, 0.5, -3, 0.5, -3
