// Turning part of the design into a clip: the selected vectors (a vector clip) or the selected 3D
// components (a component clip). Builds the clip's JSON and preview, writes clip files into the
// library, and opens the Export as Clipart dialog with its fields filled in.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "codecs/image.h"
#include "document/document.h"
#include "relief/relief.h"

namespace mirsel {

struct AppContext;

// The vector clip's JSON (objects centred on the origin, the size measured before moving) and its
// 256-pixel preview as PNG bytes.
std::pair<Json, std::string> buildVectorClip(const std::vector<DocObject>& objects, const std::string& name,
                                             const std::string& description, const std::vector<std::string>& tags);

// A shaded picture of a component, lit from the upper left, centred in a size x size square:
// grey inside the component's footprint, transparent outside.
Image componentPreviewImage(const Component& component, int size);

// The copy of a component that a clip stores: no children, no place on the lattice, named after the
// clip; its grid origin keeps the front and back of a two-sided clip in their relative places.
ComponentPtr prepareClipComponent(const Component& component, bool twoSided, const std::string& name, bool keep);

// Writes a clip into folder (made when missing) under a name no file there has; returns its path.
// Raise on failure.
std::string saveComponentClip(const Component& front, const std::string& folder, const std::string& name,
                              const std::string& description, const std::vector<std::string>& tags,
                              const Component* back, bool backFlipHorizontal);
std::string saveVectorClip(const std::vector<DocObject>& objects, const std::string& folder, const std::string& name,
                           const std::string& description, const std::vector<std::string>& tags);

// Fills the clip dialog for the selection and opens it; the library is read first when it never was.
void startClipExport(AppContext& app, bool vectors);

// The component the selected ids stand for, its group field rebuilt: the one found component, or
// all of them baked into one named name. Null when there is none.
ComponentPtr componentForExport(AppContext& app, const std::vector<int32_t>& ids, const std::string& name);

}  // namespace mirsel
