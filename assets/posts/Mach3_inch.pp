+ ================================================================
+ Mach2/3 with automatic tool changer, arcs (inch)
+ Mirsel post-processor: how G-code is spelled for this controller.
+ Lines starting with + are comments. Settings are KEY = VALUE.
+ Copy this file into your own posts folder to change it, or start
+ a new post with POST_BASE = Mach3_inch to change only a few lines.
+ ================================================================

+ ----------------------------------------------------------------
+ Settings: the name shown in the post list, the output file's
+ extension, the units and the line ending ([13][10] is CR LF).
+ RAPID_RATE (mm/min) is used for time estimates.
+ ----------------------------------------------------------------
POST_NAME = "Mach2/3 ATC Arcs (inch) (*.txt)"
FILE_EXTENSION = "txt"
UNITS = "INCHES"
LINE_ENDING = "[13][10]"
RAPID_RATE = 3000
SPINUP_TIME = 8
LINE_NUMBER_START = 10
LINE_NUMBER_INCREMENT = 10
LINE_NUMBER_MAXIMUM = 999999

+ ----------------------------------------------------------------
+ Variables: VAR NAME = [id|flags|prefix|format|multiplier]
+   id      the token written in brackets in the blocks below
+   flags   A = always print, C = print only when the value changed
+   prefix  text printed before the number
+   format  m.n = at least m digits before the point, n after it
+   multiplier (optional) applied to the value before printing
+ ----------------------------------------------------------------
VAR LINE_NUMBER = [N|A|N|1.0]
VAR SPINDLE_SPEED = [S|A|S|1.0]
VAR POWER = [P|A|P|1.0]
VAR FEED_RATE = [F|A|F|1.2]
VAR PLUNGE_RATE = [FP|A|F|1.2]
VAR CUT_RATE = [FC|A|F|1.2]
VAR X_POSITION = [X|C|X|1.4]
VAR Y_POSITION = [Y|C|Y|1.4]
VAR Z_POSITION = [Z|C|Z|1.4]
VAR ARC_CENTRE_I_INC_POSITION = [I|A|I|1.4]
VAR ARC_CENTRE_J_INC_POSITION = [J|A|J|1.4]
VAR ARC_CENTRE_I_ABS_POSITION = [IA|A|I|1.4]
VAR ARC_CENTRE_J_ABS_POSITION = [JA|A|J|1.4]
VAR ARC_RADIUS = [R|A|R|1.4]
VAR ARC_MID_X = [XM|A|X|1.4]
VAR ARC_MID_Y = [YM|A|Y|1.4]
VAR ARC_MID_Z = [ZM|A|Z|1.4]
VAR ARC_START_X = [XS|A|X|1.4]
VAR ARC_START_Y = [YS|A|Y|1.4]
VAR ARC_ANGLE = [ANG|A||1.4]
VAR X_HOME_POSITION = [XH|A|X|1.4]
VAR Y_HOME_POSITION = [YH|A|Y|1.4]
VAR Z_HOME_POSITION = [ZH|A|Z|1.4]
VAR SAFE_Z_HEIGHT = [SAFEZ|A|Z|1.4]
VAR TOOL_NUMBER = [T|A||1.0]
VAR PREVIOUS_TOOL_NUMBER = [TP|A||1.0]
VAR SPINUP_TIME = [SPINUP|A|P|1.1]
VAR DWELL = [DWELL|A|P|1.2]
VAR X_LENGTH = [XLENGTH|A||1.4]
VAR Y_LENGTH = [YLENGTH|A||1.4]
VAR Z_LENGTH = [ZLENGTH|A||1.4]
VAR X_MIN = [XMIN|A||1.4]
VAR Y_MIN = [YMIN|A||1.4]
VAR Z_MIN = [ZMIN|A||1.4]
VAR X_MAX = [XMAX|A||1.4]
VAR Y_MAX = [YMAX|A||1.4]
VAR Z_MAX = [ZMAX|A||1.4]
VAR X_ORIGIN_POS = [X_ORIGIN_POS|A||1.4]
VAR Y_ORIGIN_POS = [Y_ORIGIN_POS|A||1.4]

+ ----------------------------------------------------------------
+ Blocks: the lines written at each point of the program. Each
+ quoted line is written as it stands, with every [token] replaced
+ by its value.
+ ----------------------------------------------------------------

+ Start of the program.
begin HEADER
"[N](Mirsel - [POST_NAME])"
"[N](File: [FILE_NAME])"
"[N](Created: [DATE] [TIME])"
"[N](Material: [XLENGTH] x [YLENGTH] x [ZLENGTH] inch, Z zero at [Z_ORIGIN])"
"[N](Toolpath: [TOOLPATHS_OUTPUT])"
"[N](Tool: [TOOLS_USED])"
"[N]G20"
"[N]G90"
"[N]G17"
"[N]G0[ZH]"
"[N]T[T]M6"
"[N]G0[XH][YH]"
"[N][S]M3"
"[N]G4[SPINUP]"

+ Start of each toolpath.
begin NEW_SEGMENT
"[N](Toolpath: [TOOLPATH_NAME])"
"[N][S]M3"

+ Between toolpaths whose tool numbers differ.
begin TOOLCHANGE
"[N]M5"
"[N]G0[ZH]"
"[N]M6T[T]"

+ After a tool change: let the spindle come up to speed.
begin TOOLCHANGE_DWELL
"[N]G4[SPINUP]"

+ Rapid travel.
begin RAPID_MOVE
"[N]G0[X][Y][Z]"

+ Straight up out of the material.
begin RETRACT_MOVE
"[N]G0[X][Y][Z]"

+ The first straight cut of a run, with its feed rate.
begin FIRST_FEED_MOVE
"[N]G1[X][Y][Z][F]"

+ The straight cuts that follow.
begin FEED_MOVE
"[N]G1[X][Y][Z]"

+ Straight down into the material at the plunge rate.
begin PLUNGE_MOVE
"[N]G1[X][Y][Z][FP]"

+ Clockwise arcs (I and J relative to the arc's start).
begin FIRST_CW_ARC_MOVE
"[N]G2[X][Y][Z][I][J][F]"

begin CW_ARC_MOVE
"[N]G2[X][Y][Z][I][J]"

+ Counter-clockwise arcs.
begin FIRST_CCW_ARC_MOVE
"[N]G3[X][Y][Z][I][J][F]"

begin CCW_ARC_MOVE
"[N]G3[X][Y][Z][I][J]"

+ A pause at the bottom of a hole.
begin DWELL_MOVE
"[N]G4[DWELL]"

+ End of the program.
begin FOOTER
"[N]G0[ZH]"
"[N]G0[XH][YH]"
"[N]M5"
"[N]M30"
