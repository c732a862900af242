// Document layout: blocks to bands, with spacing, list markers, quotes and callouts, code blocks,
// tables and help boxes.
#include "help/richlayout.h"

#include <utility>

namespace mirsel {

void destroyLayoutContext(LayoutContext& ctx) { ctx = LayoutContext(); }

void destroyLaidOut(LaidOut& laid) { laid = LaidOut(); }

BoxRange newBoxRange(int32_t first, int32_t last, std::string title, ColorRole role) {
  BoxRange box;
  box.first = first;
  box.last = last;
  box.title = std::move(title);
  box.role = role;
  return box;
}

}  // namespace mirsel
