#include "services/web.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/text.h"
#include "support/testsupport.h"
#include "webserver.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;
using testsupport::EnvVar;
using testsupport::readFile;

TEST(WebTest, SplitHttpsUrl) {
  struct Case {
    std::string url, host, path;
    bool ok;
  };
  const Case cases[] = {
      {"https://host", "host", "/", true},        {"https://host/a/b", "host", "/a/b", true},
      {"https:///x", "", "/x", true},             {"HTTPS://host/a", "", "", false},
      {"http://host/a", "", "", false},           {"", "", "", false},
      {"https:/", "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const HttpsAddress a = splitHttpsUrl(c.url);
    EXPECT_EQ(a.ok, c.ok);
    EXPECT_EQ(a.host, c.host);
    EXPECT_EQ(a.path, c.path);
  }
}

// A stand-in curl first on PATH: it records its arguments (each ended by a NUL), the headers file it was
// given (content and mode) and, for a POST, what came on its standard input; then prints
// FAKE_CURL_OUT (printf %b) and exits with FAKE_CURL_RC.
class FakeCurlTest : public ::testing::Test {
 protected:
  // bin is built from dir and PATH from bin, so these members have to keep their order.
  testsupport::ScratchDir dir{"webfakecurl"};
  std::string bin = dir.str("bin");
  EnvVar path{"PATH", bin + ":/usr/bin:/bin"};
  // Fits a download, whose output is just the status. A POST needs a line feed before the status,
  // so the POST tests set their own output.
  EnvVar out{"FAKE_CURL_OUT", "200"};
  EnvVar rc{"FAKE_CURL_RC", "0"};
  EnvVar tmp{"TMPDIR", dir.str()};

  void SetUp() override {
    fs::create_directories(bin);
    testsupport::writeScript(bin + "/curl", fakeCurlScript(dir.str()));
  }
  // The script empties args.txt first, so the file describes the latest run. An argument of the
  // form @/path is taken as the headers file and is copied during the run, because it is gone
  // afterwards. The folder is inserted unquoted and must not contain spaces.
  static std::string fakeCurlScript(const std::string& d) {
    return ": > " + d + "/args.txt\n"
           "post=\n"
           "for a in \"$@\"; do\n"
           "  printf '%s\\0' \"$a\" >> " + d + "/args.txt\n"
           "  case \"$a\" in @/*) f=${a#@}; stat -c %a \"$f\" > " + d + "/mode.txt; cat \"$f\" > " + d +
           "/headers.txt; echo \"$f\" > " + d + "/headerpath.txt;; @-) post=1;; esac\n"
           "done\n"
           "if [ -n \"$post\" ] && [ -z \"$FAKE_CURL_NOREAD\" ]; then cat > " + d + "/stdin.bin; fi\n"
           "printf '%b' \"$FAKE_CURL_OUT\"\n"
           "exit $FAKE_CURL_RC\n";
  }
  std::vector<std::string> args() const {
    std::vector<std::string> lines;
    const std::string text = readFile(dir.str("args.txt"));
    size_t start = 0;
    // Splits at NUL bytes and not at line ends, since one argument, "\n%{http_code}", contains a
    // line feed itself.
    for (size_t lf; (lf = text.find('\0', start)) != std::string::npos; start = lf + 1)
      lines.push_back(text.substr(start, lf - start));
    return lines;
  }
  // args.txt is not removed between calls, so this tells whether curl ran at any time in the test.
  bool ran() const { return fs::exists(dir.str("args.txt")); }
};

TEST_F(FakeCurlTest, DownloadArguments) {
  const std::string file = dir.str("got.bin");
  const HttpResult r = httpDownload("https://example.invalid/a b", file, 12345);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.status, 200);
  // The address, space included, is passed as one argument with no shell in between. --proto-redir
  // limits redirects to https, and the caller's size becomes --max-filesize.
  const std::vector<std::string> expected = {"-sS", "-L", "--proto-redir", "=https", "--max-filesize", "12345",
                                             "--max-time", "1800", "-A", "Mirsel", "-o", file, "-w", "%{http_code}",
                                             "https://example.invalid/a b"};
  EXPECT_EQ(args(), expected);
  // No size known: a gibibyte.
  httpDownload("https://example.invalid/", file);
  // Index 5 is the value after --max-filesize, and 1073741824 is 2 to the power of 30.
  EXPECT_EQ(args()[5], "1073741824");
}

TEST_F(FakeCurlTest, PostArgumentsAndTimeouts) {
  struct Case {
    int64_t ms;
    std::string seconds;
  };
  // Milliseconds are cut down to whole seconds, with 1 as the least: 1999 gives 1 and 2000 gives
  // 2. The minimum matters because curl takes a --max-time of 0 as no limit.
  for (const Case& c : {Case{0, "1"}, Case{1999, "1"}, Case{2000, "2"}, Case{15000, "15"}, Case{20000, "20"}}) {
    SCOPED_TRACE(c.ms);
    // The script's printf turns \n into a line feed. What follows the last one is the status, 201,
    // and what precedes it is the body.
    EnvVar answer("FAKE_CURL_OUT", "{\"a\":1}\\n201");
    // The explicit length keeps the NUL in the body, which a plain literal would end at.
    const HttpResult r = httpPost("https://example.invalid/api/crash", std::string("x\0y", 3), "application/json",
                                  c.ms, {});
    EXPECT_TRUE(r.ok) << r.text;
    EXPECT_EQ(r.status, 201);
    EXPECT_EQ(r.text, "{\"a\":1}");
    const std::vector<std::string> expected = {
        "-sS", "--max-time", c.seconds, "-X", "POST", "-H", "Content-Type: application/json", "-H",
        "Accept: application/json", "-A", "Mirsel", "--data-binary", "@-", "-w", "\n%{http_code}",
        "https://example.invalid/api/crash"};
    EXPECT_EQ(args(), expected);
    EXPECT_EQ(readFile(dir.str("stdin.bin")), std::string("x\0y", 3));
  }
}

TEST_F(FakeCurlTest, HeadersFilePrivateAndRemoved) {
  // The headers file has to be removed after a failed run (exit code 7) as well as after a good
  // one.
  for (const char* code : {"0", "7"}) {
    SCOPED_TRACE(code);
    EnvVar exitCode("FAKE_CURL_RC", code);
    httpPost("https://example.invalid/x", "{}", "application/json", 15000, {"X-Token: secret"});
    const std::vector<std::string> a = args();
    // The 16 arguments of a plain POST plus "-H" and the "@" path of the headers file.
    ASSERT_EQ(a.size(), 18u);
    EXPECT_EQ(a[9], "-H");
    EXPECT_EQ(a[10], "@" + std::string(trimSpace(readFile(dir.str("headerpath.txt")))));
    EXPECT_EQ(a[11], "-A");
    EXPECT_EQ(readFile(dir.str("headers.txt")), "X-Token: secret\n");
    EXPECT_EQ(readFile(dir.str("mode.txt")), "600\n");
    // Position 1 is right after the "@", so the file lies directly in TMPDIR and its name carries
    // the process id.
    EXPECT_EQ(a[10].find(dir.str() + "/mirsel-headers-" + std::to_string(getpid()) + "-"), 1u);
    EXPECT_FALSE(fs::exists(a[10].substr(1)));
    // Arguments can be seen in the system's process list, so header values must go through the
    // file, which has mode 600.
    for (const std::string& arg : a) EXPECT_EQ(arg.find("secret"), std::string::npos);
  }
}

TEST_F(FakeCurlTest, OutputsAndFailures) {
  const std::string file = dir.str("got.bin");
  struct Case {
    const char* name;
    bool post;
    std::string output, code;
    bool ok;
    int32_t status;
    std::string text;
  };
  // A usable status is a three-digit number with exit code 0. For a POST the output is cut at its
  // last line feed, so "body\n\n500" keeps one line feed in the body. Exit code 63 gets a message
  // of its own, and with no text at all the exit code is reported.
  const Case cases[] = {
      {"resolve failure", false, "curl: (6) Could not resolve host: x\\n000", "6", false, 0,
       "curl: (6) Could not resolve host: x"},
      {"killed before output", false, "", "137", false, 0, "curl exited with code 137"},
      {"short output", false, "00", "0", false, 0, "curl exited with code 0"},
      {"status not a number", false, "abc", "0", false, 0, "curl exited with code 0"},
      {"size refused by curl", false, "curl: (63) Maximum file size exceeded\\n000", "63", false, 0,
       "the download was larger than expected, so it was stopped"},
      {"download 404", false, "404", "0", true, 404, ""},
      {"post without line feed", true, "200", "0", false, 0, "200"},
      {"post failure", true, "curl: (7) Failed to connect\\n000", "7", false, 0, "curl: (7) Failed to connect"},
      {"post empty failure", true, "\\n000", "28", false, 0, "curl exited with code 28"},
      {"post keeps final line feed", true, "body\\n\\n500", "0", true, 500, "body\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(testsupport::writeFile(file, "old"));
    EnvVar output("FAKE_CURL_OUT", c.output), exitCode("FAKE_CURL_RC", c.code);
    const HttpResult r = c.post ? httpPost("https://h/x", "b", "text/plain", 1000, {})
                                : httpDownload("https://h/x", file);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.text, c.text);
    if (!c.post) {
      EXPECT_FALSE(fs::exists(file));
    }
  }
}

// The address is checked before anything else happens: curl is not started and the existing target
// file keeps its content.
TEST_F(FakeCurlTest, NothingRunForOtherAddresses) {
  for (const std::string url : {"HTTPS://x", "", "http://x", "ftp://x/y"}) {
    SCOPED_TRACE(url);
    const std::string file = dir.str("keep.bin");
    ASSERT_TRUE(testsupport::writeFile(file, "kept"));
    const HttpResult d = httpDownload(url, file);
    const HttpResult p = httpPost(url, "", "application/json", 15000, {"X: y"});
    for (const HttpResult& r : {d, p}) {
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.text, "Not an https:// address: " + url);
    }
    EXPECT_EQ(readFile(file), "kept");
    EXPECT_FALSE(ran());
  }
}

TEST_F(FakeCurlTest, MissingCurlAndRelativeEntries) {
  // The working folder holds a curl, reachable only through an empty, "." or relative entry.
  const fs::path old = fs::current_path();
  fs::current_path(bin);
  {
    EnvVar search("PATH", ":.:bin:" + dir.str("empty"));
    const HttpResult d = httpDownload("https://h/x", dir.str("f"));
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.text, "The curl command is not installed, so Mirsel cannot download the update.");
    const HttpResult p = httpPost("https://h/x", "", "application/json", 15000, {});
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.text, "The curl command is not installed, so Mirsel could not make the request.");
    EXPECT_EQ(findCurl(), "");
  }
  {
    EnvVar home("HOME", dir.str());
    // A leading "~" is replaced by HOME, which makes the entry absolute and therefore usable.
    EnvVar search("PATH", "~/bin");
    EXPECT_EQ(findCurl(), bin + "/curl");
  }
  // The working folder belongs to the whole process, and this one is about to be deleted with the
  // scratch folder.
  fs::current_path(old);
  EXPECT_FALSE(ran());
}

TEST_F(FakeCurlTest, CurlEndedBeforeTheBodyGivesAnError) {
  // Far more than a pipe holds, to a curl that never reads it: an error, and the process lives.
  EnvVar noRead("FAKE_CURL_NOREAD", "1");
  const HttpResult r = httpPost("https://h/x", std::string(8 << 20, 'b'), "application/json", 15000, {});
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.text.find("could not be given to curl"), std::string::npos) << r.text;
}

class HttpsServerTest : public ::testing::Test {
 protected:
  testsupport::ScratchDir dir{"webhttps"};
  webtest::LocalHttpsServer server{dir.str()};
  EnvVar bundle{"CURL_CA_BUNDLE", std::nullopt};
  // This variable and the next point curl's search for a settings file at the scratch folder.
  EnvVar noRc{"CURL_HOME", dir.str()};
  EnvVar noXdg{"XDG_CONFIG_HOME", dir.str()};
  std::string file = dir.str("out.bin");

  void SetUp() override {
    ASSERT_TRUE(server.start());
    // Makes curl accept the local server's certificate for these tests.
    setenv("CURL_CA_BUNDLE", server.cert.c_str(), 1);
    server.serve("hello.txt", "hello\n");
  }
};

TEST_F(HttpsServerTest, Downloads) {
  struct Case {
    const char* path;
    bool ok;
    int32_t status;
    const char* body;  // nullptr: no file left
  };
  const Case cases[] = {
      {"/hello.txt", true, 200, "hello\n"},
      {"/missing", true, 404, nullptr},
      {"/redirect-https", true, 200, "hello\n"},
      {"/redirect-http", false, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const HttpResult r = httpDownload(server.url(c.path), file);
    EXPECT_EQ(r.ok, c.ok) << r.text;
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(fs::exists(file), c.body != nullptr);
    if (c.body) {
      EXPECT_EQ(readFile(file), c.body);
    }
    // Without this, a file from one case would still be there when the next case expects none.
    fs::remove(file);
  }
  // The redirect to http was the last request: curl refused to follow it.
  const std::string log = server.requests();
  // "GET /redirect-http\n" is 19 characters long, so this compares the last line of the log.
  EXPECT_EQ(log.substr(log.size() - 19), "GET /redirect-http\n") << log;
}

// A chunked answer does not announce its length, so the limit has to take effect while the bytes
// are coming in.
TEST_F(HttpsServerTest, ChunkedAnswerPastTheLimitIsStopped) {
  const HttpResult r = httpDownload(server.url("/chunked/50000000"), file, 1000000);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.text, "the download was larger than expected, so it was stopped");
  EXPECT_FALSE(fs::exists(file));
  // Within the limit the same answer is whole.
  const HttpResult small = httpDownload(server.url("/chunked/300000"), file, 1000000);
  EXPECT_TRUE(small.ok) << small.text;
  EXPECT_EQ(fs::file_size(file), 300000u);
}

TEST_F(HttpsServerTest, Posts) {
  const HttpResult fail = httpPost(server.url("/fail"), "{}", "application/json", 15000, {});
  EXPECT_TRUE(fail.ok) << fail.text;
  EXPECT_EQ(fail.status, 500);
  EXPECT_EQ(fail.text, "{\"error\":\"the service broke\"}");
  // The length 12 keeps the NUL. Together with "end\n" the body has 16 bytes, the number that the
  // server logs next to the X-Test value.
  const std::string body = std::string("line\0bytes\r\n", 12) + "end\n";
  const HttpResult echo = httpPost(server.url("/echo"), body, "application/octet-stream", 15000, {"X-Test: yes"});
  EXPECT_TRUE(echo.ok) << echo.text;
  EXPECT_EQ(echo.status, 200);
  EXPECT_EQ(echo.text, body);
  EXPECT_NE(server.requests().find("BODY 16 yes\n"), std::string::npos) << server.requests();
  const HttpResult big = httpPost(server.url("/big"), "{}", "application/json", 15000, {});
  EXPECT_FALSE(big.ok);
  EXPECT_EQ(big.text, "the answer was larger than expected, so it was stopped");
  // 1000 ms become --max-time 1, which ends before the slow answer. curl reports a timeout as
  // error 28.
  const HttpResult slow = httpPost(server.url("/slow"), "{}", "application/json", 1000, {});
  EXPECT_FALSE(slow.ok);
  EXPECT_EQ(slow.text.rfind("curl: (28)", 0), 0u) << slow.text;
}

TEST_F(HttpsServerTest, UntrustedCertificate) {
  // Takes back the certificate set in SetUp. curl then has no reason to accept the server and
  // stops with error 60.
  EnvVar untrusted("CURL_CA_BUNDLE", std::nullopt);
  EnvVar noCaFile("SSL_CERT_FILE", std::nullopt);
  const HttpResult r = httpDownload(server.url("/hello.txt"), file);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.text.rfind("curl: (60)", 0), 0u) << r.text;
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(HttpsServerTest, StopFlagEndsTheTransfer) {
  // The flag is already set when the call starts, and the slow address keeps the transfer open
  // long enough for it to be noticed.
  std::atomic<bool> stop{true};
  const HttpResult r = httpDownload(server.url("/slow"), file, 0, &stop);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.text, "the request was stopped");
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace mirsel
