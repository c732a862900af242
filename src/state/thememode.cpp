#include "state/thememode.h"

#include <algorithm>
#include <string_view>

#include "platform/window.h"
#include "state/appcontext.h"
#include "ui/context.h"
#include "ui/theme.h"

namespace mirsel {

namespace {

constexpr double kFollowIntervalSeconds = 1.999;

int effectiveMode(const AppContext& app) {
  if (app.themeOverride == 0 || app.themeOverride == 1) return app.themeOverride;
  return std::clamp(app.settings.themeMode, 0, 2);
}

}  // namespace

void applyTheme(AppContext& app, bool force) {
  int mode = effectiveMode(app);
  bool dark = mode == 1 || (mode == 2 && systemPrefersDark());
  if (!force && dark == app.settings.darkTheme) return;
  app.settings.darkTheme = dark;
  if (app.ui) app.ui->theme = dark ? darkTheme() : lightTheme();
  if (app.window) setDarkTitle(*app.window, dark);
  for (const auto& own : app.ownWindowList)
    if (own && own->window) setDarkTitle(*own->window, dark);
  app.redrawRequested = true;
}

void chooseThemeMode(AppContext& app, int mode) {
  app.settings.themeMode = std::clamp(mode, 0, 2);
  app.themeOverride = -1;
  applyTheme(app, true);
}

void setThemeOverride(AppContext& app, const char* value) {
  if (!value) return;
  std::string_view v(value);
  if (v == "light") app.themeOverride = 0;
  if (v == "dark") app.themeOverride = 1;
}

void followSystemTheme(AppContext& app, double nowSeconds) {
  if (effectiveMode(app) != 2) return;
  if (nowSeconds - app.lastThemeCheck <= kFollowIntervalSeconds) return;
  app.lastThemeCheck = nowSeconds;
  applyTheme(app, false);
}

}  // namespace mirsel
