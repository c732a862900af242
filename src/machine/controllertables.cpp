/*
 * Turns the numbers a Grbl or grblHAL controller speaks in (setting ids, error codes, alarm codes,
 * real-time bytes) into text for people, and builds the "$J=", "G10 L20" and "$n=" lines that go
 * the other way. Each lookup scans a constant table and, when no row matches, still returns a
 * usable text holding the number, so callers need no failure path. A setting's description is
 * taken first from a map the caller passes in and only then from the table here. The command
 * builders return bare lines without a newline and send nothing themselves. No function here keeps
 * state between calls, so they can be called in any order.
 */
#include "machine/controllertables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "machine/protocol.h"

namespace mirsel {
namespace {

// One built-in setting description. The three texts have the same type, so a row with two of them
// swapped still compiles and simply shows wrong. The unit is more than a label: mergedSettingInfo
// compares it with the exact word "mask" to decide how the value is edited, so a bit-mask setting
// must be spelled that way.
struct CatalogRow {
  int32_t id;
  const char* name;
  const char* unit;
  const char* description;
};

// A number with its text, shared by the two error tables and the alarm table so that findText can
// search them all. The texts are string literals, so a pointer taken from a row stays valid for
// the whole run.
struct CodeText {
  int32_t code;
  const char* text;
};

// Pairs a real-time byte with the name shown for it. It is keyed by uint8_t like the argument of
// realtimeName, so bytes from 0x80 up compare as positive numbers and match.
struct ByteLabel {
  uint8_t byte;
  const char* label;
};

// Rows in ascending order of id; a row that only grblHAL has says so first in its description.
const CatalogRow kCatalog[] = {
    {0, "Step pulse time", "microseconds",
     "Sets time length per step. Minimum 3usec."},
    {1, "Step idle delay", "milliseconds",
     "Sets a short hold delay when stopping to let dynamics settle before disabling steppers. Value 255 keeps motors enabled with no delay."},
    {2, "Step pulse invert", "mask",
     "Inverts the step signal. Set axis bit to invert (00000ZYX)."},
    {3, "Step direction invert", "mask",
     "Inverts the direction signal. Set axis bit to invert (00000ZYX)."},
    {4, "Invert step enable pin", "boolean",
     "Inverts the stepper driver enable pin signal."},
    {5, "Invert limit pins", "boolean",
     "Inverts all of the limit input pins."},
    {6, "Invert probe pin", "boolean",
     "Inverts the probe input pin signal."},
    {10, "Status report options", "mask",
     "Alters data included in status reports (bit 0: MPos instead of WPos, bit 1: buffer data)."},
    {11, "Junction deviation", "millimeters",
     "Sets how fast Grbl travels through consecutive motions. Lower value slows it down."},
    {12, "Arc tolerance", "millimeters",
     "Sets the G2 and G3 arc tracing accuracy based on radial error. Beware: A very small value may effect performance."},
    {13, "Report in inches", "boolean",
     "Enables inch units when returning any position and rate value that is not a settings value."},
    {14, "Invert control pins", "mask",
     "grblHAL: inverts the control input pins (reset, feed hold, cycle start, safety door, ...)."},
    {15, "Invert coolant pins", "mask",
     "grblHAL: inverts the coolant output pins (flood, mist)."},
    {16, "Invert spindle signals", "mask",
     "grblHAL: inverts the spindle output signals (enable, direction, PWM)."},
    {17, "Pullup disable control pins", "mask",
     "grblHAL: disables the internal pull-up resistors of the control input pins."},
    {18, "Pullup disable limit pins", "mask",
     "grblHAL: disables the internal pull-up resistors of the limit input pins. Set axis bit to disable (00000ZYX)."},
    {19, "Pullup disable probe pin", "boolean",
     "grblHAL: disables the internal pull-up resistor of the probe input pin."},
    {20, "Soft limits enable", "boolean",
     "Enables soft limits checks within machine travel and sets alarm when exceeded. Requires homing."},
    {21, "Hard limits enable", "boolean",
     "Enables hard limits. Immediately halts motion and throws an alarm when a switch is triggered."},
    {22, "Homing cycle enable", "boolean",
     "Enables homing cycle. Requires limit switches on all axes."},
    {23, "Homing direction invert", "mask",
     "Homing searches for a switch in the positive direction. Set axis bit (00000ZYX) to search in negative direction."},
    {24, "Homing locate feed rate", "mm/min",
     "Feed rate to slowly engage limit switch to determine its location accurately."},
    {25, "Homing search seek rate", "mm/min",
     "Seek rate to quickly find the limit switch before the slower locating phase."},
    {26, "Homing switch debounce delay", "milliseconds",
     "Sets a short delay between phases of homing cycle to let a switch debounce."},
    {27, "Homing switch pull-off distance", "millimeters",
     "Retract distance after triggering switch to disengage it. Homing will fail if switch isn't cleared."},
    {28, "G73 retract distance", "millimeters",
     "grblHAL: retract distance of the G73 peck drilling cycle."},
    {29, "Step pulse delay", "microseconds",
     "grblHAL: delay between setting the direction pins and the step pulse."},
    {30, "Maximum spindle speed", "RPM",
     "Maximum spindle speed. Sets PWM to 100% duty cycle."},
    {31, "Minimum spindle speed", "RPM",
     "Minimum spindle speed. Sets PWM to 0.4% or lowest duty cycle."},
    {32, "Laser-mode enable", "boolean",
     "Enables laser mode. Consecutive G1/2/3 commands will not halt when spindle speed is changed."},
    {33, "Spindle PWM frequency", "Hz",
     "grblHAL: frequency of the spindle PWM output."},
    {34, "Spindle PWM off value", "percent",
     "grblHAL: spindle PWM duty cycle when the spindle is off."},
    {35, "Spindle PWM min value", "percent",
     "grblHAL: smallest spindle PWM duty cycle when the spindle is on."},
    {36, "Spindle PWM max value", "percent",
     "grblHAL: largest spindle PWM duty cycle, used at maximum spindle speed."},
    {37, "Steppers deenergize", "mask",
     "grblHAL: axes whose motors stay energized when the steppers are idle. Set axis bit to keep (00000ZYX)."},
    {39, "Enable legacy RT commands", "boolean",
     "grblHAL: accepts the printable real-time commands ?, ! and ~ as well as the extended ones."},
    {40, "Limit jog commands", "boolean",
     "grblHAL: limits jog moves to the machine travel when soft limits are enabled."},
    {41, "Parking cycle", "mask",
     "grblHAL: enables the parking motion on a safety door opening and its options."},
    {42, "Parking axis", "axis",
     "grblHAL: the axis that the parking motion moves along."},
    {43, "Homing passes", "count",
     "grblHAL: number of homing passes, each of the axes set for it."},
    {44, "Axes homing, first pass", "mask",
     "grblHAL: axes homed in the first pass. Set axis bit (00000ZYX)."},
    {45, "Axes homing, second pass", "mask",
     "grblHAL: axes homed in the second pass. Set axis bit (00000ZYX)."},
    {46, "Axes homing, third pass", "mask",
     "grblHAL: axes homed in the third pass. Set axis bit (00000ZYX)."},
    {47, "Axes homing, fourth pass", "mask",
     "grblHAL: axes homed in the fourth pass. Set axis bit (00000ZYX)."},
    {62, "Sleep enable", "boolean",
     "grblHAL: enables the sleep mode after a time without activity."},
    {63, "Feed hold actions", "mask",
     "grblHAL: what a feed hold does besides stopping motion, such as turning the spindle and coolant off."},
    {64, "Force init alarm", "boolean",
     "grblHAL: starts in the alarm state so that the machine must be homed or unlocked first."},
    {65, "Probing feed override", "boolean",
     "grblHAL: lets the feed override change the feed rate of probing moves."},
    {100, "X-axis travel resolution", "step/mm",
     "X-axis travel resolution in steps per millimeter."},
    {101, "Y-axis travel resolution", "step/mm",
     "Y-axis travel resolution in steps per millimeter."},
    {102, "Z-axis travel resolution", "step/mm",
     "Z-axis travel resolution in steps per millimeter."},
    {103, "A-axis travel resolution", "step/deg",
     "grblHAL: A-axis travel resolution in steps per degree."},
    {110, "X-axis maximum rate", "mm/min",
     "X-axis maximum rate. Used as G0 rapid rate."},
    {111, "Y-axis maximum rate", "mm/min",
     "Y-axis maximum rate. Used as G0 rapid rate."},
    {112, "Z-axis maximum rate", "mm/min",
     "Z-axis maximum rate. Used as G0 rapid rate."},
    {113, "A-axis maximum rate", "deg/min",
     "grblHAL: A-axis maximum rate. Used as G0 rapid rate."},
    {120, "X-axis acceleration", "mm/sec^2",
     "X-axis acceleration. Used for motion planning to not exceed motor torque and lose steps."},
    {121, "Y-axis acceleration", "mm/sec^2",
     "Y-axis acceleration. Used for motion planning to not exceed motor torque and lose steps."},
    {122, "Z-axis acceleration", "mm/sec^2",
     "Z-axis acceleration. Used for motion planning to not exceed motor torque and lose steps."},
    {123, "A-axis acceleration", "deg/sec^2",
     "grblHAL: A-axis acceleration. Used for motion planning to not exceed motor torque and lose steps."},
    {130, "X-axis maximum travel", "millimeters",
     "Maximum X-axis travel distance from homing switch. Determines valid machine space for soft-limits and homing search distances."},
    {131, "Y-axis maximum travel", "millimeters",
     "Maximum Y-axis travel distance from homing switch. Determines valid machine space for soft-limits and homing search distances."},
    {132, "Z-axis maximum travel", "millimeters",
     "Maximum Z-axis travel distance from homing switch. Determines valid machine space for soft-limits and homing search distances."},
    {133, "A-axis maximum travel", "degrees",
     "grblHAL: maximum A-axis travel distance from homing switch. Determines valid machine space for soft-limits and homing search distances."},
};

// Many rows read "short title: detail". The first ": " in a text is significant, because
// errorWords cuts there when it has no wording of its own for the code. The codes have gaps (17 is
// followed by 20, 50 by 60), so a code is not an index into the table. A new code can be added
// here alone: errorWords falls back to this table.
const CodeText kErrorTexts[] = {
    {1, "Expected command letter: G-code words consist of a letter and a value, letter was not found"},
    {2, "Bad number format: missing the expected G-code word value or numeric value format is not valid"},
    {3, "Invalid statement: Grbl '$' system command was not recognized or supported"},
    {4, "Value < 0: negative value received for an expected positive value"},
    {5, "Setting disabled: homing cycle failure, homing is not enabled via settings"},
    {6, "Value < 3 usec: minimum step pulse time must be greater than 3 usec"},
    {7, "EEPROM read fail: an EEPROM read failed, auto-restoring affected EEPROM to default values"},
    {8, "Not idle: Grbl '$' command cannot be used unless Grbl is IDLE, ensures smooth operation during a job"},
    {9, "G-code lock: G-code commands are locked out during alarm or jog state"},
    {10, "Homing not enabled: soft limits cannot be enabled without homing also enabled"},
    {11, "Line overflow: max characters per line exceeded, received command line was not executed"},
    {12, "Step rate > 30kHz: Grbl '$' setting value causes the step rate to exceed the maximum supported"},
    {13, "Check Door: safety door detected as opened and door state initiated"},
    {14, "Line length exceeded: build info or startup line exceeded EEPROM line length limit, line not stored"},
    {15, "Travel exceeded: jog target exceeds machine travel, jog command has been ignored"},
    {16, "Invalid jog command: jog command has no '=' or contains prohibited G-code"},
    {17, "Setting disabled: laser mode requires PWM output"},
    {20, "Unsupported command: unsupported or invalid G-code command found in block"},
    {21, "Modal group violation: more than one G-code command from same modal group found in block"},
    {22, "Undefined feed rate: feed rate has not yet been set or is undefined"},
    {23, "Invalid G-code: G-code command in block requires an integer value"},
    {24, "Invalid G-code: two G-code commands that both require the use of the XYZ axis words were detected"},
    {25, "Invalid G-code: a G-code word was repeated in the block"},
    {26, "Invalid G-code: a G-code command implicitly or explicitly requires XYZ axis words in the block, but none were detected"},
    {27, "Invalid G-code: N line number value is not within the valid range of 1 - 9,999,999"},
    {28, "Invalid G-code: a G-code command was sent, but is missing some required P or L value words in the line"},
    {29, "Invalid G-code: Grbl supports six work coordinate systems G54-G59, G59.1, G59.2 and G59.3 are not supported"},
    {30, "Invalid G-code: the G53 G-code command requires either a G0 seek or G1 feed motion mode to be active"},
    {31, "Invalid G-code: there are unused axis words in the block and G80 motion mode cancel is active"},
    {32, "Invalid G-code: a G2 or G3 arc was commanded but there are no XYZ axis words in the selected plane to trace the arc"},
    {33, "Invalid G-code: the motion command has an invalid target, G2, G3 and G38.2 generate this error"},
    {34, "Invalid G-code: a G2 or G3 arc, traced with the radius definition, had a mathematical error when computing the arc geometry"},
    {35, "Invalid G-code: a G2 or G3 arc, traced with the offset definition, is missing the IJK offset word in the selected plane"},
    {36, "Invalid G-code: there are unused, leftover G-code words that aren't used by any command in the block"},
    {37, "Invalid G-code: the G43.1 dynamic tool length offset command cannot apply an offset to an axis other than its configured axis"},
    {38, "Invalid G-code: tool number greater than max supported value"},
    {39, "Value word conflict (grblHAL)"},
    {40, "Self test failed (grblHAL)"},
    {41, "Tool change pending (grblHAL)"},
    {42, "Spindle not running (grblHAL)"},
    {43, "Plane not ZX (grblHAL)"},
    {44, "Max feed rate exceeded (grblHAL)"},
    {45, "RPM out of range (grblHAL)"},
    {46, "Only one axis allowed (grblHAL)"},
    {47, "Retract position out of range (grblHAL)"},
    {48, "Illegal homing configuration (grblHAL)"},
    {49, "Coordinate system locked (grblHAL)"},
    {50, "Unsupported secondary axis (grblHAL)"},
    {60, "SD card mount failed (grblHAL)"},
    {61, "SD card read failed (grblHAL)"},
    {62, "SD card open failed (grblHAL)"},
    {63, "SD card directory listing failed (grblHAL)"},
    {64, "SD card directory not found (grblHAL)"},
    {65, "SD card file empty (grblHAL)"},
    {70, "Bluetooth init failed (grblHAL)"},
    {79, "Setting value out of range (grblHAL)"},
    {80, "Setting value is not a valid number or string (grblHAL)"},
};

// The error codes said in the user's words, for the place where the command was given: what went
// wrong and, where there is one, the setting or command that mends it.
const CodeText kErrorWords[] = {
    {1, "The controller found no command letter in the line"},
    {2, "A number in the line is missing or badly written"},
    {3, "The controller does not know this $ command"},
    {4, "A value that must not be negative was negative"},
    {5, "Homing is not enabled in the controller's settings ($22)"},
    {6, "The step pulse must be at least 3 microseconds long ($0)"},
    {7, "The controller could not read its stored settings and went back to its defaults"},
    {8, "The controller takes $ commands only while it is idle"},
    {9, "The controller takes no G-code in alarm or while jogging: unlock ($X) or home ($H) first"},
    {10, "Soft limits need homing: enable homing ($22) first"},
    {11, "The line is longer than the controller takes"},
    {12, "The setting would step the motors faster than the controller can (30 kHz)"},
    {13, "The safety door is open"},
    {14, "The line is too long for the controller to store"},
    {15, "The move would go beyond the machine's travel, so the controller did not make it"},
    {16, "The controller did not accept the jog command"},
    {17, "Laser mode needs the spindle's PWM output"},
    {20, "The controller does not support a G-code command of the line"},
    {21, "The line holds two commands of the same group"},
    {22, "No feed rate is set (F)"},
    {23, "A G-code command of the line needs a whole number"},
    {24, "Two commands of the line both need the axis words"},
    {25, "A word is repeated in the line"},
    {26, "A command needs axis words (X, Y or Z) and the line has none"},
    {27, "The line number (N) is out of range"},
    {28, "A command is missing its P or L value"},
    {29, "The controller has only the work offsets G54 to G59"},
    {30, "G53 needs G0 or G1 to be active"},
    {31, "Axis words are left over while motion is cancelled (G80)"},
    {32, "An arc has no axis words in its plane"},
    {33, "The move's target is not valid (an arc that cannot be drawn, or a probe that is already there)"},
    {34, "The arc's radius does not fit its end points"},
    {35, "The arc is missing its I, J or K offset"},
    {36, "The line holds words that no command uses"},
    {37, "The tool length offset applies only to its own axis"},
    {38, "The tool number is larger than the controller takes"},
};

// Alarm numbers are separate from error numbers, although the ranges overlap: 9 is a failed homing
// search here but the G-code lock among the errors. A code therefore has to go to alarmText or
// errorText according to the kind of reply it came in.
const CodeText kAlarmTexts[] = {
    {1, "Hard limit triggered. Machine position is likely lost due to sudden and immediate halt. Re-homing is highly recommended."},
    {2, "G-code motion target exceeds machine travel. Machine position safely retained. Alarm may be unlocked."},
    {3, "Reset while in motion. Grbl cannot guarantee position. Lost steps are likely. Re-homing is highly recommended."},
    {4, "Probe fail. The probe is not in the expected initial state before starting probe cycle, where G38.2 and G38.3 is not triggered and G38.4 and G38.5 is triggered."},
    {5, "Probe fail. Probe did not contact the workpiece within the programmed travel for G38.2 and G38.4."},
    {6, "Homing fail. Reset during active homing cycle."},
    {7, "Homing fail. Safety door was opened during active homing cycle."},
    {8, "Homing fail. Cycle failed to clear limit switch when pulling off. Try increasing pull-off setting or check wiring."},
    {9, "Homing fail. Could not find limit switch within search distance. Defined as 1.5 * max_travel on search and 5 * pulloff on locate phases."},
    {10, "Homing fail. On dual axis machines, could not find the second limit switch for self-squaring (grblHAL)."},
    {11, "Homing required. Execute homing command ($H) to continue (grblHAL)."},
    {12, "Limit switch engaged. Clear before continuing (grblHAL)."},
    {13, "Probe protection triggered. Clear before continuing (grblHAL)."},
    {14, "Spindle at speed timeout. Clear before continuing (grblHAL)."},
    {15, "Homing fail. Could not find second limit switch for auto squared axis within search distances (grblHAL)."},
    {16, "Power on self test (POS) failed (grblHAL)."},
    {17, "Motor fault (grblHAL)."},
    {18, "Homing fail. Bad configuration (grblHAL)."},
};

// Rows are found by byte value, so their order is free. A byte without a row is still named, as
// hexadecimal, by realtimeName.
const ByteLabel kRealtimeLabels[] = {
    {rtSoftReset, "soft reset (Ctrl-X)"},
    {rtFeedHold, "feed hold (!)"},
    {rtStatusQuery, "status (?)"},
    {rtCycleStart, "cycle start / resume (~)"},
    {rtSafetyDoor, "safety door"},
    {rtJogCancel, "jog cancel"},
    {rtFeed100, "feed override 100%"},
    {rtFeedPlus10, "feed +10%"},
    {rtFeedMinus10, "feed -10%"},
    {rtFeedPlus1, "feed +1%"},
    {rtFeedMinus1, "feed -1%"},
    {rtRapid100, "rapid 100%"},
    {rtRapid50, "rapid 50%"},
    {rtRapid25, "rapid 25%"},
    {rtSpindle100, "spindle override 100%"},
    {rtSpindlePlus10, "spindle +10%"},
    {rtSpindleMinus10, "spindle -10%"},
    {rtSpindlePlus1, "spindle +1%"},
    {rtSpindleMinus1, "spindle -1%"},
    {rtSpindleStop, "toggle spindle stop"},
    {rtFloodToggle, "toggle flood coolant"},
    {rtMistToggle, "toggle mist coolant"},
};

// Searches the half-open range from begin up to, but not including, end, and returns the text of
// the first row with that code. Rows need not be sorted; if a code stood twice, the later row
// would never be seen.
const char* findText(const CodeText* begin, const CodeText* end, int code) {
  // A plain scan copes with the gaps in the numbering and with zero or negative codes, which would
  // be out of bounds if the code were used as an index. The tables have a few dozen rows at most,
  // so the cost is small.
  for (const CodeText* r = begin; r != end; ++r)
    if (r->code == code) return r->text;
  // Null means "no row"; each caller tests for it before building a string, since a std::string
  // must not be made from a null pointer.
  return nullptr;
}

}  // namespace

// Describes a setting from the built-in catalog alone, without regard to what a controller has
// reported; mergedSettingInfo adds that. The first member of the result tells whether the id was
// found, which separates a real entry from the placeholder.
CatalogSetting settingInfo(int id) {
  // The initializer fills the result by position, so its order must follow the members of
  // CatalogSetting: found, name, unit, description.
  for (const CatalogRow& r : kCatalog)
    if (r.id == id) return {true, r.name, r.unit, r.description};
  // An id outside the catalog still gets a name to show: 200 gives "Setting $200", with unit and
  // description left empty.
  return {false, "Setting $" + std::to_string(id), "", ""};
}

// Chooses between two sources for one setting: an entry in infos wins, otherwise the catalog row
// is converted to the same type. The result is returned by value, so changing it does not alter
// the map.
SettingInfo mergedSettingInfo(const std::map<int32_t, SettingInfo>& infos, int id) {
  // The entry is taken whole, not field by field. If its description is empty it stays empty, even
  // where the catalog has one for the same id.
  if (auto it = infos.find(id); it != infos.end()) return it->second;
  // This also covers ids the catalog lacks: the placeholder name is used, and the empty unit leads
  // to value kind 0 below.
  const CatalogSetting c = settingInfo(id);
  // Members not assigned below keep the defaults of SettingInfo. For example, id 2 has the unit
  // "mask" and gets value kind 1, while id 4 is "boolean" and id 43 is "count", and both get 0.
  SettingInfo s;
  s.id = id;
  s.name = c.name;
  s.unit = c.unit;
  s.description = c.description;
  // Only a bit mask is edited as bits; a "boolean" stays a plain value.
  s.valueKind = c.unit == "mask" ? 1 : 0;
  // The id is set from the argument even for an unknown setting, so the result can still be
  // matched to its "$" number.
  return s;
}

// Lists the ids in ascending numeric order, so $2 comes before $10, which an ordering by text
// would reverse. Map keys are unique, so no id appears twice, and an empty map gives an empty
// list.
std::vector<int> sortedSettingIds(const std::map<int32_t, std::string>& settings) {
  std::vector<int> ids;
  // Reserving the full size up front means the loop below never reallocates; exactly one id is
  // added for each map entry.
  ids.reserve(settings.size());
  // Only the key is used; the value is bound by reference so that the setting strings are not
  // copied.
  for (const auto& [id, value] : settings) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Gives the user-facing wording of an error in three stages: the plain-words table, then the
// controller-style text with its title removed, then the "Unknown error code" text that errorText
// supplies. Use errorText instead where the full title and detail are wanted.
std::string errorWords(int code) {
  if (const char* t = findText(std::begin(kErrorWords), std::end(kErrorWords), code)) return t;
  // Past the table: the controller's own text, its short title cut off where it has one.
  const std::string text = errorText(code);
  // Looks for the colon together with its space, so a colon inside a word or number does not
  // count. Only the first match is used; later ones stay in the text.
  const size_t colon = text.find(": ");
  // Adding 2 skips both the colon and the space, so "Title: what happened" becomes "what
  // happened". A text without the separator comes back whole: code 60 gives "SD card mount failed
  // (grblHAL)".
  return colon == std::string::npos ? text : text.substr(colon + 2);
}

// Gives the full controller-style text, title included. It is also the fallback of errorWords, so
// a change to the unknown-code wording shows up there too, and a ": " added to it would be cut at
// that point.
std::string errorText(int code) {
  if (const char* t = findText(std::begin(kErrorTexts), std::end(kErrorTexts), code)) return t;
  // Keeps the number in the text, so a code from firmware with more errors than the table can
  // still be looked up: 18 gives "Unknown error code 18".
  return "Unknown error code " + std::to_string(code);
}

// Returns the alarm text uncut; unlike the errors, alarms have no second table of shorter wording.
std::string alarmText(int code) {
  if (const char* t = findText(std::begin(kAlarmTexts), std::end(kAlarmTexts), code)) return t;
  // Reached for 0, negative codes and anything above 18, since the alarm table runs from 1 to 18
  // without gaps.
  return "Unknown alarm code " + std::to_string(code);
}

// Names a real-time byte for display. The result is for reading only: a label such as "feed hold
// (!)" is not something to send to the controller.
std::string realtimeName(uint8_t byte) {
  for (const ByteLabel& r : kRealtimeLabels)
    if (r.byte == byte) return r.label;
  // The longest output is four characters and the terminating zero, so eight bytes leave room to
  // spare.
  char buf[8];
  // The cast gives %X the unsigned int it requires, because a uint8_t passed through variable
  // arguments would arrive as int. Two padded digits keep the width constant: byte 10 prints as
  // "0x0A".
  std::snprintf(buf, sizeof buf, "0x%02X", static_cast<unsigned>(byte));
  return buf;
}

// Builds one Grbl jog line from axis values in the order X, Y, Z, A, B, C (at most six) and a
// feed. Values and feed are passed in millimeters even when inches is set; that flag only selects
// the unit written in the line. With relative set, the values are distances, otherwise target
// positions. An empty result means there is nothing to move, so callers must check for it before
// posting.
std::string jogCommand(const std::vector<double>& values, double feed, bool inches, bool relative) {
  // The same factor serves positions and feed, so both agree with the G20 or G21 in the line. In
  // inches, 12.7 mm becomes 0.5 and a feed of 1270 mm/min becomes 50.
  const double toUnit = inches ? 1.0 / 25.4 : 1.0;
  // Distance mode and unit are stated in every jog rather than relying on what the controller has
  // active. In Grbl these words hold for this jog only and leave the modes of the running program
  // untouched.
  std::string line = std::string("$J=") + (relative ? "G91" : "G90") + " " + (inches ? "G20" : "G21");
  // Only the relative case reads this flag, to tell whether any axis survived the test for zero.
  bool moved = false;
  for (size_t i = 0; i < values.size(); ++i) {
    // A relative jog leaves out the axes that do not move; an absolute one names every target.
    if (relative && std::fabs(values[i]) <= 1e-9) continue;
    // The space comes before each word, so the line never ends in a stray blank, whichever axes
    // are left out.
    line += ' ';
    // The index is limited while it is still a size_t, before it is narrowed to int, so a huge
    // index cannot turn negative on the way to axisLetter.
    line += axisLetter(static_cast<int>(std::min<size_t>(i, 5)));
    // The zero test above used the millimeter value; the conversion happens only here. A larger
    // second argument goes with inches because an inch is 25.4 times as long as a millimeter and
    // needs a finer fraction for a similar resolution.
    line += formatCoord(values[i] * toUnit, inches ? 4 : 3);
    moved = true;
  }
  // A relative jog whose values are all within 1e-9 of zero, or whose list is empty, would carry
  // no axis word, which Grbl rejects. An absolute jog is not stopped here, because a target of 0
  // is a real destination.
  if (relative && !moved) return "";
  // Grbl requires a feed word in every jog and does not carry one over from the last line, so it
  // is always written. The value is neither checked nor limited here; the caller must pass a
  // positive feed.
  line += " F" + formatCoord(feed * toUnit, inches ? 2 : 1);
  return line;
}

// Builds the command that makes the current position read zero on the given axes of one work
// coordinate system. P counts from 1 for G54, whereas wcsName counts from 0, so index 2 (G56)
// needs p = 3. Axes {0, 1} with p = 1 give "G10 L20 P1 X0 Y0". The list should name at least one
// axis, since an empty one leaves the command without axis words.
std::string zeroAxesCommand(const std::vector<int>& axes, int p) {
  std::string line = "G10 L20 P" + std::to_string(p);
  // Words follow the order of the list, and duplicates are not removed; a repeated axis would
  // repeat its word, which Grbl refuses with error 25.
  for (int a : axes) {
    line += ' ';
    line += axisLetter(a);
    // Zero is the same in millimeters and inches, so the line needs no G20 or G21.
    line += '0';
  }
  return line;
}

// Builds the line that writes a controller setting, for example "$110=5000" from id 110 and value
// "5000". The value is inserted exactly as given, without a check of its format, range or unit, so
// that is up to the caller.
std::string settingCommand(int id, const std::string& value) {
  std::string line = "$" + std::to_string(id);
  line += '=';
  line += value;
  return line;
}

// Maps the zero-based work offset index to its name: 0 gives "G54" and 5 gives "G59". Clamping
// keeps the added digit between 4 and 9, so the name always has three characters; an index outside
// the range shows the nearest end, not an error.
std::string wcsName(int index) { return "G5" + std::to_string(4 + std::clamp(index, 0, 5)); }

// Clamping keeps the subscript on one of the six letters, never on the string's terminating zero
// or outside it: -1 gives X and 9 gives C. A wrong index therefore yields a valid but different
// axis, so callers that build motion commands must pass a correct one.
char axisLetter(int index) { return "XYZABC"[std::clamp(index, 0, 5)]; }

}  // namespace mirsel
