// The Light or Dark look of the whole program, chosen by the preferences or the desktop.
#pragma once

namespace mirsel {

struct AppContext;

// Decides Light or Dark (the run's override first, then "themeMode"; 2 asks the desktop) and, when
// that differs from "darkTheme" or when forced, applies it to the main UI and every window frame.
void applyTheme(AppContext& app, bool force);
// The user's pick: stores the mode, ends the run's override and applies it.
void chooseThemeMode(AppContext& app, int mode);
// MIRSEL_THEME's value ("light" or "dark") becomes the run's override; other values change nothing.
void setThemeOverride(AppContext& app, const char* value);
// Called every frame: takes the desktop's answer when it has arrived and applies it; while
// following the desktop, asks it again (off the main thread) when a minute has passed since the
// last question, or at once after askDesktopThemeAgain. Never waits for the desktop.
void followSystemTheme(AppContext& app, double nowSeconds);
// The next followSystemTheme asks the desktop (the window gained focus: the user may come back
// from changing the desktop's theme).
void askDesktopThemeAgain(AppContext& app);
// Whether a question to the desktop is still to be taken by followSystemTheme.
bool desktopThemeQuestionPending(const AppContext& app);

}  // namespace mirsel
