#include "actions/postlist.h"

#include <algorithm>
#include <filesystem>

#include "post/postdef.h"
#include "state/appcontext.h"

namespace mirsel {

namespace {

// The name of the chosen post, which the rebuild keeps: the list's own choice while there is a
// list, else the preference (the first build at start-up).
std::string chosenPostName(const AppContext& app) {
  if (app.posts.empty()) return app.settings.lastPost;
  int32_t last = int32_t(app.posts.size()) - 1;
  const PostDef& post = app.posts[size_t(std::clamp(app.postIndex, 0, last))];
  return post ? post->name : std::string();
}

// User posts replace the built-in posts of their name where they stand; new names follow the
// built-in posts. Files come in name order, so of two user files with one post name the later wins.
void mergeUserPosts(std::vector<PostDef>& posts, const std::vector<PostDef>& user) {
  for (const PostDef& u : user) {
    bool replaced = false;
    for (PostDef& p : posts)
      if (p->name == u->name) {
        p = u;
        replaced = true;
      }
    if (!replaced) posts.push_back(u);
  }
}

}  // namespace

std::string postsDir(const AppContext& app) {
  return (std::filesystem::path(app.configDir) / "posts").string();
}

void loadPosts(AppContext& app) {
  std::string name = chosenPostName(app);
  std::vector<PostDef> posts = listPostFiles(app.builtinPostsDir, {});
  // A user post may build on a shipped post through POST_BASE.
  mergeUserPosts(posts, listPostFiles(postsDir(app), {app.builtinPostsDir}));
  app.posts.assign(posts.begin(), posts.end());
  app.postIndex = 0;
  for (size_t i = 0; i < app.posts.size(); ++i)
    if (app.posts[i]->name == name) app.postIndex = int32_t(i);
}

std::vector<std::string> postNames(const AppContext& app) {
  std::vector<std::string> names;
  names.reserve(app.posts.size());
  for (const PostDef& p : app.posts) names.push_back(p ? p->name : std::string());
  return names;
}

}  // namespace mirsel
