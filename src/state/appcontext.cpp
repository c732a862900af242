/*
 * Holds the process's one shared context and fills its status line, message box and question box.
 * The helpers draw nothing: they store texts and set open, and the dialogs appear when a later
 * frame reads those fields. reportFileError sends one failure to both the status line and the
 * message box.
 */
#include "state/appcontext.h"

#include "ui/context.h"

namespace mirsel {

namespace {

// Built at the first call, so static initialisers in other source files can use it in any order.
AppContextRef& globalContext() {
  static AppContextRef app;
  return app;
}

}  // namespace

void setAppContext(AppContextRef app) {
  // Swapped out first, so a destructor that asks for the context finds the new one.
  AppContextRef old = std::move(globalContext());
  globalContext() = std::move(app);
}

void releaseAppContext() {
  setAppContext(nullptr);
}

// Returns a shared owner, so a caller that holds the result keeps that context alive even after
// releaseAppContext.
AppContextRef appContext() {
  return globalContext();
}

void setStatus(AppContext& app, std::string message) {
  app.status.message = std::move(message);
  if (app.ui) app.status.time = app.ui->time;
}

void showMessage(AppContext& app, std::string title, std::string text) {
  app.messageTitle = std::move(title);
  app.messageText = std::move(text);
  app.messageDialog.open = true;
  app.messageDialog.setUp = false;
}

void askQuestion(AppContext& app, std::string title, std::string text, std::string answerId, std::string first,
                 std::string second, std::string third, std::string noAnswerId) {
  app.questionTitle = std::move(title);
  app.questionText = std::move(text);
  app.questionAnswerId = std::move(answerId);
  app.questionFirst = std::move(first);
  app.questionSecond = std::move(second);
  app.questionThird = std::move(third);
  app.questionNoAnswerId = std::move(noAnswerId);
  app.questionDialog.open = true;
  app.questionDialog.setUp = false;
}

void reportFileError(AppContext& app, const std::string& title, const std::string& path,
                     const std::string& message) {
  size_t slash = path.rfind('/');
  // "/jobs/a.mirsel" is shown as "a.mirsel"; a path without a slash is shown whole.
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  setStatus(app, title + ": " + name + ": " + message);
  showMessage(app, title, "Mirsel can't read " + name + ": " + message + ".");
}

}  // namespace mirsel
