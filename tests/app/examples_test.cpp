// The example projects: the list reader, the messages, the Documents folder, and the download from
// request to result through a download double that writes the bytes a table gives.
#include <gtest/gtest.h>

#include "actions/actionsstate.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/examples.h"
#include "app/seams.h"
#include "app/startpages.h"
#include "base/text.h"
#include "codecs/sha2.h"
#include "support/app/scriptedframe.h"
#include "support/testsupport.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;
using testsupport::EnvVar;
using testsupport::readFile;
using testsupport::ScratchDir;
using testsupport::writeFile;

// The build's web service, which the downloads name.
const std::string kHost = serviceHost();
// Addresses the list gives as a path are expected to be fetched from this base with the path
// appended, while https addresses are expected unchanged.
const std::string kBase = serviceBaseAddress();

std::string digestOf(const std::string& bytes) { return sha512Hex(bytes); }

// An empty size, digest or url leaves its key out of the entry, which is how the tables make
// incomplete entries. The size goes in without quotes, so "12.5" becomes a JSON number. Nothing is
// escaped, so the arguments must hold no quotes or backslashes.
std::string listWith(const std::string& file, const std::string& size, const std::string& digest,
                     const std::string& url) {
  std::string item = "{\"file\": \"" + file + "\"";
  if (!size.empty()) item += ", \"size\": " + size;
  if (!digest.empty()) item += ", \"sha512\": \"" + digest + "\"";
  if (!url.empty()) item += ", \"url\": \"" + url + "\"";
  // The wanted entry comes second, after a complete entry for another file, so a reader that took
  // the first item without comparing names would return size 5 and fail.
  return "{\"items\": [{\"file\": \"other.mirsel\", \"size\": 5, \"sha512\": \"" + std::string(128, 'a') + "\"}, " +
         item + "}]}";
}

TEST(ExampleSizes, ByteSizesReadAsKilobytesAndMegabytes) {
  // Kilobytes are rounded up with 1 as the floor: 1025 bytes read as 2 KB and 0 as 1 KB. Megabytes
  // start at exactly 1048576 and keep one decimal, so 1572864 / 1048576 gives 1.5 MB. There is no
  // larger unit, hence 1024.0 MB for 2^30.
  const struct {
    int64_t n;
    const char* text;
  } rows[] = {{0, "1 KB"},          {1, "1 KB"},          {1024, "1 KB"},     {1025, "2 KB"},
              {1048575, "1024 KB"}, {1048576, "1.0 MB"}, {1572864, "1.5 MB"}, {int64_t(1) << 30, "1024.0 MB"}};
  for (const auto& row : rows) EXPECT_EQ(formatByteSize(row.n), row.text) << row.n;
}

// The positions are fixed here as well as the names, so reordering the table breaks this test. The
// lookup is case-sensitive, and a name that is not in the table answers -1.
TEST(ExampleTable, FilesNameTheirRows) {
  EXPECT_EQ(exampleIndex("house_sign.mirsel"), 0);
  EXPECT_EQ(exampleIndex("picture_frame.mirsel"), 9);
  EXPECT_EQ(exampleIndex("Picture_frame.mirsel"), -1);
  EXPECT_EQ(exampleIndex(""), -1);
  EXPECT_STREQ(exampleProjects()[4].title, "Inlay box lid");
}

TEST(ExampleList, EntriesAreFoundOrRefusedWithTheirMessage) {
  // No file is hashed in this test, so the digest only has to be well formed: 128 hexadecimal
  // digits. Dropping its first digit makes the 127-digit row.
  const std::string digest = digestOf("x");
  std::string upper = digest;
  // The cast matters because toupper is undefined for negative char values.
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  const std::string file = "coaster_set.mirsel";
  // One message covers a size that is missing, zero or fractional and a digest that is missing,
  // too short or not hexadecimal.
  const std::string noChecksum = kHost + " lists the example without its size and checksum.";
  const struct {
    const char* name;
    std::string list;
    bool found;
    std::string url;  // when found
    std::string error;
  } rows[] = {
      {"an entry with its own path", listWith(file, "12", digest, "/files/c.mirsel"), true, "/files/c.mirsel", ""},
      {"an https address", listWith(file, "12", digest, "https://cdn.example/c.mirsel"), true,
       "https://cdn.example/c.mirsel", ""},
      {"an upper-case digest", listWith(file, "12", upper, ""), true, "/api/examples/" + file, ""},
      {"no url", listWith(file, "12", digest, ""), true, "/api/examples/" + file, ""},
      {"an empty url", "{\"items\": [{\"file\": \"" + file + "\", \"size\": 3, \"sha512\": \"" + digest +
                           "\", \"url\": \"\"}]}",
       true, "/api/examples/" + file, ""},
      {"a 127-digit digest", listWith(file, "12", digest.substr(1), ""), false, "", noChecksum},
      {"no digest", listWith(file, "12", "", ""), false, "", noChecksum},
      {"no size", listWith(file, "", digest, ""), false, "", noChecksum},
      {"size 0", listWith(file, "0", digest, ""), false, "", noChecksum},
      {"a fractional size", listWith(file, "12.5", digest, ""), false, "", noChecksum},
      {"a digest of other letters", listWith(file, "12", std::string(128, 'g'), ""), false, "", noChecksum},
      {"a relative url without a slash", listWith(file, "12", digest, "@other.host/x"), false, "",
       kHost + " lists the example at an address Mirsel does not download from."},
      {"a plain http address", listWith(file, "12", digest, "http://mirsel.app/x"), false, "",
       kHost + " lists the example at an address Mirsel does not download from."},
      {"a size above 1 GiB", listWith(file, "1073741825", digest, ""), false, "",
       kHost + " lists the example as 1024.0 MB, larger than an example project can be."},
      {"a size of exactly 1 GiB", listWith(file, "1073741824", digest, ""), true, "/api/examples/" + file, ""},
      {"a missing item", listWith("serving_board.mirsel", "12", digest, ""), false, "",
       "This example is not on " + kHost + " right now."},
      {"no items", "{}", false, "", "This example is not on " + kHost + " right now."},
      {"items not a list", "{\"items\": 3}", false, "", "This example is not on " + kHost + " right now."},
      {"a list, not an object", "[1, 2]", false, "", "This example is not on " + kHost + " right now."},
      {"not JSON", "<html>busy</html>", false, "", kHost + " sent an answer Mirsel cannot read."},
      {"nothing", "", false, "", kHost + " sent an answer Mirsel cannot read."},
  };
  // The size limit includes its end: 1073741824 is accepted and 1073741825 refused. The refusal
  // still reads 1024.0 MB, because one extra byte vanishes in the single decimal.
  for (const auto& row : rows) {
    const ExampleEntry entry = findExampleEntry(row.list, file, kHost);
    EXPECT_EQ(entry.found, row.found) << row.name;
    // Compared for accepted rows too, whose error must stay empty.
    EXPECT_EQ(entry.error, row.error) << row.name;
    if (row.found) {
      EXPECT_EQ(entry.url, row.url) << row.name;
      // The entry's digest is compared with the lower-case original even for the row that lists it
      // in upper case, so the reader has to normalise it.
      EXPECT_EQ(entry.sha512, digest) << row.name;
      EXPECT_GT(entry.size, 0) << row.name;
    }
  }
}

TEST(ExampleList, TheFirstMatchingItemCounts) {
  const std::string digest = digestOf("y");
  const std::string list = "{\"items\": [{\"file\": \"knot_trivet.mirsel\", \"size\": 7, \"sha512\": \"" + digest +
                           "\"}, {\"file\": \"knot_trivet.mirsel\", \"size\": 9, \"sha512\": \"" + digest + "\"}]}";
  // Both items are valid and differ only in size, so 7 rather than 9 shows that the reader stops
  // at the first match.
  EXPECT_EQ(findExampleEntry(list, "knot_trivet.mirsel", kHost).size, 7);
}

TEST(ExampleMessages, AnswersOfTheServerAndChecksOfTheFile) {
  // An empty message means that the download may go on. When there was no answer at all, the
  // transport's own text goes into the sentence with the white space trimmed from both ends, so
  // that the full stop follows it directly.
  const struct {
    HttpResult answer;
    std::string message;
  } http[] = {
      {{true, 200, ""}, ""},
      {{true, 404, ""}, kHost + " answered 404 when asked for Knot trivet. Try again later."},
      {{true, 500, ""}, kHost + " answered 500 when asked for Knot trivet. Try again later."},
      {{false, 0, " \tCould not resolve host: mirsel.app\n"},
       "Mirsel could not reach " + kHost +
           " to download Knot trivet: Could not resolve host: mirsel.app. Check the internet connection and try "
           "again."},
  };
  for (const auto& row : http) EXPECT_EQ(exampleHttpError(row.answer, "Knot trivet", kHost), row.message);

  const std::string project = "MIRSEL1 project rest of the file";
  const std::string other = "MIRSEL1 clip     rest of the file";
  // The rows fail one check at a time: first the byte count, then the checksum, then the header.
  // The last row has the right size and digest for its bytes, so only its header can refuse it.
  const struct {
    // The count is passed apart from the bytes. The second row gives 10 with the complete text, so
    // its message has to come from the count and not from the length of the text.
    int64_t count;
    std::string bytes;
    int64_t size;
    std::string digest;
    std::string message;
  } checks[] = {
      {int64_t(project.size()), project, int64_t(project.size()), digestOf(project), ""},
      {10, project, int64_t(project.size()), digestOf(project),
       "The download stopped before the end (10 of " + std::to_string(project.size()) + " bytes)."},
      {int64_t(project.size()), project, int64_t(project.size()), digestOf(other),
       "The download is not the file " + kHost + " lists (its checksum differs)."},
      {int64_t(other.size()), other, int64_t(other.size()), digestOf(other), "The download is not a Mirsel project."},
  };
  for (const auto& row : checks)
    EXPECT_EQ(checkExampleDownload(row.count, row.bytes, row.size, row.digest, kHost), row.message);
}

TEST(ExampleFolders, DocumentsComeFromTheUserDirsFile) {
  ScratchDir dir("userdirs");
  const std::string home = dir.str("home");
  // Only these two folders exist below the home, so a line naming $HOME/Gone points at a missing
  // folder and the search has to go on.
  fs::create_directories(home + "/Papers");
  fs::create_directories(home + "/Other Papers");
  // The trailing slash is deliberate input: $HOME/Papers must still come out with a single slash,
  // while the last resort, the home itself, is returned just as the variable gives it.
  EnvVar homeVar("HOME", home + "/");
  EnvVar config("XDG_CONFIG_HOME", dir.str("config"));
  fs::create_directories(dir.str("config"));
  const std::string userDirs = dir.str("config") + "/user-dirs.dirs";
  const struct {
    const char* name;
    std::string text;  // empty: no file
    bool documents;    // the home's "Documents" exists
    std::string answer;
  } rows[] = {
      {"a quoted $HOME path", "# written by the desktop\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", false, home + "/Papers"},
      {"spaces, tabs and a carriage return", "  \tXDG_DOCUMENTS_DIR=\"$HOME/Other Papers\"\r\n", false,
       home + "/Other Papers"},
      {"an absolute folder", "XDG_DOCUMENTS_DIR=" + home + "/Papers\n", false, home + "/Papers"},
      {"a missing folder, then a later line", "XDG_DOCUMENTS_DIR=\"$HOME/Gone\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"",
       false, home + "/Papers"},
      {"a missing folder, home's Documents", "XDG_DOCUMENTS_DIR=\"$HOME/Gone\"\n", true, home + "/Documents"},
      {"a missing folder, no Documents", "XDG_DOCUMENTS_DIR=\"$HOME/Gone\"\n", false, home + "/"},
      {"an empty value", "XDG_DOCUMENTS_DIR=\"\"\n", true, home + "/Documents"},
      {"other keys only", "XDG_MUSIC_DIR=\"$HOME/Papers\"\n", true, home + "/Documents"},
      {"no file", "", true, home + "/Documents"},
  };
  for (const auto& row : rows) {
    // Each row starts without the file, so a row with no text really tests its absence instead of
    // reading the lines of the row before.
    fs::remove(userDirs);
    if (!row.text.empty()) {
      ASSERT_TRUE(writeFile(userDirs, row.text));
    }
    // Set both ways in each row, since a Documents folder left by an earlier row would change the
    // fallback from the home to that folder.
    if (row.documents) fs::create_directories(home + "/Documents");
    else fs::remove_all(home + "/Documents");
    EXPECT_EQ(documentsFolder(), row.answer) << row.name;
  }
  // The examples folder is the environment's when set, else one inside the Documents folder.
  {
    EnvVar own("MIRSEL_EXAMPLES_DIR", "");
    // This relies on the table's last row, which removed the user-dirs file and left Documents in
    // place. A new last row without Documents would change the expected folder.
    EXPECT_EQ(examplesFolder(), home + "/Documents/Mirsel Examples");
  }
  EnvVar own("MIRSEL_EXAMPLES_DIR", dir.str("mine"));
  // The test never creates this folder, so the answer does not depend on its existence.
  EXPECT_EQ(examplesFolder(), dir.str("mine"));
}

// What the download double serves: the list's text (status 200 unless told), and the file.
struct Served {
  int32_t listStatus = 200;
  // When false, the double reports a failed connection for whatever address is asked and writes no
  // file.
  bool answered = true;
  std::string list;
  int32_t fileStatus = 200;
  std::string file;
};

// Runs the real download code against a double. A start hands the work to the worker thread, which
// calls the double for the list and then for the file, and polling on the test's thread collects
// the result. The double reads what is served on the worker, so tests change it only while no
// download runs.
class ExampleDownload : public ::testing::Test {
 protected:
  apptest::ScriptedFrames frames;
  ScratchDir dir{"exampledl"};
  // Declared after the scratch folder because its initialiser uses it; members are initialised in
  // the order of their declaration.
  EnvVar examples{"MIRSEL_EXAMPLES_DIR", dir.str("examples")};
  Served served;
  std::vector<std::string> asked;  // the addresses, in order
  // The example projects whose opening was started, by file name.
  std::vector<std::string> opening() {
    // The name stays set after a load was started, so tests that run several downloads clear it in
    // between. Otherwise an earlier success would look like the opening of the current file.
    ActionsState& a = actionsOf(app());
    if (a.projectLoadName.empty()) return {};
    return {a.projectLoadName};
  }
  // Guards the list of addresses, which the double extends from the worker thread.
  std::mutex askedMutex;

  // Also called from within a test to put this double back after the test had installed its own.
  void SetUp() override {
    exampleDownloader() = [this](const std::string& url, const std::string& path, int64_t,
                                 const std::atomic<bool>&) {
      std::lock_guard<std::mutex> lock(askedMutex);
      asked.push_back(url);
      // The ending tells the two requests apart: a file's default address, such as
      // /api/examples/knot_trivet.mirsel, goes on after that part and so counts as a file.
      const bool isList = url.ends_with("/api/examples");
      if (!served.answered) return HttpResult{false, 0, "Failed to connect to mirsel.app port 443\n"};
      // The body is written whatever the status, so an answer of 404 also leaves a file behind
      // that the download code has to remove.
      writeFile(path, isList ? served.list : served.file);
      return HttpResult{true, isList ? served.listStatus : served.fileStatus, ""};
    };
  }
  void TearDown() override {
    // The worker goes first: the double captures this fixture, and replacing the function while
    // the worker might still call it would be a data race.
    stopExampleWorker();
    exampleDownloader() = {};
  }

  AppContext& app() { return *frames.app; }
  StartPagesState& pages() { return startPagesOf(app()); }

  // Collects once per frame until the download is no longer running.
  void untilCollected() {
    // The state is 0 when idle, 1 while running and 2 after a failure. There is no time limit, so
    // a double that never returns hangs the test here.
    while (pages().exampleState == 1) {
      pollExampleDownload(app());
      if (pages().exampleState == 1) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // The files the examples folder holds.
  std::vector<std::string> folderFiles() {
    std::vector<std::string> out;
    // A folder that was never made counts as empty, so the failure tests need not care whether the
    // download got as far as creating it.
    if (fs::exists(dir.str("examples"))) {
      for (const auto& e : fs::directory_iterator(dir.str("examples"))) out.push_back(e.path().filename().string());
    }
    // Directory iteration has no defined order, so the names are sorted before they are compared.
    std::sort(out.begin(), out.end());
    return out;
  }
};

// 16 bytes of header and 3000 of filling make 3016 bytes, the size that the wrong-header row below
// spells out as a number.
const std::string kProject = "MIRSEL1 project " + std::string(3000, 'p');
const std::string kFile = "knot_trivet.mirsel";

TEST_F(ExampleDownload, ASuccessIsMovedIntoPlaceAndOpened) {
  const struct {
    const char* name;
    std::string url;
    std::string digest;
    std::string fetched;
  } rows[] = {
      {"its own path", "/files/knot.mirsel", digestOf(kProject), kBase + "/files/knot.mirsel"},
      {"an empty url and an upper-case digest", "", upperText(digestOf(kProject)),
       kBase + "/api/examples/" + kFile},
      {"an https address", "https://files.mirsel.app/k", digestOf(kProject), "https://files.mirsel.app/k"},
  };
  for (const auto& row : rows) {
    // Removing the folder means that each row also checks that the download makes it again.
    fs::remove_all(dir.str("examples"));
    asked.clear();
    // The last row's opening is not waited for: each row starts from an idle program.
    actionsOf(app()).projectLoadName.clear();
    actionsOf(app()).projectLoading = false;
    served.list = listWith(kFile, std::to_string(kProject.size()), row.digest, row.url);
    served.file = kProject;
    startExampleDownload(app(), kFile);
    // Checked before the first poll, so the message has to be set by the start itself.
    EXPECT_EQ(app().status.message, "Downloading Knot trivet from " + kHost) << row.name;
    EXPECT_TRUE(exampleDownloadRunning(app()));
    untilCollected();
    EXPECT_EQ(pages().exampleState, 0) << row.name;
    EXPECT_FALSE(pages().exampleDialog->open) << row.name;
    // An exact comparison of the whole folder: a leftover part file beside the project would fail
    // it.
    EXPECT_EQ(folderFiles(), std::vector<std::string>{kFile}) << row.name;
    EXPECT_EQ(readFile(dir.str("examples") + "/" + kFile), kProject) << row.name;
    // The order counts too: the list is asked first, because the file's address comes from it.
    EXPECT_EQ(asked, (std::vector<std::string>{kBase + "/api/examples", row.fetched})) << row.name;
    EXPECT_EQ(opening(), std::vector<std::string>{kFile}) << row.name;
  }
}

TEST_F(ExampleDownload, EachFailureLeavesNoPartFileAndSaysWhy) {
  const std::string good = digestOf(kProject);
  const std::string size = std::to_string(kProject.size());
  const struct {
    const char* name;
    Served served;
    std::string error;
  } rows[] = {
      {"the list answers 404", {404, true, "", 200, ""},
       kHost + " answered 404 when asked for Knot trivet. Try again later."},
      {"the file answers 404", {200, true, listWith(kFile, size, good, ""), 404, kProject},
       kHost + " answered 404 when asked for Knot trivet. Try again later."},
      {"no server", {200, false, "", 200, ""},
       "Mirsel could not reach " + kHost + " to download Knot trivet: Failed to connect to mirsel.app port 443. Check "
       "the internet connection and try again."},
      {"a short file", {200, true, listWith(kFile, size, good, ""), 200, kProject.substr(0, 100)},
       "The download stopped before the end (100 of " + size + " bytes)."},
      {"a longer file", {200, true, listWith(kFile, size, good, ""), 200, kProject + "more"},
       "The download stopped before the end (" + std::to_string(kProject.size() + 4) + " of " + size + " bytes)."},
      {"another file of the size", {200, true, listWith(kFile, size, good, ""), 200, std::string(kProject.size(), 'q')},
       "The download is not the file " + kHost + " lists (its checksum differs)."},
      {"a wrong header", {200, true, listWith(kFile, "3016", digestOf(std::string(3016, 'z')), ""), 200,
                          std::string(3016, 'z')},
       "The download is not a Mirsel project."},
      {"a 127-digit digest", {200, true, listWith(kFile, size, good.substr(1), ""), 200, kProject},
       kHost + " lists the example without its size and checksum."},
      {"a missing item", {200, true, listWith("inlay_lid.mirsel", size, good, ""), 200, kProject},
       "This example is not on " + kHost + " right now."},
      {"not JSON", {200, true, "<!doctype html>", 200, kProject}, kHost + " sent an answer Mirsel cannot read."},
      {"a relative url without a slash", {200, true, listWith(kFile, size, good, "@evil.example/x"), 200, kProject},
       kHost + " lists the example at an address Mirsel does not download from."},
      {"an oversized size", {200, true, listWith(kFile, "2147483648", good, ""), 200, kProject},
       kHost + " lists the example as 2048.0 MB, larger than an example project can be."},
  };
  // The rows follow the path of a download: the server's answers, the byte count, the checksum,
  // the header and then the entry. The row of 3016 z's carries its own matching size and digest,
  // so it passes the earlier checks and is refused for its header alone.
  for (const auto& row : rows) {
    fs::remove_all(dir.str("examples"));
    asked.clear();
    actionsOf(app()).projectLoadName.clear();
    // Replaces the whole record, so a status or a missing answer from the row before cannot carry
    // over.
    served = row.served;
    // From the second row on, this starts while the state is still 2 from the previous failure, so
    // a failed download must not block the next one.
    startExampleDownload(app(), kFile);
    untilCollected();
    EXPECT_EQ(pages().exampleState, 2) << row.name;
    EXPECT_EQ(pages().exampleError, row.error) << row.name;
    EXPECT_TRUE(pages().exampleDialog->open) << row.name;
    EXPECT_EQ(app().status.message, "The example was not downloaded") << row.name;
    // The double has written a body in most rows, so an empty folder shows that the failed
    // download was deleted and never moved to its final name.
    EXPECT_EQ(folderFiles(), std::vector<std::string>{}) << row.name;
    EXPECT_TRUE(opening().empty()) << row.name;
  }
  // Refused entries are refused before anything but the list is fetched.
  served.list = listWith(kFile, "2147483648", good, "");
  asked.clear();
  startExampleDownload(app(), kFile);
  untilCollected();
  // Only the list's address appears: a size of 2147483648 is refused from the entry alone, without
  // asking for the file.
  EXPECT_EQ(asked, std::vector<std::string>{kBase + "/api/examples"});
}

TEST_F(ExampleDownload, AnUnmakeableFolderFailsAtOnce) {
  // A plain file in the middle of the path makes creating the folder fail whatever the user's
  // permissions are.
  ASSERT_TRUE(writeFile(dir.str("blocker"), "a file where a folder should be"));
  EnvVar inside("MIRSEL_EXAMPLES_DIR", dir.str("blocker") + "/examples");
  startExampleDownload(app(), kFile);
  // Nothing was polled, so the failure comes from the start itself and not from the worker.
  EXPECT_EQ(pages().exampleState, 2);
  // Only the beginning is compared, because the reason after the colon is the system's own text.
  EXPECT_TRUE(pages().exampleError.starts_with("The examples folder " + dir.str("blocker") + "/examples could not be made: "))
      << pages().exampleError;
  EXPECT_TRUE(asked.empty());
}

TEST_F(ExampleDownload, UnknownFilesStartNothing) {
  startExampleDownload(app(), "not_an_example.mirsel");
  // A name outside the table is ignored without an error: the state stays idle and the dialog
  // stays shut.
  EXPECT_EQ(pages().exampleState, 0);
  EXPECT_FALSE(pages().exampleDialog->open);
}

// Holds the file's download until the test lets it go.
struct Gate {
  std::mutex mutex;
  // One condition variable serves both directions, so each side waits with a predicate on its own
  // flag and the notifications go to all waiters.
  std::condition_variable cv;
  bool open = false;
  bool waiting = false;
  // Called on the worker. It first announces its arrival and then blocks; if the gate was already
  // released, the predicate lets it through at once.
  void wait() {
    std::unique_lock<std::mutex> lock(mutex);
    waiting = true;
    cv.notify_all();
    cv.wait(lock, [&] { return open; });
  }
  // Called on the test's thread. It returns once the worker stands at the gate, even if the worker
  // got there first, because the flag is never reset.
  void untilWaiting() {
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait(lock, [&] { return waiting; });
  }
  // The gate stays open afterwards, so one gate holds back one request and needs a fresh object to
  // be used again.
  void release() {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    cv.notify_all();
  }
};

TEST_F(ExampleDownload, CancelASecondClickAndTryAgain) {
  Gate gate;
  served.list = listWith(kFile, std::to_string(kProject.size()), digestOf(kProject), "");
  served.file = kProject;
  // A copy of the fixture's double, taken before it is replaced, so that the new function can call
  // it without calling itself.
  auto serve = exampleDownloader();
  // Captures the test's local variables by reference, so the download has to be collected before
  // the test body ends.
  exampleDownloader() = [&](const std::string& url, const std::string& path, int64_t limit,
                            const std::atomic<bool>& stop) {
    // Serves before waiting, so the complete file is already on disk when the cancel arrives and
    // the cancelled download has something to remove.
    HttpResult answer = serve(url, path, limit, stop);
    if (!url.ends_with("/api/examples")) gate.wait();
    return answer;
  };
  startExampleDownload(app(), kFile);
  gate.untilWaiting();
  // The total comes from the list's entry, so it is known while the file itself is still held at
  // the gate.
  EXPECT_EQ(exampleTotal(), int64_t(kProject.size()));
  // Cancel closes the dialog; the download goes on.
  pages().exampleCancel = true;
  // These two settings are what the dialog's own Cancel button leaves behind, as the later test of
  // that button checks.
  pages().exampleDialog->open = false;
  pollExampleDownload(app());
  EXPECT_EQ(pages().exampleState, 1);
  // A second click while it runs only shows the dialog again, and starts nothing.
  startExampleDownload(app(), kFile);
  EXPECT_TRUE(pages().exampleDialog->open);
  // Showing the dialog again does not take the cancel back, so the result is still thrown away
  // below.
  EXPECT_TRUE(pages().exampleCancel);
  gate.release();
  untilCollected();
  EXPECT_EQ(pages().exampleState, 0);
  EXPECT_EQ(app().status.message, "Cancelled the download of Knot trivet");
  EXPECT_EQ(folderFiles(), std::vector<std::string>{});
  EXPECT_TRUE(opening().empty());
  // One request for the list and one for the file; more would mean that the second click had
  // started another download.
  EXPECT_EQ(asked.size(), 2u);
}

// The dialog's buttons, clicked where the frame drew them.
class ExampleDialogFrames : public ExampleDownload {
 protected:
  std::map<std::string, Rect> buttons;
  std::vector<std::string> headings;

  void SetUp() override {
    ExampleDownload::SetUp();
    // The hook runs for each reported widget and keeps its rectangle under its label, so tests can
    // find buttons without knowing the dialog's layout.
    frames.ui().widgetReport = [this](const std::string&, const std::string& label) {
      buttons[label] = frames.ui().lastRect;
    };
  }
  void draw(const std::vector<InputEvent>& events = {}) {
    // Emptied before each frame, so a button that is no longer drawn cannot be found by its old
    // place.
    buttons.clear();
    frames.frame(events, [&] { drawExampleDialog(app()); });
  }
  void click(const std::string& label) {
    ASSERT_TRUE(buttons.count(label)) << label;
    // A copy, because the frames of the click itself empty and refill the map.
    const Rect r = buttons[label];
    const double x = r.x + r.w / 2, y = r.y + r.h / 2;
    apptest::clickThrough([&](const std::vector<InputEvent>& e) { draw(e); }, x, y);
  }
};

TEST_F(ExampleDialogFrames, TryAgainStartsTheSameFileAgainAndCloseEndsIt) {
  served.listStatus = 404;
  startExampleDownload(app(), kFile);
  untilCollected();
  ASSERT_EQ(pages().exampleState, 2);
  draw();
  draw();
  ASSERT_TRUE(buttons.count("Try Again"));
  ASSERT_TRUE(buttons.count("Close"));
  served.listStatus = 200;
  served.list = listWith(kFile, std::to_string(kProject.size()), digestOf(kProject), "");
  served.file = kProject;
  // Forgets the failed attempt's request, so that the first address checked below belongs to the
  // retry.
  asked.clear();
  click("Try Again");
  // The button passes no name of its own here: the failed download's file has to be remembered for
  // the retry.
  EXPECT_EQ(pages().exampleFile, kFile);
  untilCollected();
  EXPECT_EQ(pages().exampleState, 0);
  EXPECT_EQ(opening(), std::vector<std::string>{kFile});
  EXPECT_EQ(asked.front(), kBase + "/api/examples");

  // A failure closed with Close leaves the download idle.
  served.listStatus = 500;
  startExampleDownload(app(), kFile);
  untilCollected();
  draw();
  draw();
  click("Close");
  // Close takes the state from failed, 2, back to idle, 0, as well as hiding the dialog.
  EXPECT_EQ(pages().exampleState, 0);
  EXPECT_FALSE(pages().exampleDialog->open);
}

TEST_F(ExampleDialogFrames, CancelInTheDialogThrowsTheResultAway) {
  Gate gate;
  served.list = listWith(kFile, std::to_string(kProject.size()), digestOf(kProject), "");
  served.file = kProject;
  auto serve = exampleDownloader();
  exampleDownloader() = [&](const std::string& url, const std::string& path, int64_t limit,
                            const std::atomic<bool>& stop) {
    // Here the wait comes before serving and holds the list, so the cancel arrives before the
    // download knows the file's size or address.
    if (url.ends_with("/api/examples")) gate.wait();
    return serve(url, path, limit, stop);
  };
  startExampleDownload(app(), kFile);
  gate.untilWaiting();
  draw();
  draw();
  ASSERT_TRUE(buttons.count("Cancel"));
  click("Cancel");
  // The button only sets the flag and closes the dialog. The result is dropped when the download
  // is collected, which is why the status is checked after that.
  EXPECT_TRUE(pages().exampleCancel);
  EXPECT_FALSE(pages().exampleDialog->open);
  gate.release();
  untilCollected();
  EXPECT_EQ(app().status.message, "Cancelled the download of Knot trivet");
  EXPECT_EQ(folderFiles(), std::vector<std::string>{});
  EXPECT_TRUE(opening().empty());
}

// Quitting does not wait for a download in flight: the worker's download is told to stop, and the
// worker is joined.
TEST_F(ExampleDownload, StoppingTheWorkerStopsADownloadInFlight) {
  // Atomic because the worker sets them while the test's thread reads them.
  std::atomic<bool> started{false}, sawStop{false};
  exampleDownloader() = [&](const std::string&, const std::string&, int64_t, const std::atomic<bool>& stop) {
    started = true;
    while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sawStop = true;
    return HttpResult{false, 0, "stopped"};
  };
  startExampleDownload(app(), kFile);
  while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  stopExampleWorker();
  // The stop returns only after joining the worker, so the flag is final here. Without the stop
  // signal the double would loop forever and the join would hang.
  EXPECT_TRUE(sawStop);
  // The next download starts the worker again.
  SetUp();
  served.list = listWith(kFile, std::to_string(kProject.size()), digestOf(kProject), "");
  served.file = kProject;
  // Nothing collected the stopped download, so the state is put back to idle by hand; a start
  // while it is 1 would only show the dialog again.
  pages().exampleState = 0;
  startExampleDownload(app(), kFile);
  untilCollected();
  EXPECT_EQ(pages().exampleState, 0);
  EXPECT_EQ(folderFiles(), std::vector<std::string>{kFile});
}

}  // namespace
}  // namespace mirsel
