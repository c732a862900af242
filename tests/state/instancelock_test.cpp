#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/fileio.h"
#include "state/instancelock.h"
#include "testutil.h"

namespace fs = std::filesystem;

namespace mirsel {
namespace {

// Run inside a copy of this program by another user: what that user's copy sees of the lock.
TEST(LockChild, Run) {
  const char* lock = std::getenv("MIRSEL_LOCK_PROBE");
  if (!lock) GTEST_FAIL() << "runs only inside the other-user test";
  claimInstanceLock(lock);
  std::printf("PROBE %d %d\n", int(otherInstanceAlive(lock)), int(processAlive(1)));
}

void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A child process that sleeps until killed.
pid_t sleeper() {
  pid_t pid = fork();
  if (pid == 0) {
    for (;;) pause();
  }
  return pid;
}

void stop(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

class Lock : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test::freshDir(std::string("lock-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    lock = dir + "/running.lock";
  }
  std::string dir, lock;
};

TEST_F(Lock, ReadTable) {
  struct Case {
    const char* text;
    int32_t pid;
  } cases[] = {{" 4711\n", 4711}, {"4711", 4711}, {"\t12 \r\n", 12}, {"abc", 0}, {"", 0}, {"12abc", 0},
               {"99999999999", 0}, {"-5", -5}, {"1 2", 0}};
  for (const Case& c : cases) {
    writeText(lock, c.text);
    EXPECT_EQ(readLockPid(lock), c.pid) << c.text;
  }
  fs::remove(lock);
  EXPECT_EQ(readLockPid(lock), 0);
  EXPECT_FALSE(processAlive(0));
  EXPECT_FALSE(processAlive(-5));
}

TEST_F(Lock, ClaimTakesFreeLocksOnly) {
  const std::string own = std::to_string(getpid());
  for (const char* text : {"letters", "", "-3"}) {
    writeText(lock, text);
    claimInstanceLock(lock);
    EXPECT_EQ(readFileBytes(lock), own) << text;
  }
  // The own id (reused after a crash) counts as free, and nothing is handed to it.
  EXPECT_FALSE(otherInstanceAlive(lock));
  EXPECT_FALSE(handFilesOver(lock, {"/x"}, "", 100));
  // A dead process's lock is taken over.
  pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  writeText(lock, std::to_string(dead));
  EXPECT_FALSE(otherInstanceAlive(lock));
  claimInstanceLock(lock);
  EXPECT_EQ(readFileBytes(lock), own);
  // A live one's is not, and release leaves a lock that names someone else.
  pid_t live = sleeper();
  writeText(lock, std::to_string(live));
  EXPECT_TRUE(otherInstanceAlive(lock));
  claimInstanceLock(lock);
  releaseInstanceLock(lock);
  EXPECT_EQ(readFileBytes(lock), std::to_string(live));
  stop(live);
  claimInstanceLock(lock);
  releaseInstanceLock(lock);
  EXPECT_FALSE(fs::exists(lock));
  // A missing folder is made by the claim.
  std::string deeper = dir + "/a/b/running.lock";
  claimInstanceLock(deeper);
  EXPECT_EQ(readFileBytes(deeper), own);
}

TEST_F(Lock, ProcessOfAnotherUserCountsAsAlive) {
  if (geteuid() != 0) {
    EXPECT_TRUE(processAlive(1));  // refused with EPERM, yet there
    return;
  }
  // The checking copy runs as nobody, and the lock names this root process.
  std::string shared = "/tmp/mirsel-state-lock-" + std::to_string(getpid());
  fs::remove_all(shared);
  fs::create_directories(shared);
  fs::permissions(shared, fs::perms::all);
  fs::copy_file("/proc/self/exe", shared + "/probe");
  fs::permissions(shared + "/probe", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
  std::string path = shared + "/running.lock";
  writeText(path, std::to_string(getpid()));
  fs::permissions(path, fs::perms::all);
  std::string out;
  testsupport::runTool({"env", "MIRSEL_LOCK_PROBE=" + path, "setpriv", "--reuid=nobody", "--regid=nogroup",
                        "--clear-groups", shared + "/probe", "--gtest_filter=LockChild.Run"},
                       out);
  EXPECT_NE(out.find("PROBE 1 1\n"), std::string::npos) << out;
  EXPECT_EQ(readFileBytes(path), std::to_string(getpid()));
  fs::remove_all(shared);
}

// A receiver that owns the lock and collects every 250 ms, writing what it got to a file.
pid_t receiver(const std::string& lock, const std::string& log, int wanted) {
  pid_t pid = fork();
  if (pid == 0) {
    claimInstanceLock(lock);
    int got = 0;
    for (int round = 0; round < 200 && got < wanted; ++round) {
      for (const HandoffRequest& r : collectHandoffRequests(lock)) {
        std::ofstream out(log, std::ios::app);
        out << "token=" << r.token;
        for (const std::string& f : r.files) out << "|" << f;
        out << "\n";
        ++got;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    for (;;) pause();
  }
  while (readLockPid(lock) != pid) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return pid;
}

int exitCode(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Lock, HandOverToACollectingReceiver) {
  std::string log = dir + "/log";
  pid_t rx = receiver(lock, log, 4);
  EXPECT_TRUE(otherInstanceAlive(lock));
  EXPECT_TRUE(handFilesOver(lock, {"/home/u/a b.svg", "/home/u/c.dxf"}, "tok-1", 8000));
  EXPECT_TRUE(handFilesOver(lock, {"/d.nc"}, "", 8000));
  // Two senders within one interval are both served.
  pid_t s1 = fork();
  if (s1 == 0) _exit(handFilesOver(lock, {"/one"}, "t1", 8000) ? 0 : 1);
  pid_t s2 = fork();
  if (s2 == 0) _exit(handFilesOver(lock, {"/two"}, "t2", 8000) ? 0 : 1);
  EXPECT_EQ(exitCode(s1), 0);
  EXPECT_EQ(exitCode(s2), 0);
  // A sender is done once its request is taken; the receiver logs it just after.
  std::string text;
  for (int i = 0; i < 400 && std::count(text.begin(), text.end(), '\n') < 4; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    text = fs::exists(log) ? readFileBytes(log) : "";
  }
  stop(rx);
  EXPECT_EQ(text.substr(0, std::min(text.find("token=t1|"), text.find("token=t2|"))), "token=tok-1|/home/u/a b.svg|/home/u/c.dxf\ntoken=|/d.nc\n");
  EXPECT_NE(text.find("token=t1|/one\n"), std::string::npos);
  EXPECT_NE(text.find("token=t2|/two\n"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(handedDir(lock)));
}

TEST_F(Lock, RequestTextAsSent) {
  pid_t quiet = sleeper();
  writeText(lock, std::to_string(quiet));
  std::thread taker([&] {
    // Takes the request by hand, as the receiver would, to read its bytes.
    for (int i = 0; i < 400; ++i) {
      if (fs::exists(handedDir(lock)))
        for (auto& e : fs::directory_iterator(handedDir(lock)))
          if (e.path().extension() == ".open") {
            fs::rename(e.path(), dir + "/taken");
            return;
          }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  EXPECT_TRUE(handFilesOver(lock, {"/a", "/b"}, "", 8000));
  taker.join();
  stop(quiet);
  EXPECT_EQ(readFileBytes(dir + "/taken"), "mirsel-handoff 1\nfile /a\nfile /b\n");
}

TEST_F(Lock, SenderWithdrawsWhenNobodyCollects) {
  pid_t quiet = sleeper();
  writeText(lock, std::to_string(quiet));
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(handFilesOver(lock, {"/a"}, "tok", 1000));
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Returning at all is the give-up: the quiet process lives on, so only the time-out ends the wait.
  EXPECT_GE(seconds, 1.0);
  EXPECT_TRUE(fs::is_empty(handedDir(lock)));
  EXPECT_FALSE(handFilesOver(lock, {}, "tok", 8000));  // no files, nothing to hand
  stop(quiet);
}

TEST_F(Lock, SenderStopsWhenReceiverDies) {
  pid_t doomed = sleeper();
  writeText(lock, std::to_string(doomed));
  std::thread killer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop(doomed);
  });
  // A time-out of an hour, far past the test's own: returning at all is the receiver's death ending
  // the wait.
  EXPECT_FALSE(handFilesOver(lock, {"/a"}, "", 3600000));
  killer.join();
  EXPECT_TRUE(fs::is_empty(handedDir(lock)));
}

TEST_F(Lock, StaleFilesByAge) {
  std::string handed = handedDir(lock);
  fs::create_directories(handed);
  writeText(handed + "/1-1.part", "mirsel-handoff 1\nfile /p\n");
  writeText(handed + "/1-2.taking", "mirsel-handoff 1\nfile /t\n");
  writeText(handed + "/1-3.open", "mirsel-handoff 1\r\ntoken a\r\ntoken b\rfile /o\r\n");
  writeText(handed + "/1-4.part", "fresh");
  writeText(handed + "/1-5.open", "mirsel-handoff 1\ntoken only\n");  // no files: yields nothing
  fs::create_directories(handed + "/1-6.open");
  fs::create_symlink(handed + "/1-3.open", handed + "/1-7.open");
  for (const char* old : {"1-1.part", "1-2.taking", "1-3.open", "1-7.open"})
    test::run({"touch", "-h", "-d", "-61 seconds", handed + "/" + old});
  std::vector<HandoffRequest> got = collectHandoffRequests(lock);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].files, std::vector<std::string>{"/o"});
  EXPECT_EQ(got[0].token, "b");
  EXPECT_FALSE(fs::exists(handed + "/1-1.part"));
  EXPECT_FALSE(fs::exists(handed + "/1-2.taking"));
  EXPECT_TRUE(fs::exists(handed + "/1-4.part"));
  EXPECT_FALSE(fs::exists(handed + "/1-5.open"));
  EXPECT_TRUE(fs::is_directory(handed + "/1-6.open"));
  EXPECT_TRUE(fs::is_symlink(handed + "/1-7.open"));
  fs::remove_all(handed);
  EXPECT_TRUE(collectHandoffRequests(lock).empty());
}

}  // namespace
}  // namespace mirsel
