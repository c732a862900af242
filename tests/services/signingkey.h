// An Ed25519 key pair made by openssl for a test; sign() signs bytes with it, as a release's
// manifest is signed.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/testsupport.h"

namespace mirsel::servicestest {

struct SigningKey {
  testsupport::ScratchDir dir;
  std::string publicKey;  // 32 raw bytes
  // Uses EXPECT because ASSERT returns from the function, which a constructor does not allow. A
  // failed openssl run is reported and the object still gets built.
  explicit SigningKey(const std::string& tag) : dir(tag) {
    std::string out;
    EXPECT_EQ(testsupport::runTool({"openssl", "genpkey", "-algorithm", "ed25519", "-out", dir.str("key.pem")}, out),
              0)
        << out;
    EXPECT_EQ(testsupport::runTool({"openssl", "pkey", "-in", dir.str("key.pem"), "-pubout", "-outform", "DER",
                                    "-out", dir.str("pub.der")},
                                   out),
              0)
        << out;
    const std::string der = testsupport::readFile(dir.str("pub.der"));
    // The DER form of an Ed25519 public key is a short header followed by the key, so the last 32
    // bytes are the raw key. Shorter output leaves publicKey empty.
    if (der.size() >= 32) publicKey = der.substr(der.size() - 32);
  }
  // -rawin hands openssl the message itself, not a digest. Each call overwrites msg and sig, and
  // the result is the raw signature.
  std::string sign(const std::string& message) const {
    EXPECT_TRUE(testsupport::writeFile(dir.str("msg"), message));
    std::string out;
    EXPECT_EQ(testsupport::runTool({"openssl", "pkeyutl", "-sign", "-inkey", dir.str("key.pem"), "-rawin", "-in",
                                    dir.str("msg"), "-out", dir.str("sig")},
                                   out),
              0)
        << out;
    return testsupport::readFile(dir.str("sig"));
  }
};

}  // namespace mirsel::servicestest
