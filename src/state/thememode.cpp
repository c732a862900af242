#include "state/thememode.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <limits>
#include <string_view>

#include "platform/window.h"
#include "state/appcontext.h"
#include "ui/context.h"
#include "ui/theme.h"

namespace mirsel {

namespace {

// gsettings costs a tenth of a second of processor time a question: asked every two seconds it
// was the bulk of an idle program's cost. The desktop's theme is changed in another program, so
// the question is asked when the window gains focus (askDesktopThemeAgain) and once a minute.
constexpr double kFollowIntervalSeconds = 59.999;

int effectiveMode(const AppContext& app) {
  if (app.themeOverride == 0 || app.themeOverride == 1) return app.themeOverride;
  return std::clamp(app.settings.themeMode, 0, 2);
}

void applyDark(AppContext& app, bool dark, bool force) {
  if (!force && dark == app.settings.darkTheme) return;
  app.settings.darkTheme = dark;
  if (app.ui) app.ui->theme = dark ? darkTheme() : lightTheme();
  if (app.window) setDarkTitle(*app.window, dark);
  for (const auto& own : app.ownWindowList)
    if (own && own->window) setDarkTitle(*own->window, dark);
  app.redrawRequested = true;
}

}  // namespace

// The desktop is asked through gsettings, which takes a good part of a second on a busy machine:
// the question runs on a thread of its own and the frame only ever takes a finished answer.
struct DesktopThemeQuestion {
  std::future<bool> answer;
};

void applyTheme(AppContext& app, bool force) {
  const int mode = effectiveMode(app);
  applyDark(app, mode == 1 || (mode == 2 && systemPrefersDark()), force);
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
  DesktopThemeQuestion* asked = app.themeQuestion.get();
  if (asked && asked->answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    const bool dark = asked->answer.get();
    app.themeQuestion.reset();
    // The user may have picked a fixed mode while the desktop was being asked.
    if (effectiveMode(app) == 2) applyDark(app, dark, false);
  }
  if (effectiveMode(app) != 2 || app.themeQuestion) return;
  if (nowSeconds - app.lastThemeCheck <= kFollowIntervalSeconds) return;
  app.lastThemeCheck = nowSeconds;
  auto question = std::make_shared<DesktopThemeQuestion>();
  question->answer = std::async(std::launch::async, [] { return systemPrefersDark(); });
  app.themeQuestion = std::move(question);
}

bool desktopThemeQuestionPending(const AppContext& app) { return app.themeQuestion != nullptr; }

void askDesktopThemeAgain(AppContext& app) { app.lastThemeCheck = -std::numeric_limits<double>::infinity(); }

}  // namespace mirsel
