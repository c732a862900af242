#include "print/partpictures.h"

namespace mirsel {

// Nothing is pictured yet: every part reads as ready and without a picture.
std::vector<Toolpath> partToolpaths(AppContext&, int32_t, int32_t) {
  return {};
}
std::string pictureKey(AppContext&, int32_t, int32_t) {
  return {};
}
PdfImagePtr cachedPicture(AppContext&, const std::string&) {
  return {};
}
bool pictureReady(AppContext&, const std::string&) {
  return true;
}
void setWantedPictures(AppContext&, const std::vector<SheetSide>&) {}
bool stepPictures(AppContext&, double) {
  return false;
}
int32_t pendingPictureCount(AppContext&) {
  return 0;
}
std::string pictureProgressText(AppContext&) {
  return {};
}
void cancelPictureJob(AppContext&) {}
void releasePictureJob(AppContext&) {}

}  // namespace mirsel
