/*
 * Exercises the updater from the check for a new version to the replaced program, with the real
 * curl command talking to a local HTTPS server. A typical test prepares a signed answer and a
 * release file, calls check() and then downloadAndInstall(), and compares state(), the files on
 * disk and the server's request log. Requests run in the background and one fits at a time, so
 * drain() polls until the phase has moved on before the next step may start. The updater's keys,
 * clock and program path are process-wide settings, which the fixture sets before a test and
 * resets after it. The last two tests need no server and check archive paths and file replacement
 * directly.
 */
#include "services/updater.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>

#include "base/base64.h"
#include "codecs/sha2.h"
#include "services/install.h"
#include "state/appcontext.h"
#include "support/testsupport.h"
#include "ui/dialogs.h"
#include "signingkey.h"
#include "webserver.h"

namespace mirsel {
namespace {

using testsupport::EnvVar;

using servicestest::SigningKey;

// Made on first use and then shared by the tests in this process, so the key that SetUp registers
// is the one that answerFor signs with.
SigningKey& releaseKey() {
  static SigningKey k("updaterkey");
  return k;
}
// SetUp never registers this key, so a manifest signed with it carries a well-formed signature
// from a key the updater does not know.
SigningKey& strangerKey() {
  static SigningKey k("updaterstranger");
  return k;
}

// A .tar.gz holding the members (name, bytes), made by python's tarfile.
std::string makeTarGz(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& members) {
  // With "-c", python's sys.argv[0] is "-c" itself, so argv[1] is the archive and the pairs start
  // at argv[2]: names at 2, 4, ... and paths at 3, 5, ... The loop below must therefore push the
  // name before the path.
  std::vector<std::string> args = {"/usr/bin/python3", "-c",
                                   "import io, sys, tarfile\n"
                                   "with tarfile.open(sys.argv[1], 'w:gz') as t:\n"
                                   "    for name, path in zip(sys.argv[2::2], sys.argv[3::2]):\n"
                                   "        t.add(path, arcname=name)\n",
                                   folder + "/package.tar.gz"};
  // The files on disk are member0, member1 and so on. The names inside the archive come from
  // arcname, so a member name may hold slashes without a folder being made for it here.
  int n = 0;
  for (const auto& [name, bytes] : members) {
    const std::string path = folder + "/member" + std::to_string(n++);
    EXPECT_TRUE(testsupport::writeFile(path, bytes));
    args.push_back(name);
    args.push_back(path);
  }
  std::string out;
  EXPECT_EQ(testsupport::runTool(args, out), 0) << out;
  // The bytes are returned, not the path: a second call with the same folder overwrites
  // package.tar.gz and the member files, while the first result stays valid.
  return testsupport::readFile(folder + "/package.tar.gz");
}

// Escapes the quote, the backslash and the line feed, which is enough for the manifests made here.
// Text with other control characters would not give valid JSON.
std::string jsonQuoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// The mask keeps the setuid, setgid and sticky bits beside the permissions, so a result equal to
// 0755 also shows that none of those is set. A failed stat gives -1, which equals no mode.
int modeOf(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The local server stands in for the service: curl's own settings send the service's host there.
class UpdaterTest : public ::testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse. The scratch folder has to stay
  // first, because the server, the variables and exe below take their paths from it.
  testsupport::ScratchDir dir{"updater"};
  webtest::LocalHttpsServer server{dir.str("server")};
  EnvVar bundle{"CURL_CA_BUNDLE", std::nullopt};
  // curl looks for its .curlrc in this folder, which is where SetUp writes one.
  EnvVar rcHome{"CURL_HOME", dir.str()};
  EnvVar xdg{"XDG_CONFIG_HOME", dir.str("config")};
  EnvVar home{"HOME", dir.str("home")};
  EnvVar appImage{"APPIMAGE", std::nullopt};
  EnvVar noCheck{"MIRSEL_NO_UPDATE_CHECK", std::nullopt};
  AppContext app;
  std::string exe = dir.str("app/mirsel");
  // Seconds, handed out by the clock that SetUp installs. Being fixed, it lets tests compare
  // stored times exactly.
  double now = 2e9;

  void SetUp() override {
    // These folders must exist before the server starts and before the files below are written
    // into them.
    for (const char* sub : {"server", "config/mirsel", "home", "app"}) std::filesystem::create_directories(dir.str(sub));
    app.configDir = dir.str("config/mirsel");
    ASSERT_TRUE(server.start());
    std::filesystem::create_directories(server.root + "/files");
    // connect-to changes just the address that curl connects to. The URL and the name checked in
    // the certificate remain the service's host, so the certificate has to name that host, and
    // cacert makes curl accept it.
    ASSERT_TRUE(testsupport::writeFile(dir.str(".curlrc"), "connect-to = " + serviceHost() + ":443:127.0.0.1:" +
                                                             std::to_string(server.port) + "\ncacert = " +
                                                             server.cert + "\n"));
    testsupport::writeScript(exe, "echo old\n");
    extraUpdateKeys() = {releaseKey().publicKey};
    // Starts from the defaults, then replaces what this fixture needs, so a hook or path set by
    // another test cannot carry over.
    updaterSystem() = UpdaterSystem{};
    updaterSystem().executable = exe;
    // The lambda holds this, so the clock must not outlive the fixture. The reset in TearDown
    // drops it.
    updaterSystem().clock = [this] { return now; };
  }
  void TearDown() override {
    // Has to come first: a request that is still running is finished while the keys, the clock and
    // app are those it was started with.
    drain();
    extraUpdateKeys().clear();
    updaterSystem() = UpdaterSystem{};
  }

  // A reference to the updater's own state for app, so tests can set a phase by hand as well as
  // read it.
  UpdateState& state() { return updateStateOf(app); }
  bool windowOpen() { return updatesOf(app).window->open; }

  // Frames until the running request's answer has been taken.
  void drain() {
    // At most 800 waits of 25 ms, about 20 seconds. The phase changes inside pollUpdater, on this
    // thread, so merely sleeping would never end the loop. In any other phase the loop does not
    // run at all.
    for (int i = 0; i < 800 && (state().phase == UpdatePhase::checking || state().phase == UpdatePhase::downloading); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      pollUpdater(app);
    }
    // Fails when the wait above ran out, and also when a request is running although the phase
    // does not show it.
    EXPECT_FALSE(updaterBusy());
  }

  // A release of the version whose one file (of the kind) holds bytes; the manifest signed by
  // signer, its digest that of listed (the bytes themselves when empty).
  std::string answerFor(const std::string& version, const std::string& kind, const std::string& name,
                        const std::string& bytes, SigningKey& signer, const std::string& listed = {},
                        const std::string& extra = {}) {
    // The size in the manifest is that of bytes even when the digest is taken from listed. With a
    // listed text of equal length, the checksum is then the one thing that does not fit.
    const std::string sha = sha256Hex(listed.empty() ? bytes : listed);
    const std::string manifest = "{\n  \"version\": \"" + version +
                                 "\",\n  \"files\": [{\"os\":\"linux\",\"arch\":\"x86\",\"kind\":\"" + kind +
                                 "\",\"file\":\"" + name + "\",\"size\":" + std::to_string(bytes.size()) +
                                 ",\"sha256\":\"" + sha + "\"}]\n}\n";
    // The manifest travels as a JSON string within the answer, and the signature covers its exact
    // bytes. jsonQuoted must therefore give back the same text once parsed, line feeds included.
    // The file's address is base followed by its name, for example /files/m.tar.gz.
    return "{\"version\":\"" + version + "\",\"manifest\":" + jsonQuoted(manifest) + ",\"signature\":\"" +
           base64Encode(signer.sign(manifest)) + "\",\"base\":\"" + serviceBaseAddress() + "/files/\"" + extra + "}";
  }
  void answer(int status, const std::string& body) {
    // The first line of this served file is the status and the rest is the body. It stays in force
    // until the next call, so several checks can get the same answer.
    server.serve("update-answer", std::to_string(status) + "\n" + body);
  }
  // Asks, as Help > Check for Updates does, and waits for the answer.
  void check(bool silent = false) {
    // The phase must read checking as soon as the call returns. That needs the slot to be free,
    // because a check made while a request runs is dropped.
    checkForUpdates(app, silent);
    EXPECT_EQ(state().phase, UpdatePhase::checking);
    drain();
  }
  void downloadAndInstall() {
    // A failed ASSERT here leaves this helper but not the test that called it, whose own
    // expectations still run and report.
    ASSERT_EQ(state().phase, UpdatePhase::available);
    ASSERT_TRUE(state().hasFile);
    startDownload(app);
    ASSERT_EQ(state().phase, UpdatePhase::downloading);
    drain();
  }
  std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    // The iterator also lists names that begin with a dot, so a forgotten .mirsel-update- folder
    // would show up. Its order is unspecified, hence the sort.
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Follows a tar release through check, download, unpacking, replacement and restart, then through
// a new check.
TEST_F(UpdaterTest, TarInstallEndToEnd) {
  // Running this program leaves a marker file, which is how the restart further down is noticed.
  const std::string program = "#!/bin/sh\necho started > \"" + dir.str("marker") + "\"\n";
  // The program lies below a versioned top folder, so it has to be found by the end of its path,
  // /bin/mirsel. The readme must not end up beside the installed program.
  const std::string package = makeTarGz(dir.str(), {{"mirsel-1.2.0/bin/mirsel", program},
                                                    {"mirsel-1.2.0/share/readme", "hello"}});
  server.serve("files/mirsel-1.2.0.tar.gz", package);
  answer(200, answerFor("1.2.0", "tar", "mirsel-1.2.0.tar.gz", package, releaseKey()));
  check();
  EXPECT_EQ(state().phase, UpdatePhase::available);
  EXPECT_TRUE(windowOpen());
  const std::string log = server.requests();
  EXPECT_NE(log.find("POST /api/update\n"), std::string::npos) << log;
  // The request names the running version, 1.1.2, which makes the offered 1.2.0 newer. The kind is
  // tar because the scratch program is not in /usr/bin and APPIMAGE is not set.
  EXPECT_NE(log.find("JSON {\"version\":\"1.1.2\",\"os\":\"linux\",\"arch\":\"x86\",\"kind\":\"tar\"}\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(app.settings.lastUpdateCheck, now);

  // The download goes to a hidden folder next to the program, named after the release file.
  EXPECT_EQ(downloadFolder(app), dir.str("app/.mirsel-update-mirsel-1.2.0.tar.gz"));
  downloadAndInstall();
  EXPECT_EQ(state().phase, UpdatePhase::installed) << state().message;
  EXPECT_EQ(state().message, "Mirsel 1.2.0 is installed. It starts when you restart Mirsel.");
  EXPECT_NE(server.requests().find("GET /files/mirsel-1.2.0.tar.gz\n"), std::string::npos);
  EXPECT_EQ(testsupport::readFile(exe), program);
  EXPECT_EQ(modeOf(exe), 0755);
  // Nothing but the program remains: the download folder is gone and no ".new" file is left
  // behind.
  EXPECT_EQ(filesIn(dir.str("app")), std::vector<std::string>{"mirsel"});
  EXPECT_EQ(state().restartPath, exe);

  // "Later": nothing starts at exit; "Restart Now": the new program does.
  restartProgram(app);
  // Gives a wrongly started program time to write its marker. Without the pause the next line
  // could pass too early.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(std::filesystem::exists(dir.str("marker")));
  state().restartRequested = true;
  restartProgram(app);
  // The shell makes the file before it writes to it: waited for until the line is in it.
  for (int i = 0; i < 200 && testsupport::readFile(dir.str("marker")) != "started\n"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  EXPECT_EQ(testsupport::readFile(dir.str("marker")), "started\n");

  // A new check forgets the installed update's restart.
  answer(200, "{}");
  check();
  EXPECT_EQ(state().phase, UpdatePhase::upToDate);
  EXPECT_TRUE(state().restartPath.empty());
  EXPECT_FALSE(state().restartRequested);
}

// With APPIMAGE set, the file it names is the one to replace, not the running executable. The
// release is the new program as it stands, so nothing is unpacked.
TEST_F(UpdaterTest, AppImageIsReplacedInPlace) {
  const std::string image = dir.str("apps/Mirsel.AppImage");
  std::filesystem::create_directories(dir.str("apps"));
  testsupport::writeScript(image, "echo old image\n");
  // Lives until the end of the test body and overrides the fixture's unset variable.
  // downloadFolder and the install both depend on it.
  EnvVar named{"APPIMAGE", image};
  const std::string release = "#!/bin/sh\necho new image\n";
  server.serve("files/Mirsel-1.2.0.AppImage", release);
  answer(200, answerFor("1.2.0", "appimage", "Mirsel-1.2.0.AppImage", release, releaseKey()));
  check();
  EXPECT_EQ(downloadFolder(app), dir.str("apps/.mirsel-update-Mirsel-1.2.0.AppImage"));
  downloadAndInstall();
  EXPECT_EQ(state().phase, UpdatePhase::installed) << state().message;
  EXPECT_EQ(testsupport::readFile(image), release);
  EXPECT_EQ(modeOf(image), 0755);
  EXPECT_EQ(filesIn(dir.str("apps")), std::vector<std::string>{"Mirsel.AppImage"});
  EXPECT_EQ(state().restartPath, image);
}

// The package waits in a folder of the user's own and is handed to the system's opener.
TEST_F(UpdaterTest, DebPackageIsOpenedFromAPrivateFolder) {
  // A program in /usr/bin together with an existing Debian version file makes the kind deb.
  // Without that file the same path would give rpm.
  updaterSystem().executable = "/usr/bin/mirsel";
  updaterSystem().debianVersionFile = dir.str("debian_version");
  ASSERT_TRUE(testsupport::writeFile(dir.str("debian_version"), "12\n"));
  std::filesystem::create_directories(dir.str("stubs"));
  testsupport::writeScript(dir.str("stubs/xdg-open"), "printf '%s\\n' \"$#:$1\" >> \"" + dir.str("opened") + "\"\n");
  // The stub folder stands first so that its xdg-open wins. /usr/bin and /bin stay in the list
  // because curl and the shell tools are still needed.
  EnvVar path{"PATH", dir.str("stubs") + ":/usr/bin:/bin"};
  const std::string package = "not really a deb, but signed";
  server.serve("files/mirsel_1.2.0_amd64.deb", package);
  answer(200, answerFor("1.2.0", "deb", "mirsel_1.2.0_amd64.deb", package, releaseKey()));
  check();
  // Without a Downloads folder the temporary folder holds it.
  EnvVar tmp{"TMPDIR", dir.str("tmp")};
  std::filesystem::create_directories(dir.str("tmp"));
  EXPECT_EQ(downloadFolder(app), dir.str("tmp/mirsel_1.2.0_amd64.deb"));
  std::filesystem::create_directories(dir.str("home/Downloads"));
  EXPECT_EQ(downloadFolder(app), dir.str("home/Downloads/mirsel_1.2.0_amd64.deb"));
  downloadAndInstall();
  EXPECT_EQ(state().phase, UpdatePhase::installed) << state().message;
  const std::string saved = state().downloadPath;
  // Cutting at the last slash twice goes from the package to its folder and from there to the
  // parent: the package lies one level below Downloads.
  const std::string folder = saved.substr(0, saved.rfind('/'));
  EXPECT_EQ(folder.substr(0, folder.rfind('/')), dir.str("home/Downloads"));
  // Mode 0700 lets just the owner enter the folder, so other users cannot exchange the package
  // while it waits for the installer.
  EXPECT_EQ(modeOf(folder), 0700);
  EXPECT_EQ(testsupport::readFile(saved), package);
  EXPECT_EQ(testsupport::readFile(dir.str("opened")), "1:" + saved + "\n");
  EXPECT_EQ(state().message, "The Mirsel 1.2.0 package is downloaded to " + saved +
                                 " and opened in your software installer. Install it there, then restart Mirsel.");
  // The program itself has not been replaced yet, so there is nothing for Mirsel to restart into.
  EXPECT_TRUE(state().restartPath.empty());
}

// What is installed is the buffer that was checked, even when the file is swapped right after.
TEST_F(UpdaterTest, SwappedDownloadDoesNotReachTheProgram) {
  const std::string program = "#!/bin/sh\necho verified\n";
  const std::string package = makeTarGz(dir.str(), {{"x/bin/mirsel", program}});
  // Reuses the folder and so overwrites the archive on disk, but package already holds its own
  // bytes.
  const std::string evil = makeTarGz(dir.str(), {{"x/bin/mirsel", "#!/bin/sh\necho evil\n"}});
  server.serve("files/m.tar.gz", package);
  answer(200, answerFor("1.2.0", "tar", "m.tar.gz", package, releaseKey()));
  // The hook gets the path of the downloaded file and overwrites it between the check and the
  // install. It refers to evil in this test body, so the download has to end before the body does,
  // and downloadAndInstall waits for that.
  updaterSystem().afterCheck = [&evil](const std::string& path) { testsupport::writeFile(path, evil); };
  check();
  downloadAndInstall();
  EXPECT_EQ(state().phase, UpdatePhase::installed) << state().message;
  EXPECT_EQ(testsupport::readFile(exe), program);
}

// Each failure has to give its exact message and leave the old program, alone in its folder. The
// cases run in one fixture, which also shows that a failed update does not block the next check.
TEST_F(UpdaterTest, FailuresWordForWord) {
  const std::string instead = ". Download it from " + serviceBaseAddress() + "/download instead.";
  // The member's name merely begins like the wanted one, so a match on the start of the name would
  // wrongly accept it.
  const std::string gz = makeTarGz(dir.str(), {{"bin/mirsel2", "x"}});
  struct Case {
    const char* what;
    std::string served;  // "" serves nothing: a 404
    std::string listed;  // bytes of the served size whose digest the manifest gives ("": the served ones)
    std::string message;
  } cases[] = {
      {"checksum", "#!/bin/sh\n", "#!/bin/sh\r",
       "The download is not the file the release lists (its checksum differs), so it was not installed. Try again, "
       "or download Mirsel from " +
           serviceBaseAddress() + "/download."},
      {"404", "", "", "The download answered 404."},
      {"only bin/mirsel2", gz, "", "The update could not be put in place: the archive has no /bin/mirsel" + instead},
      {"not gzip", "plain bytes that are not gzip", "",
       "The update could not be put in place: not a gzip file" + instead},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the previous case's file. Otherwise the 404 case would be served the bytes left by
    // the checksum case.
    std::filesystem::remove(server.root + "/files/r.tar.gz");
    if (!c.served.empty()) server.serve("files/r.tar.gz", c.served);
    // The 404 case still needs a listed file with a size and a digest, so "abc" stands in for
    // bytes that are never served.
    answer(200, answerFor("1.2.0", "tar", "r.tar.gz", c.served.empty() ? "abc" : c.served, releaseKey(), c.listed));
    check();
    downloadAndInstall();
    EXPECT_EQ(state().phase, UpdatePhase::failed);
    EXPECT_EQ(state().message, c.message);
    // writeScript puts the "#!/bin/sh" line before the text given in SetUp, so this is the old
    // program unchanged.
    EXPECT_EQ(testsupport::readFile(exe), "#!/bin/sh\necho old\n");
    EXPECT_EQ(filesIn(dir.str("app")), std::vector<std::string>{"mirsel"});
  }
}

// Without curl the download says so; the program stays as it was.
TEST_F(UpdaterTest, DownloadWithoutCurl) {
  server.serve("files/r.tar.gz", "x");
  answer(200, answerFor("1.2.0", "tar", "r.tar.gz", "x", releaseKey()));
  check();
  // Set after check(), which needs curl too. With this path in place earlier, the check would fail
  // and there would be no download to start.
  EnvVar path{"PATH", dir.str("nothing-here")};
  downloadAndInstall();
  EXPECT_EQ(state().phase, UpdatePhase::failed);
  EXPECT_EQ(state().message,
            "The download failed: The curl command is not installed, so Mirsel cannot download the update.");
  EXPECT_EQ(filesIn(dir.str("app")), std::vector<std::string>{"mirsel"});
}

// The 500 case carries an error text that is not shown, because the status decides first. With
// status 200, an "error" member is shown as it came, and an answer that is not JSON is taken for a
// network's own page.
TEST_F(UpdaterTest, CheckFailures) {
  struct Case {
    const char* what;
    int status;
    std::string body;
    std::string message;
  } cases[] = {
      {"500", 500, "{\"error\":\"down\"}", serviceHost() + " answered 500."},
      {"html", 200, "<html><body>Sign in to the network</body></html>",
       "The answer that came back was not from " + serviceHost() +
           "'s update service. A firewall or proxy on this network may be stopping Mirsel from reaching it: try "
           "again on another network, or download the newest version from " +
           serviceBaseAddress() + "/download."},
      {"refused", 200, "{\"error\":\"Too many requests\"}", "Too many requests"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    answer(c.status, c.body);
    check();
    EXPECT_EQ(state().phase, UpdatePhase::failed);
    EXPECT_EQ(state().message, c.message);
    // A silent check says nothing.
    check(true);
    // A failed silent check returns to idle rather than failed, so no message is left for the
    // window to show.
    EXPECT_EQ(state().phase, UpdatePhase::idle);
    EXPECT_EQ(state().message, "");
  }
  // With no curl to be found the request cannot even start. The message still names the address
  // and gives the missing command as the reason.
  EnvVar path{"PATH", dir.str("nothing-here")};
  check();
  EXPECT_EQ(state().phase, UpdatePhase::failed);
  EXPECT_TRUE(state().message.starts_with("Could not reach " + serviceBaseAddress() + ": ")) << state().message;
  EXPECT_NE(state().message.find("curl"), std::string::npos) << state().message;
}

// The offer stays visible, as the version can be read without the manifest, but hasFile is false.
// startDownload then changes nothing, and the server's log confirms that the file was not
// requested.
TEST_F(UpdaterTest, ForeignSignatureLeavesOnlyTheDownloadPage) {
  server.serve("files/m.tar.gz", "x");
  answer(200, answerFor("1.2.0", "tar", "m.tar.gz", "x", strangerKey()));
  check();
  EXPECT_EQ(state().phase, UpdatePhase::available);
  EXPECT_FALSE(state().hasFile);
  startDownload(app);
  EXPECT_EQ(state().phase, UpdatePhase::available);
  EXPECT_FALSE(updaterBusy());
  EXPECT_EQ(server.requests().find("GET /files/m.tar.gz"), std::string::npos);
}

// The answers of silent checks, decided as the frame loop hands them over.
TEST_F(UpdaterTest, SilentChecksAndTheSettings) {
  const std::string offer = answerFor("1.2.0", "tar", "m.tar.gz", "x", releaseKey());
  // The version equals the running one, so nothing is newer in the current line. What remains is
  // the major release 2.0.0, which a silent check reports if majorUpdates is on.
  const std::string majorOnly =
      "{\"version\":\"1.1.2\",\"major\":{\"version\":\"2.0.0\",\"base\":\"https://mirsel.invalid/files\"}}";
  struct Case {
    const char* what;
    std::string body;
    std::string skipped;
    bool majorUpdates;
    bool opens;
  } cases[] = {
      {"newer", offer, "", true, true},
      {"skipped", offer, "1.2.0", true, false},
      {"skipped another", offer, "1.1.9", true, true},
      {"major, told", majorOnly, "", true, true},
      {"major, not told", majorOnly, "", false, false},
      {"nothing newer", "{}", "", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app.settings.skippedVersion = c.skipped;
    app.settings.majorUpdates = c.majorUpdates;
    // pollUpdater opens the window in some cases, so it is closed again before the next one.
    updatesOf(app).window->open = false;
    state() = UpdateState{};
    // The state is set by hand to what a running silent check looks like, and the answer is handed
    // in directly. No request is sent, and the case depends on the body and the settings alone.
    state().phase = UpdatePhase::checking;
    state().silent = true;
    handleCheckAnswer(app, HttpResult{true, 200, c.body});
    // handleCheckAnswer just asks for the window. The pollUpdater call after it, standing for the
    // next frame, opens it.
    EXPECT_EQ(state().openRequested, c.opens);
    EXPECT_EQ(state().phase, c.opens ? UpdatePhase::available : UpdatePhase::idle);
    pollUpdater(app);
    EXPECT_EQ(windowOpen(), c.opens);
    // Asked for, the same answer shows what there is.
    state() = UpdateState{};
    state().phase = UpdatePhase::checking;
    handleCheckAnswer(app, HttpResult{true, 200, c.body});
    // The skipped version and the setting for major releases hold back silent checks alone:
    // "skipped" and "major, not told" end as available here.
    EXPECT_EQ(state().phase, c.body == "{}" ? UpdatePhase::upToDate : UpdatePhase::available);
  }
}

// 72000 s are 20 hours, and the limit itself already counts as due. A last check in the future
// gives an age of -100 s, which is below the limit, so nothing is sent.
TEST_F(UpdaterTest, StartupCheckTiming) {
  answer(200, "{}");
  struct Case {
    const char* what;
    double last;  // seconds before now
    bool enabled;
    std::optional<std::string> env;
    bool checks;
  } cases[] = {
      {"71999 s", 71999, true, std::nullopt, false},
      {"72000 s", 72000, true, std::nullopt, true},
      {"in the future", -100, true, std::nullopt, false},
      {"switched off", 1e6, false, std::nullopt, false},
      {"variable empty", 1e6, true, "", true},
      {"variable 0", 1e6, true, "0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty value counts as not set, while any other text switches the check off, even "0".
    EnvVar off{"MIRSEL_NO_UPDATE_CHECK", c.env};
    app.settings.lastUpdateCheck = now - c.last;
    app.settings.checkUpdates = c.enabled;
    state() = UpdateState{};
    startupUpdateCheck(app);
    EXPECT_EQ(state().phase, c.checks ? UpdatePhase::checking : UpdatePhase::idle);
    // The time is stored when the check starts, before its answer is in. Without a check the
    // stored time must stay untouched.
    EXPECT_EQ(app.settings.lastUpdateCheck, c.checks ? now : now - c.last);
    EXPECT_FALSE(windowOpen());
    drain();
    // The startup check is silent, so the answer "{}" leads to idle and not to upToDate.
    EXPECT_EQ(state().phase, UpdatePhase::idle);
  }
}

// A check asked for while a request runs is dropped and leaves the state as it was.
TEST_F(UpdaterTest, OneRequestAtATime) {
  // The slow address keeps the one request slot taken, so the post after it is refused and returns
  // false.
  ASSERT_TRUE(postUpdaterRequest(urPost, server.url("/slow"), "{}"));
  EXPECT_FALSE(postUpdaterRequest(urPost, server.url("/echo"), "{}"));
  // A phase that a started check would overwrite, which makes a dropped call visible.
  state().phase = UpdatePhase::upToDate;
  checkForUpdates(app, false);
  EXPECT_EQ(state().phase, UpdatePhase::upToDate);
  std::optional<HttpResult> r;
  // The phase is not checking, so drain would not poll. The result is taken by hand here, within
  // about 10 seconds.
  for (int i = 0; i < 400 && !r; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    r = takeUpdaterResult();
  }
  ASSERT_TRUE(r);
  EXPECT_EQ(r->text, "late");
  // Taking the result empties the slot. TearDown also relies on this, since it expects no request
  // to be running.
  EXPECT_FALSE(takeUpdaterResult());
}

// APPIMAGE decides first unless it is empty, then /usr/bin with the Debian version file picks deb
// or rpm. Elsewhere a program named exactly mirsel is a tar install, and mirsel2 has no kind,
// which the request sends as an empty string.
TEST_F(UpdaterTest, InstallKindsAndRequestBodies) {
  ASSERT_TRUE(testsupport::writeFile(dir.str("debian_version"), "12\n"));
  struct Case {
    std::string executable;
    bool debian;
    std::optional<std::string> appImage;
    const char* kind;
  } cases[] = {
      {"/usr/bin/mirsel", true, std::nullopt, "deb"},
      {"/usr/bin/mirsel", false, std::nullopt, "rpm"},
      {"/usr/bin/mirsel", true, "/tmp/x.AppImage", "appimage"},
      {"/usr/bin/mirsel", true, "", "deb"},
      {"/opt/x/mirsel", true, std::nullopt, "tar"},
      {"/opt/x/mirsel2", true, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executable + " " + c.kind);
    EnvVar image{"APPIMAGE", c.appImage};
    updaterSystem().executable = c.executable;
    updaterSystem().debianVersionFile = c.debian ? dir.str("debian_version") : dir.str("missing");
    EXPECT_EQ(installKindName(installKind()), c.kind);
    EXPECT_EQ(updateRequestBody(),
              std::string("{\"version\":\"1.1.2\",\"os\":\"linux\",\"arch\":\"x86\",\"kind\":\"") + c.kind + "\"}");
  }
}

// A ".." is refused as a whole path component, not as a piece of text: "a/.." fails while "a..b/c"
// passes. Absolute paths, backslashes and the empty name are refused too.
TEST(UpdateInstallSteps, SafeArchivePaths) {
  struct Case {
    const char* name;
    bool safe;
  } cases[] = {{"/etc/x", false}, {"a/../b", false}, {"..", false}, {"a\\b", false}, {"", false},
               {"a/..", false},   {"a..b/c", true},  {"Mirsel.app/Contents/Info.plist", true}};
  for (const Case& c : cases) EXPECT_EQ(isSafeArchivePath(c.name), c.safe) << c.name;
}

// A stale ".new" (here a link to a file that must not be written) goes before the fresh one is
// made; a reader looping on the target meanwhile only ever sees the old or the new bytes.
TEST(UpdateInstallSteps, ReplacingIsAtomic) {
  testsupport::ScratchDir dir("updatereplace");
  const std::string target = dir.str("mirsel");
  // Each content repeats one letter and the lengths differ, so a partly written, mixed or empty
  // read equals neither and is counted as torn.
  const std::string oldBytes(200000, 'o');
  const std::string newBytes(300000, 'n');
  ASSERT_TRUE(testsupport::writeFile(target, oldBytes));
  ASSERT_TRUE(testsupport::writeFile(dir.str("victim"), "keep"));
  // If the replacement wrote through an existing ".new", it would follow this link and change
  // victim, which is compared at the end.
  std::filesystem::create_symlink(dir.str("victim"), target + ".new");
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!done) {
      const std::string seen = testsupport::readFile(target);
      if (seen != oldBytes && seen != newBytes) ++torn;
    }
  });
  // Even rounds write the new bytes and odd rounds the old ones. The last round is 19, so the
  // target ends with the old bytes.
  for (int i = 0; i < 20; ++i) replaceFileAtomically(target, i % 2 ? oldBytes : newBytes);
  // The reader refers to locals of this test, so it is stopped and joined before the results are
  // compared and the folder goes.
  done = true;
  reader.join();
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(testsupport::readFile(target), oldBytes);
  EXPECT_EQ(testsupport::readFile(dir.str("victim")), "keep");
  EXPECT_FALSE(std::filesystem::exists(target + ".new"));
  EXPECT_EQ(modeOf(target), 0755);
  // A folder that cannot be written leaves the target as it was and says why.
  EXPECT_THROW(replaceFileAtomically(dir.str("missing/mirsel"), "x"), std::system_error);
}

}  // namespace
}  // namespace mirsel
