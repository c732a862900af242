// The local HTTPS server of the web tests: a certificate made now by openssl for 127.0.0.1 and the
// build's service host, the server script under python3, its port and its request log. curl trusts
// the certificate only where a test says so (CURL_CA_BUNDLE or a .curlrc), never with "-k".
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "services/web.h"
#include "support/testsupport.h"

extern char** environ;

namespace mirsel::webtest {

struct LocalHttpsServer {
  std::string folder, root, cert, key, log;
  int port = 0;
  pid_t pid = -1;

  explicit LocalHttpsServer(const std::string& dir) : folder(dir), root(dir + "/root"), cert(dir + "/cert.pem"),
                                                      key(dir + "/key.pem"), log(dir + "/requests.log") {}
  ~LocalHttpsServer() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      int status = 0;
      ::waitpid(pid, &status, 0);
    }
  }
  LocalHttpsServer(const LocalHttpsServer&) = delete;
  LocalHttpsServer& operator=(const LocalHttpsServer&) = delete;

  // Makes the certificate and starts the server; false (with the test failed) when either did not.
  bool start() {
    std::filesystem::create_directories(root);
    std::string out;
    const int rc = testsupport::runTool(
        {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
         key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
         "subjectAltName=IP:127.0.0.1,DNS:" + serviceHost()},
        out);
    EXPECT_EQ(rc, 0) << out;
    if (rc != 0) return false;
    const std::string portFile = folder + "/port";
    std::vector<std::string> args = {"/usr/bin/python3", std::string(MIRSEL_TEST_DATA) + "/https_server.py",
                                     cert, key, root, portFile, log};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      pid = -1;
      ADD_FAILURE() << "python3 did not start";
      return false;
    }
    for (int i = 0; i < 200; ++i) {
      const std::string text = testsupport::readFile(portFile);
      if (!text.empty()) {
        port = std::stoi(text);
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "the HTTPS server did not start";
    return false;
  }

  std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port) + path; }
  void serve(const std::string& name, const std::string& bytes) const {
    ASSERT_TRUE(testsupport::writeFile(root + "/" + name, bytes));
  }
  std::string requests() const { return testsupport::readFile(log); }
};

}  // namespace mirsel::webtest
