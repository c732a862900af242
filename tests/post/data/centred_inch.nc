; a rectangle round the origin, in inches, without a stock comment
G20
G0 Z0.2
G0 X-2 Y-1
G1 Z-0.25 F20
G1 X2
G1 Y1
G1 X-2
G1 Y-1
G0 Z0.2
M30
