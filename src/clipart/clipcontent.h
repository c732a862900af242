// What a library item holds and how it goes into the job: the design objects of a vector file or
// clip (centred on the origin), its outline rings and thumbnail for the panel, the component JSON
// of a component clip; adding puts vectors in under one undo step, places pictures through the
// image import, and hands components and meshes to the 3D import form.
#pragma once

#include <string>
#include <vector>

#include "clipart/clipedit.h"
#include "codecs/image.h"
#include "geometry/types.h"

namespace mirsel {

struct AppContext;

// Points at which the rings of one item stop growing, so a huge drawing never slows the panel.
inline constexpr size_t kClipRingPointCap = 20000;
// The side of an image item's thumbnail, pixels.
inline constexpr int kClipThumbSize = 160;

// Loads once per item object; never raises: a failure marks the item broken with the reason.
void loadClipContent(ClipItem& item);
// True when something was added or the import form opened. Refusals leave the document untouched.
bool addClipToJob(AppContext& app, ClipItem& item, double x, double y, bool atPoint);

// The objects of a drawing file (SVG, DXF, LightBurn); other files give none. Shapes without a
// name of their own take defaultName.
std::vector<DocObject> readVectorClipFile(const std::string& path, const std::string& defaultName);
// The objects of a vector clip's JSON; "objects" that is not an array raises with strict.
std::vector<DocObject> clipObjectsOf(const Json& clip, bool strict);
// An n x n RGBA picture with the image centred in it at its aspect; null for an empty image.
Image squareThumbnail(const Image& image, int n);
// The paths flattened into the unit square, the content centred in it.
std::vector<Polyline> previewRings(const std::vector<Path>& paths, const Bounds& bounds);
// Every object's paths, in object order.
std::vector<Path> clipObjectPaths(const std::vector<DocObject>& objects);

}  // namespace mirsel
