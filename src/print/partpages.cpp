#include "print/partpages.h"

namespace mirsel {

// Until the part pages are laid out a quote shows none.
std::vector<SheetSide> pictureSides(AppContext&, const Quote&) {
  return {};
}
void drawPartPages(AppContext&, PageFlow&, const Quote&, const std::string&) {}

}  // namespace mirsel
