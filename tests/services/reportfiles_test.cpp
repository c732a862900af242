/*
 * Checks how crash report files are listed, written, removed and handled at start-up, and how the
 * kind of install is told. The tests put files into scratch folders and look at both the result
 * and what is left on disk, because listing also deletes some files. The start-up test goes
 * through the crash handler's own folder and the app's state.
 */
#include "services/reportfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "services/crashhandler.h"
#include "services/crashstate.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;
using testsupport::EnvVar;
using testsupport::readFile;
using testsupport::ScratchDir;
using testsupport::writeFile;

// The comma is added only when members follow, so an empty argument still gives valid JSON with
// the format alone.
std::string reportJson(const std::string& members) {
  return R"({"format":"mirsel-crash-report")" + (members.empty() ? "" : "," + members) + "}";
}

// Sets access and modification time alike, on a link itself and not its target. A failed ASSERT
// leaves only this helper; the calling test goes on.
void setModificationTime(const std::string& path, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Keeps the order of the list, so comparing the names checks the sorting too.
std::vector<std::string> fileNames(const std::vector<PendingReport>& list) {
  std::vector<std::string> names;
  for (const PendingReport& p : list) names.push_back(fs::path(p.path).filename().string());
  return names;
}

TEST(ReportFiles, PendingReportsOfEarlierRuns) {
  ScratchDir dir("pending");
  // Carries this process's id, the same one handed to listPendingReports() below, which must then
  // leave the file out.
  const std::string own = "crash-" + std::to_string(::getpid()) + ".json";
  // Used for the own file and for the link's target. Both would be good reports, so only the
  // process id or the link can be why they are missing from the list.
  const std::string valid = reportJson(R"("id":"abc","time":"2025-02-01T00:00:00Z")");
  ASSERT_TRUE(writeFile(dir.str("crash-100.json"), reportJson(R"("id":"a","time":"2025-01-02T10:00:00Z")")));
  ASSERT_TRUE(writeFile(dir.str("caught-200-1a2b3c4d.json"),
                        reportJson(R"("id":"b","time":"2025-03-01T08:00:00Z","kind":"caught")")));
  ASSERT_TRUE(writeFile(dir.str("notes.txt"), "keep me"));
  ASSERT_TRUE(writeFile(dir.str("broken.json"), "{not json"));
  ASSERT_TRUE(writeFile(dir.str("foreign.json"), R"({"format":"other"})"));
  ASSERT_TRUE(writeFile(dir.str("untimed.json"), reportJson(R"("id":"c")")));
  setModificationTime(dir.str("untimed.json"), 1735689600);  // 2025-01-01T00:00:00Z
  // Without an id the report gets one of 32 characters in memory, and the file stays as it was.
  ASSERT_TRUE(writeFile(dir.str("noid.json"), reportJson(R"("time":"2024-06-01T00:00:00Z")")));
  ASSERT_TRUE(writeFile(dir.str(own), valid));
  // The target does not end in .json, so it could get into the list only through the link.
  ASSERT_TRUE(writeFile(dir.str("elsewhere.data"), valid));
  fs::create_symlink(dir.str("elsewhere.data"), dir.str("link.json"));
  fs::create_directory(dir.str("folder.json"));

  const std::vector<PendingReport> list = listPendingReports(dir.str(), ::getpid());
  // Newest first: 2025-03-01, 2025-01-02, 2025-01-01 taken from the file's modification time, then
  // 2024-06-01.
  EXPECT_EQ(fileNames(list), (std::vector<std::string>{"caught-200-1a2b3c4d.json", "crash-100.json",
                                                       "untimed.json", "noid.json"}));
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].report.kind, "caught");
  // crash-100.json names no kind, and "exception" is what a report gets then.
  EXPECT_EQ(list[1].report.kind, "exception");
  EXPECT_EQ(list[2].report.time, "2025-01-01T00:00:00Z");
  EXPECT_EQ(list[3].report.id.size(), 32u);
  EXPECT_EQ(readFile(dir.str("noid.json")), reportJson(R"("time":"2024-06-01T00:00:00Z")"));
  EXPECT_EQ(readFile(dir.str("notes.txt")), "keep me");
  // A .json file that cannot be parsed or has another format is deleted while listing. Other
  // names, links, folders and the own file are passed over and stay.
  EXPECT_FALSE(fs::exists(dir.str("broken.json")));
  EXPECT_FALSE(fs::exists(dir.str("foreign.json")));
  EXPECT_TRUE(fs::exists(dir.str(own)));
  EXPECT_TRUE(fs::is_symlink(dir.str("link.json")));
  EXPECT_TRUE(fs::is_directory(dir.str("folder.json")));

  // Without an own process, its file is one more report; equal times keep the listing's order.
  EXPECT_EQ(listPendingReports(dir.str(), -1).size(), 5u);
  // A folder that does not exist and an empty folder name both give an empty list, not an error.
  EXPECT_TRUE(listPendingReports(dir.str("missing"), 1).empty());
  EXPECT_TRUE(listPendingReports("", 1).empty());
}

TEST(ReportFiles, WriteMakesTheFolderAndRemoveIsQuiet) {
  ScratchDir dir("write");
  CrashReport r;
  r.id = "0123456789abcdef0123456789abcdef";
  r.kind = "caught";
  // Neither a nor b exists yet, so the write has to make both levels.
  const std::string path = dir.str("a/b/caught-1-01234567.json");
  ASSERT_TRUE(writeReportFile(path, r));
  EXPECT_EQ(readFile(path), reportText(r));
  ASSERT_TRUE(writeFile(dir.str("plain"), "x"));
  // "plain" is a regular file, so no folder can be made there and the write answers false.
  EXPECT_FALSE(writeReportFile(dir.str("plain/under-a-file.json"), r));
  removeReportFile(path);
  EXPECT_FALSE(fs::exists(path));
  // Removing a file that is already gone, or an empty path, must pass without an exception.
  removeReportFile(path);
  removeReportFile("");
}

// At start the reports of earlier runs are offered, or deleted when the user turned reports off.
TEST(ReportFiles, SetupOffersOrDeletes) {
  struct Case {
    bool setting;
    std::optional<std::string> variable;
    bool offered;
  };
  // Reports are offered only if the setting is on and the variable is unset or empty. The value
  // "1" wins over a setting that is on.
  const Case cases[] = {{true, std::nullopt, true}, {false, std::nullopt, false}, {true, "1", false}, {true, "", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.setting) + " " + c.variable.value_or("(unset)"));
    ScratchDir config("setupconfig");
    installCrashHandler(config.str(), "1.1.2");
    // crashReportsFolder() takes no argument, so it is asked only after this round's
    // installCrashHandler() has been given the folder.
    const std::string file = crashReportsFolder() + "/crash-100.json";
    ASSERT_TRUE(writeFile(file, reportJson(R"("time":"2025-01-02T10:00:00Z")")));
    EnvVar off("MIRSEL_NO_CRASH_REPORTS", c.variable);
    AppContext app;
    app.settings.crashReports = c.setting;
    setupCrashReports(app);
    EXPECT_EQ(crashReportsOf(app).pendingReports.size(), c.offered ? 1u : 0u);
    EXPECT_EQ(fs::exists(file), c.offered);
    // Checked in the rounds with reports off as well: the graphics text must be in the base report
    // and in the prepared head text alike.
    EXPECT_FALSE(baseReport().gpu.empty());
    EXPECT_NE(crashHeadText().find(R"("gpu":")" + baseReport().gpu), std::string::npos);
  }
}

TEST(ReportFiles, InstallKindOfThisCopy) {
  {
    EnvVar appImage("APPIMAGE", "/tmp/Mirsel.AppImage");
    EXPECT_EQ(installKindText(), "appimage");
  }
  // Set but empty counts as not running from an AppImage. The block above ends first, so the two
  // objects for this variable do not overlap.
  EnvVar appImage("APPIMAGE", "");
  // The test program is neither under /usr nor named "mirsel".
  EXPECT_EQ(installKindText(), "");
}

}  // namespace
}  // namespace mirsel
