// The shell's doors for files: the command line, drops and second launches queue their files, the
// frame serves the queue, and a chosen file is imported by kind.
#include <gtest/gtest.h>

#include <string>

#include "actions/actionsstate.h"
#include "app/mainloop.h"
#include "app/shell.h"
#include "document/document.h"
#include "document/undo.h"
#include "panels/openfiles.h"
#include "state/appcontext.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

TEST(OpenFileHooks, TheShellsFileDoorsReachTheJobSideImport) {
  testsupport::ScratchDir scratch("openfilehooks");
  AppContext app;
  app.document = makeDocument();

  shellOf(app).welcomeShown = true;
  openFiles(app, std::vector<std::string>{"/home/u/a.txt"});
  EXPECT_TRUE(shellOf(app).welcomeShown) << "nothing was opened";
  EXPECT_EQ(app.status.message, "Can't import a.txt: not a file type Mirsel imports");

  const std::string svg = scratch.str("logo.svg");
  testsupport::writeFile(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"5\" height=\"5\"/></svg>");
  actionsOf(app).projectLoading = true;
  shellOf(app).welcomeShown = true;
  openFiles(app, std::vector<std::string>{svg});
  EXPECT_FALSE(shellOf(app).welcomeShown) << "the job is shown";
  EXPECT_TRUE(app.document->objects.empty()) << "waits for the project being read";
  actionsOf(app).projectLoading = false;
  processPendingOpens(app);
  EXPECT_EQ(undoTopName(*app.document), "Import logo.svg");

  EXPECT_FALSE(importFileByKind(app, scratch.str("gone.dxf"), {}, false));
  EXPECT_EQ(app.status.message, "Import failed: gone.dxf not found");
}

}  // namespace
}  // namespace mirsel
