// Changing a clip or plain library file from the Edit Clip dialog: its name, description, tags and
// folder. Only files in the user's own library are ever written.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "clipart/clipfile.h"
#include "document/document.h"
#include "relief/meshexport.h"

namespace mirsel {

struct GpuTextureObj;

// One library file as the library tree holds it.
struct ClipItem {
  std::string path;
  std::string name;
  std::string description;
  std::vector<std::string> tags;
  ClipKind kind = ClipKind::vectors;
  bool own = false;
  bool broken = false;
  std::string error;
  bool twoSided = false;
  double size[2] = {0, 0};
  FileStamp stamp{0, 0};
  // Content, loaded at most once (loadClipContent): vectors centred on the origin, outline rings in
  // the unit square, a thumbnail PNG, or a component clip's component JSON (null when it has none).
  bool loaded = false;
  std::vector<DocObject> objects;
  Bounds bounds;
  std::vector<Polyline> rings;
  std::string png;
  std::shared_ptr<const Json> component;
  // The panel's picture: 0 not requested, 1 requested, 2 done; the texture and the size it was made
  // for. Main thread only.
  int thumbState = 0;
  std::shared_ptr<GpuTextureObj> texture;
  int textureSize = 0;
};
using ClipItemPtr = std::shared_ptr<ClipItem>;

// Another plain library file beside path reads the same sidecar (rose.svg and rose.png share rose.txt);
// a clip file never reads one.
bool sidecarShared(const std::string& path);

struct ClipEditResult {
  std::string path;    // the item's path after saving; empty when nothing was saved
  std::string status;  // the status line's text on failure
};

// Applies an edit to an own item. A clip is rewritten through a temporary file, never in place; a
// plain file's sidecar follows it, copied rather than moved when another library file shares it.
ClipEditResult saveClipEdit(ClipItem& item, const std::string& name, const std::string& description,
                            const std::vector<std::string>& tags, const std::string& folder);

}  // namespace mirsel
