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
// Called every frame: while following the desktop, asks it again when two seconds have passed.
void followSystemTheme(AppContext& app, double nowSeconds);

}  // namespace mirsel
