// The Material Database window: the stock materials that jobs, sheet stock and the tools' own
// cutting values refer to by name, with a list on one side and the selected material's editor on
// the other. Every edit changes the shared library at once; the shell writes the files on the frame
// after the window closes.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace mirsel {

struct AppContext;
struct DialogState;

struct MaterialDbState {
  std::shared_ptr<DialogState> window;
  int32_t selected = 0;
  bool detailShown = false;  // the narrow layout shows the editor in place of the list
  bool wasOpen = false;      // the open flag at the previous materialDatabaseClosed
};

// The context's record, made on first use.
MaterialDbState& materialDbOf(AppContext& app);

void openMaterialDatabase(AppContext& app);
// One frame of the window; nothing while it is closed.
void materialDatabaseWindow(AppContext& app);
// True on the one call that finds the window closed after the previous call found it open.
bool materialDatabaseClosed(AppContext& app);
// Gives the material's new name to every tool's own cutting values, the job and the sheet stock
// that named it.
void renameMaterialEverywhere(AppContext& app, const std::string& oldName, const std::string& newName);

}  // namespace mirsel
