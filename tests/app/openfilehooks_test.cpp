// The shell's doors for files as the program wires them: the command line, drops and second
// launches queue their files, the frame serves the queue, and a chosen file is imported by kind.
#include <gtest/gtest.h>

#include <string>

#include "actions/actionsstate.h"
#include "app/openfilehooks.h"
#include "app/seams.h"
#include "document/document.h"
#include "document/undo.h"
#include "state/appcontext.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

TEST(OpenFileHooks, TheShellsFileDoorsReachTheJobSideImport) {
  testsupport::ScratchDir scratch("openfilehooks");
  installOpenFileHooks();
  AppContext app;
  app.document = makeDocument();
  seams::ImportExport& io = seams::importExport();

  EXPECT_FALSE(io.importFiles(app, {"/home/u/a.txt"}));
  EXPECT_EQ(app.status.message, "Can't import a.txt: not a file type Mirsel imports");

  const std::string svg = scratch.str("logo.svg");
  testsupport::writeFile(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"5\" height=\"5\"/></svg>");
  actionsOf(app).projectLoading = true;
  EXPECT_TRUE(io.importFiles(app, {svg}));
  EXPECT_TRUE(app.document->objects.empty()) << "waits for the project being read";
  actionsOf(app).projectLoading = false;
  io.pendingFileImports(app);
  EXPECT_EQ(undoTopName(*app.document), "Import logo.svg");

  EXPECT_FALSE(io.importFile(app, scratch.str("gone.dxf")));
  EXPECT_EQ(app.status.message, "Import failed: gone.dxf not found");
  seams::resetSeams();
}

}  // namespace
}  // namespace mirsel
