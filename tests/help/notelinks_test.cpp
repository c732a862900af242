// Opening note links: with a stand-in "xdg-open" first on PATH that records its arguments, note
// files go out from a private folder, addresses and files go out as one argument each, and every
// unsafe name or scheme is refused on the status line without starting the opener.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/fileio.h"
#include "document/document.h"
#include "help/notelinks.h"
#include "state/appcontext.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;

// A scratch world: a project folder, a temporary folder, and the stand-in opener, which writes
// each argument on a line, then the mode and bytes of the file it was given when there is one.
struct NoteLinkWorld {
  testsupport::ScratchDir dir{"notelinks"};
  std::string log = dir.str("opened.log");
  std::unique_ptr<testsupport::EnvVar> path, tmpdir;
  AppContext app;

  NoteLinkWorld() {
    fs::create_directories(dir.str("bin"));
    fs::create_directories(dir.str("tmp"));
    fs::create_directories(dir.str("project"));
    testsupport::writeScript(dir.str("bin") + "/xdg-open",
                             "for a in \"$@\"; do printf 'arg %s\\n' \"$a\"; done >> '" + log +
                                 "'\n"
                                 "if [ -f \"$1\" ]; then stat -c 'mode %a' \"$1\" >> '" + log +
                                 "'; printf 'bytes %s\\n' \"$(cat \"$1\")\" >> '" + log +
                                 "'; fi\n"
                                 "echo end >> '" + log + "'\n");
    const char* old = std::getenv("PATH");
    path = std::make_unique<testsupport::EnvVar>("PATH", dir.str("bin") + ":" + (old ? old : "/usr/bin:/bin"));
    tmpdir = std::make_unique<testsupport::EnvVar>("TMPDIR", dir.str("tmp"));
    app.document = makeDocument();
    app.document->path = dir.str("project") + "/router.mirsel";
    app.document->noteFiles = {{"plan.png", "PLAN"}, {"cut list.txt", "CUTS"}, {"../x", "UP"},
                               {"a/b", "SUB"},       {".bashrc", "RC"},       {"", "EMPTY"},
                               {"a\\b", "BACK"},     {"tab\tname", "TAB"}};
  }
  std::string take() {
    const std::string text = testsupport::readFile(log);
    fs::remove(log);
    return text;
  }
};

TEST(NoteLinks, NoteFilesOpenFromAPrivateFolder) {
  NoteLinkWorld w;
  // A link planted under the predictable shared name must stay untouched.
  const std::string victim = w.dir.str("victim.txt");
  ASSERT_TRUE(testsupport::writeFile(victim, "KEEP"));
  fs::create_directories(w.dir.str("tmp") + "/mirsel-notes");
  fs::create_symlink(victim, w.dir.str("tmp") + "/mirsel-notes/plan.png");

  openNoteLink(w.app, "embedded:plan.png");
  const std::string folder = privateTempFolder();
  EXPECT_EQ(folder.rfind(w.dir.str("tmp") + "/mirsel-", 0), 0u) << folder;
  struct stat st {};
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const std::string file = folder + "/mirsel-notes/plan.png";
  EXPECT_EQ(w.take(), "arg " + file + "\nmode 600\nbytes PLAN\nend\n");
  EXPECT_EQ(testsupport::readFile(victim), "KEEP");
  EXPECT_TRUE(fs::is_symlink(w.dir.str("tmp") + "/mirsel-notes/plan.png"));
  EXPECT_TRUE(w.app.status.message.empty()) << w.app.status.message;

  // Written again over a file made readable meanwhile: the new bytes, and private again.
  ::chmod(file.c_str(), 0644);
  w.app.document->noteFiles[0].bytes = "PLAN 2";
  openNoteLink(w.app, "embedded:plan.png");
  EXPECT_EQ(w.take(), "arg " + file + "\nmode 600\nbytes PLAN 2\nend\n");

  openNoteLink(w.app, "embedded:cut list.txt");
  EXPECT_EQ(w.take(), "arg " + folder + "/mirsel-notes/cut list.txt\nmode 600\nbytes CUTS\nend\n");

  // The folder stays the same while it stands, and is made anew (private again) once it has gone.
  EXPECT_EQ(privateTempFolder(), folder);
  fs::remove_all(folder);
  const std::string again = privateTempFolder();
  EXPECT_EQ(again.rfind(w.dir.str("tmp") + "/mirsel-", 0), 0u) << again;
  ASSERT_EQ(::lstat(again.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  openNoteLink(w.app, "embedded:plan.png");
  EXPECT_EQ(w.take(), "arg " + again + "/mirsel-notes/plan.png\nmode 600\nbytes PLAN 2\nend\n");
}

TEST(NoteLinks, UnsafeNamesAndSchemesAreRefused) {
  NoteLinkWorld w;
  const char* refused[] = {"embedded:../x", "embedded:a/b", "embedded:.bashrc", "embedded:",
                           "embedded:a\\b", "embedded:tab\tname", "embedded:not-there.png",
                           "javascript:x",  "smb://h/x",       "-x",
                           "file:///no/such/file", "ftp://host/x", "-"};
  for (const char* url : refused) {
    SCOPED_TRACE(url);
    w.app.status.message.clear();
    openNoteLink(w.app, url);
    EXPECT_EQ(w.app.status.message, std::string("Could not open ") + url);
    EXPECT_EQ(w.take(), "");
  }
  EXPECT_FALSE(fs::exists(w.dir.str("x")));
  EXPECT_FALSE(fs::exists(w.dir.str("tmp") + "/x"));
  w.app.status.message.clear();
  openNoteLink(w.app, "");
  EXPECT_EQ(w.app.status.message, "");
  EXPECT_EQ(w.take(), "");
}

TEST(NoteLinks, AddressesAndFilesGoOutAsOneArgument) {
  NoteLinkWorld w;
  const std::string beside = w.dir.str("project") + "/cut sheet.nc";
  const std::string absolute = w.dir.str("elsewhere.txt");
  ASSERT_TRUE(testsupport::writeFile(beside, "G0"));
  ASSERT_TRUE(testsupport::writeFile(absolute, "ABS"));
  fs::create_directories(w.dir.str("project") + "/folder.png");
  struct Row {
    std::string url, arg;
  };
  const Row rows[] = {
      {"https://x", "https://x"},
      {"http://example.org/a b?c=1;rm -rf", "http://example.org/a b?c=1;rm -rf"},
      {"mailto:shop@example.org", "mailto:shop@example.org"},
      {"file://" + absolute, absolute},
      {absolute, absolute},
      {"cut sheet.nc", beside},
      {"missing.txt", "missing.txt"},   // names no file beside the project: handed over as written
      {"folder.png", "folder.png"},     // a folder is no file
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    w.app.status.message.clear();
    openNoteLink(w.app, row.url);
    std::string got = w.take();
    const size_t mode = got.find("mode ");
    if (mode != std::string::npos) got = got.substr(0, mode) + "end\n";
    EXPECT_EQ(got, "arg " + row.arg + "\nend\n");
    EXPECT_EQ(w.app.status.message, "");
  }
}

TEST(NoteLinks, LocalPathsAndNoteFileLookups) {
  NoteLinkWorld w;
  const std::string picture = w.dir.str("project") + "/pic.png";
  ASSERT_TRUE(testsupport::writeFile(picture, "P"));
  fs::create_directories(w.dir.str("project") + "/dir.png");
  const std::string cwdFile = testsupport::scratchPath("cwd-pic.png");
  ASSERT_TRUE(testsupport::writeFile(cwdFile, "C"));
  struct Row {
    std::string src, path;
  };
  const Row rows[] = {
      {"pic.png", picture},        {"file://" + picture, picture}, {picture, picture},
      {"dir.png", ""},             {"https://h/pic.png", ""},      {"file://pic.png", picture},
      {"embedded:plan.png", ""},   {"", ""},                       {"file://", ""},
      {"x://" + picture, ""},
  };
  for (const Row& row : rows) EXPECT_EQ(localImagePath(w.app, row.src), row.path) << row.src;

  // A project never saved resolves against the working folder.
  w.app.document->path.clear();
  const std::string old = fs::current_path().string();
  fs::current_path(testsupport::scratchFolder());
  EXPECT_EQ(localImagePath(w.app, fs::path(cwdFile).filename().string()), fs::path(cwdFile).string());
  EXPECT_EQ(localImagePath(w.app, "pic.png"), "");
  fs::current_path(old);

  std::string bytes;
  EXPECT_TRUE(noteFileBytes(w.app, "embedded:plan.png", bytes));
  EXPECT_EQ(bytes, "PLAN");
  EXPECT_FALSE(noteFileBytes(w.app, "plan.png", bytes));
  EXPECT_FALSE(noteFileBytes(w.app, "embedded:nothing", bytes));
}

}  // namespace
}  // namespace mirsel
