/*
 * Makes the shell's record on first use and provides the two waits built on it. Both hand the time
 * to the record's sleep hook when one is set, and otherwise really wait on the calling thread.
 */
#include "app/shell.h"

#include <chrono>
#include <thread>

#include "platform/window.h"

namespace mirsel {

ShellState& shellOf(AppContext& app) {
  if (!app.shell) app.shell = std::make_shared<ShellState>();
  return *app.shell;
}

void shellSleep(AppContext& app, int milliseconds) {
  ShellState& shell = shellOf(app);
  if (shell.sleep) shell.sleep(milliseconds);
  else std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void shellWaitForInput(AppContext& app, int milliseconds) {
  ShellState& shell = shellOf(app);
  if (shell.sleep) shell.sleep(milliseconds);
  else if (app.window) waitForEvents(*app.window, milliseconds);
  else std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace mirsel
