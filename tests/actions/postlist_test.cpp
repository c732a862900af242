// The post-processor list: built-in posts, the user's posts that replace or follow them, and the
// choice kept by name across rebuilds.
#include <gtest/gtest.h>

#include <filesystem>

#include "actions/postlist.h"
#include "post/postdef.h"
#include "support/actions/project_support.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;

// Each test writes small post files into a built-in and a user folder below the scratch directory,
// runs loadPosts and checks the names, their order and app.postIndex. A post is identified by its
// POST_NAME, not by its file name, and the file extension it declares shows which file supplied
// it. loadPosts takes the current choice from the list and index already in app, so the order of
// loading, setting postIndex and loading again matters.
class PostListTest : public ActionsTest {
 protected:
  PostListTest() {
    app.builtinPostsDir = scratch.str("builtin");
    fs::create_directories(app.builtinPostsDir);
    fs::create_directories(postsDir(app));
    builtin("a.pp", "Alpha");
    builtin("b.pp", "Beta");
    builtin("c.pp", "Gamma");
  }
  static std::string postText(const std::string& name, const std::string& extension) {
    return "POST_NAME = \"" + name + "\"\nFILE_EXTENSION = \"" + extension + "\"\nbegin HEADER\n\"G21\"\n";
  }
  // ASSERT_TRUE needs a function returning void, so the check sits here and not in the
  // constructor. A failure leaves only this helper.
  void builtin(const std::string& file, const std::string& name) {
    ASSERT_TRUE(testsupport::writeFile(app.builtinPostsDir + "/" + file, postText(name, "nc")));
  }
  void user(const std::string& file, const std::string& name, const std::string& extension = "tap") {
    ASSERT_TRUE(testsupport::writeFile(postsDir(app) + "/" + file, postText(name, extension)));
  }
  // Built-in posts are written with "nc" and user posts with "tap" unless a test says otherwise,
  // so this list tells a replaced post from an untouched one.
  std::vector<std::string> extensions() const {
    std::vector<std::string> out;
    for (const auto& p : app.posts) out.push_back(p->fileExtension);
    return out;
  }
  using Names = std::vector<std::string>;
};

TEST_F(PostListTest, UserFolderIsPostsInTheConfigurationFolderAndMayBeMissing) {
  EXPECT_EQ(postsDir(app), (fs::path(app.configDir) / "posts").string());
  // Loading has to cope with the absent folder and must not create it as a side effect.
  fs::remove_all(postsDir(app));
  loadPosts(app);
  EXPECT_EQ(postNames(app), (Names{"Alpha", "Beta", "Gamma"}));
  EXPECT_FALSE(fs::exists(postsDir(app)));
}

TEST_F(PostListTest, UserPostReplacesTheBuiltInOneInPlaceAndKeepsTheChoice) {
  loadPosts(app);
  app.postIndex = 1;
  // zz.pp sorts after every built-in file, yet the post stays at index 1 because the matching name
  // decides its place.
  user("zz.pp", "Beta");
  loadPosts(app);
  EXPECT_EQ(postNames(app), (Names{"Alpha", "Beta", "Gamma"}));
  EXPECT_EQ(extensions(), (Names{"nc", "tap", "nc"}));
  EXPECT_EQ(app.postIndex, 1);
}

TEST_F(PostListTest, NewUserPostsFollowTheBuiltInOnesInFileNameOrder) {
  // This file shares its name with the built-in b.pp but not its POST_NAME, so Beta stays and Zed
  // is added.
  user("b.pp", "Zed");
  user("A.PP", "Yak");  // the extension's letter case does not matter
  user("notes.txt", "Not a post");
  loadPosts(app);
  EXPECT_EQ(postNames(app), (Names{"Alpha", "Beta", "Gamma", "Yak", "Zed"}));
}

TEST_F(PostListTest, OfTwoUserFilesWithOneNameTheLaterFileWins) {
  // The rule is checked for a name that replaces a built-in post and for one that is new: n.pp
  // wins over m.pp at index 1, y.pp over x.pp at index 3.
  user("m.pp", "Beta", "one");
  user("n.pp", "Beta", "two");
  user("x.pp", "Omega", "one");
  user("y.pp", "Omega", "two");
  loadPosts(app);
  EXPECT_EQ(postNames(app), (Names{"Alpha", "Beta", "Gamma", "Omega"}));
  EXPECT_EQ(extensions(), (Names{"nc", "two", "nc", "two"}));
}

TEST_F(PostListTest, ChoiceFollowsItsNameOrFallsBackToTheFirstPost) {
  user("u.pp", "Yak");
  loadPosts(app);
  // Index 3 is Yak, the first post after the three built-in ones.
  app.postIndex = 3;
  // Another user post sorted before it moves it; the choice moves with its name.
  user("t.pp", "Wren");
  loadPosts(app);
  EXPECT_EQ(postNames(app), (Names{"Alpha", "Beta", "Gamma", "Wren", "Yak"}));
  EXPECT_EQ(app.postIndex, 4);
  // The chosen post's file is deleted.
  fs::remove(postsDir(app) + "/u.pp");
  loadPosts(app);
  EXPECT_EQ(app.postIndex, 0);
  // An index beyond the list is read clamped: the last post stays chosen.
  app.postIndex = 99;
  // Four posts are left, so 99 is read as 3, which is Wren.
  loadPosts(app);
  EXPECT_EQ(app.postIndex, 3);
}

TEST_F(PostListTest, AtStartThePreferenceNamesTheChoice) {
  user("u.pp", "Yak");
  struct Case {
    std::string lastPost;
    int32_t want;
  };
  const Case cases[] = {{"Yak", 3}, {"Beta", 1}, {"Gone", 0}, {"", 0}};
  for (const Case& k : cases) {
    // With no list there is no current name to keep, so the preference decides. The stale index 2
    // shows that an unknown or empty preference gives 0 and not the old index.
    app.posts.clear();
    app.postIndex = 2;
    app.settings.lastPost = k.lastPost;
    loadPosts(app);
    EXPECT_EQ(app.postIndex, k.want) << k.lastPost;
  }
}

TEST_F(PostListTest, BrokenUserPostsDropOutAndUserPostsMayBuildOnShippedOnes) {
  ASSERT_TRUE(testsupport::writeFile(postsDir(app) + "/a.pp", "VAR WHAT = [\n"));
  // POST_BASE names the built-in file c.pp without its extension. The new post has its own name,
  // so Gamma stays in the list beside it.
  ASSERT_TRUE(testsupport::writeFile(postsDir(app) + "/b.pp",
                                     "POST_BASE = \"c\"\nPOST_NAME = \"Gamma Plus\"\n"));
  loadPosts(app);
  EXPECT_EQ(postNames(app), (Names{"Alpha", "Beta", "Gamma", "Gamma Plus"}));
  EXPECT_EQ(app.posts[3]->fileExtension, "nc");  // from its base
}

TEST_F(PostListTest, EmptyListLeavesTheChoiceAtZero) {
  // The user folder still exists but holds no posts, so neither source gives any.
  fs::remove_all(app.builtinPostsDir);
  app.postIndex = 2;
  loadPosts(app);
  EXPECT_TRUE(app.posts.empty());
  EXPECT_EQ(app.postIndex, 0);
}

}  // namespace
}  // namespace mirsel
