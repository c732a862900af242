/*
 * Checks which source supplies the machine identity and the host name, using scratch files for the
 * paths and IdentityEnv to control the variables. In the order shown, a non-empty
 * MIRSEL_MACHINE_ID comes first, then the listed files in turn, then an identity joined from host
 * name and user. An IdentityEnv has to outlive the call it serves, because its settings last only
 * while it exists.
 */
#include "base/machineid.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/testsupport.h"

namespace mirsel {
namespace {

using testsupport::EnvVar;

// Every variable the identity reads, cleared or set for one case.
struct IdentityEnv {
  EnvVar id, computer, host, user, username;
  IdentityEnv(std::optional<std::string> idValue, std::optional<std::string> userValue)
      : id("MIRSEL_MACHINE_ID", std::move(idValue)),
        computer("COMPUTERNAME", std::nullopt),
        host("HOSTNAME", std::nullopt),
        user("USER", std::move(userValue)),
        username("USERNAME", std::nullopt) {}
};

TEST(MachineIdTest, SourcesInOrder) {
  testsupport::ScratchDir dir("machineid");
  const std::string first = dir.str("machine-id"), second = dir.str("dbus-machine-id"), host = dir.str("hostname");
  MachineIdSources sources{{first, second}, host};
  struct Case {
    const char* name;
    std::optional<std::string> envId, firstFile, secondFile, hostFile, user;
    std::string expected;
  };
  // File content is trimmed and then needs at least eight characters: "1234567" is passed over,
  // while "  abcdefgh \r\n" leaves eight and is taken.
  const Case cases[] = {
      {"variable kept with its blank", " x", "0123456789abcdef\n", {}, {}, "u", " x"},
      {"empty variable ignored", "", "0123456789abcdef\n", {}, {}, "u", "0123456789abcdef"},
      {"seven characters pass on", {}, "1234567\n", "  abcdefgh \r\n", {}, "u", "abcdefgh"},
      {"both short: host identity", {}, "1234567\n", "", "box\n", "ann", "host|box|ann"},
      {"nothing at all", {}, {}, {}, {}, {}, "host||"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Files from the row before would otherwise still serve where this row has none.
    std::filesystem::remove(first);
    std::filesystem::remove(second);
    std::filesystem::remove(host);
    for (const auto& [file, content] : {std::pair{first, c.firstFile}, {second, c.secondFile}, {host, c.hostFile}}) {
      if (content) {
        ASSERT_TRUE(testsupport::writeFile(file, *content));
      }
    }
    IdentityEnv env(c.envId, c.user);
    EXPECT_EQ(machineIdentity(sources), c.expected);
  }
}

TEST(MachineIdTest, HostNameRule) {
  testsupport::ScratchDir dir("machineidhost");
  MachineIdSources sources{{}, dir.str("hostname")};
  ASSERT_TRUE(testsupport::writeFile(sources.hostnameFile, "\tfilebox \n"));
  IdentityEnv env(std::nullopt, std::nullopt);
  EXPECT_EQ(hostName(sources), "filebox");
  {
    EnvVar h("HOSTNAME", " envbox");
    EXPECT_EQ(hostName(sources), " envbox");
    EnvVar c("COMPUTERNAME", "winbox");
    EXPECT_EQ(hostName(sources), "winbox");
  }
  // The inner block has ended and its variables are cleared again, so the host name comes from the
  // file. USER and USERNAME are joined without a separator, giving "ab".
  EnvVar u("USER", "a"), un("USERNAME", "b");
  EXPECT_EQ(hostIdentity(sources), "host|filebox|ab");
  EXPECT_EQ(readMachineId(sources), "");
}

}  // namespace
}  // namespace mirsel
