+ ================================================================
+ Grbl laser with Z (inch)
+ Mirsel post-processor: how G-code is spelled for this controller.
+ Lines starting with + are comments. Settings are KEY = VALUE.
+ Copy this file into your own posts folder to change it, or start
+ a new post with POST_BASE = Grbl_Laser_Z_inch to change only a few lines.
+ ================================================================

+ ----------------------------------------------------------------
+ Settings: the name shown in the post list, the output file's
+ extension, the units and the line ending ([13][10] is CR LF).
+ RAPID_RATE (mm/min) is used for time estimates.
+ ----------------------------------------------------------------
POST_NAME = "Grbl Laser with Z (inch) (*.gcode)"
FILE_EXTENSION = "gcode"
UNITS = "INCHES"
LINE_ENDING = "[13][10]"
RAPID_RATE = 240
LASER_SUPPORT = "YES"

+ ----------------------------------------------------------------
+ Variables: VAR NAME = [id|flags|prefix|format|multiplier]
+   id      the token written in brackets in the blocks below
+   flags   A = always print, C = print only when the value changed
+   prefix  text printed before the number
+   format  m.n = at least m digits before the point, n after it
+   multiplier (optional) applied to the value before printing
+ ----------------------------------------------------------------
VAR POWER = [P|A|S|1.0|10.0]
VAR FEED_RATE = [F|A|F|1.1]
VAR PLUNGE_RATE = [FP|A|F|1.1]
VAR CUT_RATE = [FC|A|F|1.1]
VAR X_POSITION = [X|C|X|1.4]
VAR Y_POSITION = [Y|C|Y|1.4]
VAR Z_POSITION = [Z|C|Z|1.4]
VAR ARC_CENTRE_I_INC_POSITION = [I|A|I|1.4]
VAR ARC_CENTRE_J_INC_POSITION = [J|A|J|1.4]
VAR X_HOME_POSITION = [XH|A|X|1.4]
VAR Y_HOME_POSITION = [YH|A|Y|1.4]
VAR Z_HOME_POSITION = [ZH|A|Z|1.4]
VAR X_LENGTH = [XLENGTH|A||1.4]
VAR Y_LENGTH = [YLENGTH|A||1.4]

+ ----------------------------------------------------------------
+ Blocks: the lines written at each point of the program. Each
+ quoted line is written as it stands, with every [token] replaced
+ by its value.
+ ----------------------------------------------------------------

+ Start of the program.
begin HEADER
"(Mirsel - [POST_NAME])"
"(File: [FILE_NAME])"
"(Created: [DATE] [TIME])"
"(Material: [XLENGTH] x [YLENGTH] inches)"
"(Toolpath: [TOOLPATHS_OUTPUT])"
"G20"
"G90"
"G17"
"M4 S0"

+ Start of each toolpath.
begin NEW_SEGMENT
"(Toolpath: [TOOLPATH_NAME] - [TOOL_NAME])"

+ Rapid travel with the beam off.
begin RAPID_MOVE
"G0[X][Y][Z]"

+ The first straight cut of a run, with its feed rate and power.
begin FIRST_FEED_MOVE
"G1[X][Y][Z][P][F]"

+ The straight cuts that follow.
begin FEED_MOVE
"G1[X][Y][Z][P]"

+ Clockwise arcs (I and J relative to the arc's start).
begin FIRST_CW_ARC_MOVE
"G2[X][Y][Z][I][J][P][F]"

begin CW_ARC_MOVE
"G2[X][Y][Z][I][J][P]"

+ Counter-clockwise arcs.
begin FIRST_CCW_ARC_MOVE
"G3[X][Y][Z][I][J][P][F]"

begin CCW_ARC_MOVE
"G3[X][Y][Z][I][J][P]"

+ End of the program.
begin FOOTER
"M5 S0"
"G0[XH][YH]"
"M30"
"G0[ZH]"
