#include "views/viewsstate.h"

#include <memory>

namespace mirsel {

ViewsState& viewsOf(AppContext& app) {
  if (!app.views) app.views = std::make_shared<ViewsState>();
  return *app.views;
}

}  // namespace mirsel
