#include "app/postsetup.h"

#include "actions/postlist.h"
#include "state/settingsseams.h"

namespace mirsel {

void installPostSeams() {
  SettingsSeams& s = settingsSeams();
  s.postsDir = [](const AppContext& app) { return postsDir(app); };
  s.loadPosts = [](AppContext& app) { loadPosts(app); };
  s.postNames = [](const AppContext& app) { return postNames(app); };
}

}  // namespace mirsel
