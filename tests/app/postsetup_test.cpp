// The settings transfer reaches the post-processor list through its seams once the program has
// filled them.
#include <gtest/gtest.h>

#include <filesystem>

#include "actions/postlist.h"
#include "app/postsetup.h"
#include "state/appcontext.h"
#include "state/settingsseams.h"
#include "state/settingstransfer.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

// Writes one user post into a scratch config folder, fills the seams, then loads the list through
// them and compares the result with what the direct calls give for the same context.
TEST(PostSeamsFilled, TheSettingsTransferSeesTheProjectCommandsPostList) {
  testsupport::ScratchDir scratch("postseams");
  AppContext app;
  app.configDir = scratch.str("config");
  app.builtinPostsDir = MIRSEL_SOURCE_DIR "/assets/posts";
  std::filesystem::create_directories(app.configDir + "/posts");
  ASSERT_TRUE(testsupport::writeFile(app.configDir + "/posts/mine.pp",
                                     "POST_BASE = \"Grbl_mm\"\nPOST_NAME = \"My Grbl\"\n"));
  installPostSeams();
  SettingsSeams& s = settingsSeams();
  EXPECT_EQ(s.postsDir(app), app.configDir + "/posts");
  EXPECT_EQ(userPostFiles(app).size(), 1u);

  // Set before the load, which turns this remembered name into postIndex; the user's post comes
  // last, so with five names the index would be 4.
  app.settings.lastPost = "My Grbl";
  s.loadPosts(app);
  std::vector<std::string> names = s.postNames(app);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names, postNames(app));
  EXPECT_EQ(names.back(), "My Grbl");
  EXPECT_EQ(app.postIndex, int32_t(names.size()) - 1);
  // The seams are shared beyond this test's AppContext, so they are reset for whatever test runs
  // next.
  resetSettingsSeams();
}

}  // namespace
}  // namespace mirsel
