// The panel's thumbnails: one to three threads make the picture or the outline rings of a library
// file (or read them from the preview cache), shrink pictures to about twice the tile's size, and
// hand them over; the main thread takes them once per frame into the items, makes textures and
// draws the tiles. Workers hold copies of the requests only, never an item or a texture.
#pragma once

#include <functional>
#include <string>

#include "clipart/clipedit.h"
#include "clipart/clipindex.h"
#include "codecs/image.h"
#include "geometry/types.h"

namespace mirsel {

struct AppContext;

// The online processor count the thread count follows (tests inject their own; -1 when unknown).
struct ClipThumbHooks {
  std::function<int()> processors;
};
ClipThumbHooks& clipThumbHooks();
// clamp(processors - 1, 1, 3); an unknown count counts as 0.
int clipThumbThreadCount(int processors);

void requestThumbnail(AppContext& app, const ClipItemPtr& item, int size);
// Never raises: a failure gives a broken preview with the reason.
ClipPreview makeThumbnail(const std::string& path, bool componentClip);
void collectThumbnails(AppContext& app);
void cancelPendingThumbnails();
// Destroys the item's texture and forgets its pending request when that request is this very item's.
void releaseItemTexture(ClipItem& item);
std::shared_ptr<GpuTextureObj> thumbnailTexture(ClipItem& item, int size);
void drawThumbnail(AppContext& app, const ClipItemPtr& item, const Rect& rect, bool exactSize);

// What the application frame calls early in every frame: the scan's result, then the thumbnails.
void clipartFrame(AppContext& app);

// Picture operations.
Image imageToRgba(const Image& image);
Image halveImage(const Image& rgba);
// Halved while both sides are at least 2 x max(size, 1).
Image shrinkForTile(Image rgba, int size);

// Threads started so far (0 before the first request), and requests waiting.
int clipThumbThreads();
size_t clipThumbsQueued();
// Wakes and joins the thumbnail threads and forgets the queues and the pending table (module exit).
void stopThumbnailThreads();

}  // namespace mirsel
