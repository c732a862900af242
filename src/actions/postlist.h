// The program's one list of post processors: the built-in post files first, in file-name order,
// then the user's own files from "posts" in the configuration folder. A user post named like a
// built-in one takes that post's place, so a user's edited copy of a shipped post is the one used.
// Main thread.
#pragma once

#include <string>
#include <vector>

namespace mirsel {

struct AppContext;

// "posts" in the configuration folder; nothing here makes it.
std::string postsDir(const AppContext& app);
// Rebuilds app.posts and keeps the chosen post by name (at start-up the "lastPost" preference
// names it); a chosen post that is gone leaves the choice at the first post.
void loadPosts(AppContext& app);
// The names of app.posts in list order.
std::vector<std::string> postNames(const AppContext& app);

}  // namespace mirsel
