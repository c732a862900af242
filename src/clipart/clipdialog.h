// The clip dialog: saving the selection as a clip, editing an own clip, and exporting a folder as a
// clip pack, all in one window; the folder rows of the panel's tree with their menu, and the
// question asked before a folder is deleted.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "clipart/cliplibrary.h"
#include "codecs/image.h"
#include "ui/dialogs.h"

namespace mirsel {

struct AppContext;
struct GpuTextureObj;

enum class ClipDialogMode : uint8_t { vectors = 0, component = 1, edit = 2, pack = 3 };

struct ClipDialogState {
  DialogPtr dialog = std::make_shared<DialogState>();
  ClipDialogMode mode = ClipDialogMode::vectors;
  std::string name, description, tags;
  ClipItemPtr item;
  Image preview;
  std::shared_ptr<GpuTextureObj> previewTexture;
  int folderIndex = 0;
  std::vector<std::string> packClips;
  std::vector<ClipItemPtr> leftOut;
  ClipFolderPtr packFolder;
};
ClipDialogState& clipDialogState();

// "My clipart / Flowers / Roses" for a folder under its root; the root's name when it is no deeper.
std::string folderLabel(const ClipFolder& folder, const ClipFolder& root);
// Every folder of the own roots, each before its sub-folders; the library is read first when it
// never was.
std::vector<ClipFolder*> ownFolders(AppContext& app);
// Plain files keep their description and tags in a ".txt" beside them; clip files hold their own.
bool needsSidecar(const ClipItem& item);
// The user's own clipart folder.
std::string userClipartDir(const AppContext& app);
// Scans again (waiting for it) and selects the own folder of folderPath and its item of clipPath.
void rescanAndSelect(AppContext& app, const std::string& folderPath, const std::string& clipPath);

void openEditClip(AppContext& app, const ClipItemPtr& item);
void clipDialog(AppContext& app);

// Pack export: the clip bytes of an item (empty when it cannot go into a pack), the split of a
// folder's items, and the dialog opened for a folder.
std::string clipBytesForPack(ClipItem& item);
std::pair<std::vector<std::string>, std::vector<ClipItemPtr>> collectPackClips(const std::vector<ClipItemPtr>& items);
void startPackExport(AppContext& app, const ClipFolderPtr& folder);
// The pack sentence the dialog shows for n packable clips and m left out of folder.
std::string packSentence(int n, int m, const std::string& folder);

// A row of the panel's folder tree and, when open, the rows below it.
void folderRow(AppContext& app, const ClipFolderPtr& folder, int depth);
// The question's message for a folder, and asking it.
std::string deleteFolderQuestion(const ClipFolder& folder);
void askDeleteFolder(AppContext& app, const ClipFolder& folder);

}  // namespace mirsel
