// Keeping the computer awake while a job runs: a machine stopped mid-cut by a suspend leaves its
// spindle on. Tried in order: the program "gnome-session-inhibit", the program "systemd-inhibit",
// and the login manager over the system bus; in the mode that also keeps the screen on, the
// screensaver service of the session bus is asked as well. Main thread only.
#pragma once

#include <string>

namespace mirsel {

enum KeepAwakeMode : int { kaOff = 0, kaComputer = 1, kaComputerAndScreen = 2 };

// Puts the mode in force (nothing when it already is); false when the computer could not be kept
// awake, keepAwakeError telling why.
bool setKeepAwake(int mode);
// Ends everything held; the mode in force is then off.
void releaseKeepAwake();
std::string keepAwakeError();
// Some way exists on this computer (computed once).
bool keepAwakeAvailable();
// The sentence naming the way used (computed once).
std::string keepAwakeMethodText();

}  // namespace mirsel
