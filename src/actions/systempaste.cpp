/*
 * Turns clipboard content into an import: picture bytes go on to requestImportImage, while SVG or
 * DXF text is parsed here and its objects passed to addImportedVectors.
 */
#include "actions/systempaste.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "actions/fileimport.h"
#include "platform/window.h"
#include "state/appcontext.h"

namespace mirsel {

bool pasteSystemImage(AppContext& app, double x, double y, bool atPoint) {
  if (!app.window) return false;
  std::string bytes = readClipboardImage(*app.window);
  if (bytes.empty()) return false;
  return requestImportImage(app, {}, std::move(bytes), "Pasted image", x, y, atPoint);
}

bool pasteVectorText(AppContext& app, std::string_view extension, std::string_view text, const std::string& label,
                     double x, double y, bool atPoint) {
  // Any extension other than ".svg" is read as DXF.
  const std::string format = extension == ".svg" ? "SVG" : "DXF";
  std::vector<DocObject> objects;
  std::string note;
  // Only std::runtime_error and its subclasses become a status line; other exceptions reach the
  // caller.
  try {
    objects = vectorsFromFile(extension == ".svg" ? ".svg" : ".dxf", text, format, &note);
  } catch (const std::runtime_error& e) {
    setStatus(app, std::string("Import failed: ") + e.what());
    return false;
  }
  return addImportedVectors(app, std::move(objects), label, x, y, atPoint, note);
}

}  // namespace mirsel
