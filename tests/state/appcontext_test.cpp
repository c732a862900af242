/*
 * Drives the free functions that change an AppContext and checks the fields they leave behind,
 * covering file errors, status times, questions and the registered context. The first three tests
 * work on a context of their own on the stack. The last one registers a shared context for the
 * whole process and has to release it again, or tests that run later would find it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "state/appcontext.h"
#include "ui/context.h"

namespace mirsel {
namespace {

TEST(AppContext, ReportFileErrorWithFolderPath) {
  AppContext app;
  // The name shown is what follows the last slash, so a path ending in a slash gives an empty name
  // and both texts keep a gap.
  reportFileError(app, "Open", "/tmp/a/", "no such file");
  EXPECT_EQ(app.status.message, "Open: : no such file");
  EXPECT_EQ(app.messageText, "Mirsel can't read : no such file.");
  reportFileError(app, "Import", "/home/u/logo.svg", "the file is damaged");
  EXPECT_EQ(app.status.message, "Import: logo.svg: the file is damaged");
  EXPECT_EQ(app.messageTitle, "Import");
  EXPECT_EQ(app.messageText, "Mirsel can't read logo.svg: the file is damaged.");
  EXPECT_TRUE(app.messageDialog.open);
}

TEST(AppContext, StatusTimeComesFromTheUi) {
  AppContext app;
  app.status.time = 7;
  setStatus(app, "before");
  EXPECT_EQ(app.status.message, "before");
  // With no UI context there is no clock to read, so the old time stays.
  EXPECT_EQ(app.status.time, 7);
  app.ui = std::make_shared<UiContext>();
  app.ui->time = 12.5;
  setStatus(app, "after");
  EXPECT_EQ(app.status.time, 12.5);
}

TEST(AppContext, SecondQuestionReplacesFirst) {
  AppContext app;
  askQuestion(app, "Recover unsaved work", "Recover?", "recover", "Yes", "No");
  // Stands for a first dialog that has already been shown; the next question must clear the flag.
  app.questionDialog.setUp = true;
  askQuestion(app, "Quit", "Quit now?", "quit", "Quit", "Cancel", "Save");
  EXPECT_EQ(app.questionAnswerId, "quit");
  EXPECT_EQ(app.questionTitle, "Quit");
  EXPECT_EQ(app.questionThird, "Save");
  EXPECT_TRUE(app.questionDialog.open);
  EXPECT_FALSE(app.questionDialog.setUp);
}

TEST(AppContext, WeakHandleDoesNotKeepContext) {
  std::function<bool()> callback;
  std::weak_ptr<AppContext> watch;
  {
    auto app = std::make_shared<AppContext>();
    watch = app;
    setAppContext(app);
    AppContextHandle handle = app;
    // A closure stored inside the context itself: a strong capture would be a cycle.
    callback = [handle] { return !handle.expired(); };
    app->ui = std::make_shared<UiContext>();
  }
  // The local pointer is gone here, so only the registration keeps the context alive.
  EXPECT_TRUE(callback());
  EXPECT_EQ(appContext(), watch.lock());
  releaseAppContext();
  EXPECT_TRUE(watch.expired());
  EXPECT_FALSE(callback());
  EXPECT_EQ(appContext(), nullptr);
}

}  // namespace
}  // namespace mirsel
