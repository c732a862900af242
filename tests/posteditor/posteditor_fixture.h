// An application context whose configuration folder is a scratch folder, with the shipped posts as
// the built-in folder and the program's own post list behind the settings seams, so that the
// editor's commands read and write real files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "actions/postlist.h"
#include "posteditor/posteditor.h"
#include "state/appcontext.h"
#include "state/settingsseams.h"
#include "support/testsupport.h"
#include "support/ui_fixture.h"
#include "ui/texteditor.h"

namespace mirsel::postedtest {

namespace fs = std::filesystem;

inline std::string builtinPosts() {
  return (fs::path(MIRSEL_TEST_DATA) / ".." / ".." / ".." / "assets" / "posts").lexically_normal().string();
}

// Over the UI fixture's recording canvas and GPU, or over a plain test where the real GL draws.
template <class Base>
class PostFilesOn : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    fs::create_directories(root.str("config"));
    app.configDir = root.str("config");
    app.builtinPostsDir = builtinPosts();
    settingsSeams().postsDir = [](const AppContext& a) { return postsDir(a); };
    settingsSeams().loadPosts = [](AppContext& a) { loadPosts(a); };
    resetPostEditorHooks();
    loadPosts(app);
    refreshPostList(app);
    selectPost(app, 0);
  }
  void TearDown() override {
    resetSettingsSeams();
    resetPostEditorHooks();
  }
  PostEditor& ed() { return postEditorOf(app); }
  std::string userPosts() const { return root.str("config") + "/posts"; }
  std::string text() { return editorText(*ed().editor); }
  int32_t indexOfName(const std::string& name) {
    for (size_t i = 0; i < ed().entries.size(); ++i)
      if (ed().entries[i].name == name) return int32_t(i);
    ADD_FAILURE() << "no post " << name;
    return 0;
  }
  void selectName(const std::string& name) { selectPost(app, indexOfName(name)); }
  void type(const std::string& s) { insertEdit(*ed().editor, s, 0); }

  testsupport::ScratchDir root{"posteditor"};
  testsupport::EnvVar configVar{"XDG_CONFIG_HOME", root.str("config")};
  AppContext app;
};

using PostFilesFixture = PostFilesOn<uitest::UiFixture>;

}  // namespace mirsel::postedtest
