// What the dialogs ask of the application shell above them. Each is a replaceable function named
// for its operation, starting with what the program does without the shell's answer; the
// application fills the table at start-up and tests put their own in. Main thread only.
#pragma once

#include <functional>
#include <memory>

namespace mirsel {

struct AppContext;
struct DialogState;
struct GpuTextureObj;

struct DialogsHooks {
  // A stopped job's close is waiting for the machine to come to rest.
  std::function<bool(AppContext&)> afterStopPending = [](AppContext&) { return false; };
  // The machine job holds the program it streams, which a held job is saved from to resume later.
  std::function<bool(AppContext&)> jobProgramLoaded = [](AppContext&) { return false; };
  // The application's icon as a texture, which About shows; none without the shell.
  std::function<std::shared_ptr<GpuTextureObj>(AppContext&)> appLogo = [](AppContext&) {
    return std::shared_ptr<GpuTextureObj>{};
  };
  // Shows the licence agreement for reading (nothing to agree to), over the About window.
  std::function<void(AppContext&)> openAgreement = [](AppContext&) {};
  // Brings forward the extra window that shows the dialog, when it stands in one of its own.
  std::function<void(AppContext&, const DialogState*)> raiseOwnWindowOf = [](AppContext&, const DialogState*) {};
};

DialogsHooks& dialogsHooks();

}  // namespace mirsel
