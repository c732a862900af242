/*
 * Follows an update from the service's answer to the downloaded bytes. The answer is read into an
 * offer, the offer's manifest must carry a signature by one of the updateKeys(), a file entry is
 * chosen from the manifest, and the download is held to that entry's size and digest. The trusted
 * test key sits in the shared extraUpdateKeys(), which the fixture fills before each test and
 * empties after it.
 */
#include "services/update.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/base64.h"
#include "codecs/sha2.h"
#include "services/web.h"
#include "signingkey.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

using servicestest::SigningKey;

// The key trusted for one test, and the list emptied again after it.
class UpdateTest : public ::testing::Test {
 protected:
  // Made by openssl on first use and then shared by the tests of this run, as starting openssl for
  // each test would only cost time.
  static SigningKey& key() {
    static SigningKey k("updatekey");
    return k;
  }
  // A real key pair that SetUp() does not trust, so its signatures are well formed and fail only
  // for the key.
  static SigningKey& foreign() {
    static SigningKey k("updateforeign");
    return k;
  }
  void SetUp() override { extraUpdateKeys() = {key().publicKey}; }
  void TearDown() override { extraUpdateKeys().clear(); }

  // A signature covers these exact bytes, so spaces and line ends are part of what is signed. The
  // line ends are also what the CR LF rows need.
  static std::string manifestText(const std::string& version, const std::string& files) {
    return "{\n  \"version\": \"" + version + "\",\n  \"files\": [" + files + "]\n}\n";
  }
  // The texts go into the JSON unescaped, so a caller that wants a backslash in a file name has to
  // pass it already doubled.
  static std::string entry(const std::string& arch, const std::string& kind, const std::string& file, int64_t size,
                           const std::string& sha) {
    return "{\"os\":\"linux\",\"arch\":\"" + arch + "\",\"kind\":\"" + kind + "\",\"file\":\"" + file +
           "\",\"size\":" + std::to_string(size) + ",\"sha256\":\"" + sha + "\"}";
  }
  static UpdateOffer offer(const std::string& version, const std::string& manifest, const std::string& signature) {
    return UpdateOffer{version, manifest, signature, "https://dl.example/r", ""};
  }
};

TEST_F(UpdateTest, AnswersThatAreNotFromTheService) {
  const std::string expected = "The answer that came back was not from " + serviceHost() +
                               "'s update service. A firewall or proxy on this network may be stopping Mirsel from "
                               "reaching it: try again on another network, or download the newest version from " +
                               serviceBaseAddress() + "/download.";
  // A login page, JSON that is no object and an empty body all get the same message, since none of
  // them can come from the service.
  for (const char* body : {"<html><body>Sign in to the hotel network</body></html>", "5", "[]", ""}) {
    SCOPED_TRACE(body);
    const UpdateAnswer a = readUpdateAnswer(body);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error, expected);
  }
}

TEST_F(UpdateTest, ReadsAnswer) {
  // Has the length of a signature but is none: reading the answer only decodes the base64, and
  // verifying comes later.
  const std::string sig = std::string(64, '\x07');
  const UpdateAnswer a = readUpdateAnswer(
      "{\"error\":\"\",\"version\":\"1.2.0\",\"manifest\":\"{}\",\"signature\":\"" + base64Encode(sig) +
      "\",\"base\":\"https://dl.example/r//\",\"notes_url\":\"https://n\",\"other\":1,"
      "\"major\":{\"version\":\"2.0.0\",\"signature\":\"not base64!\",\"base\":7}}");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.offer.version, "1.2.0");
  EXPECT_EQ(a.offer.manifest, "{}");
  EXPECT_EQ(a.offer.signature, sig);
  // The slashes at the end are stripped, so that joining base and file name puts exactly one
  // between them.
  EXPECT_EQ(a.offer.base, "https://dl.example/r");
  EXPECT_EQ(a.offer.notesUrl, "https://n");
  EXPECT_EQ(a.major.version, "2.0.0");
  // A field that cannot be used, here broken base64 and a number for base, becomes empty without
  // spoiling the rest of the major offer.
  EXPECT_EQ(a.major.signature, "");
  EXPECT_EQ(a.major.base, "");
  EXPECT_EQ(releaseFileUrl(a.offer, ReleaseFile{"linux", "x86", "tar", "m.tar.gz", 1, ""}),
            "https://dl.example/r/m.tar.gz");

  // An error text that is not empty refuses the whole answer, and the version beside it is not
  // taken over. The empty error above is no error.
  const UpdateAnswer refused = readUpdateAnswer("{\"error\":\"Too many requests\",\"version\":\"9\"}");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "Too many requests");
  EXPECT_EQ(refused.offer.version, "");
  // An answer without any version is valid and offers nothing. A "major" that is no object is
  // treated as absent.
  const UpdateAnswer none = readUpdateAnswer("{\"major\":[]}");
  EXPECT_TRUE(none.ok);
  EXPECT_EQ(none.offer.version, "");
  EXPECT_EQ(none.major.version, "");
}

TEST_F(UpdateTest, VerifiesSignatures) {
  const std::string lf = manifestText("1.2.0", "");
  std::string crlf;
  // The same text with each LF turned into CR LF.
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // A lone CR in the middle, where no line end is. It shuts off the second attempt described at
  // the table below.
  const std::string oneCr = "{\"version\":\"1.2.0\",\r\"files\":[]}\n";
  struct Case {
    const char* name;
    std::string received, signature;
    bool ok;
  };
  const std::string sigLf = key().sign(lf);
  // The received bytes are tried as they are and then with LF turned into CR LF, never the other
  // way round. Text that already holds a CR is tried unchanged only: in the second such row the
  // signed bytes are just what converting each LF would give, and it still fails. A signature must
  // be exactly 64 bytes long.
  const Case cases[] = {
      {"as signed", lf, sigLf, true},
      {"signed with CR LF, received with LF", lf, key().sign(crlf), true},
      {"signed with LF, received with CR LF", crlf, sigLf, false},
      {"a carriage return: only unchanged", oneCr, key().sign(oneCr), true},
      {"a carriage return, signed as CR LF", oneCr, key().sign("{\"version\":\"1.2.0\",\r\"files\":[]}\r\n"), false},
      {"63 bytes", lf, sigLf.substr(0, 63), false},
      {"65 bytes", lf, sigLf + "x", false},
      {"foreign key", lf, foreign().sign(lf), false},
      {"one byte changed", manifestText("1.2.1", ""), sigLf, false},
  };
  // Runs while the foreign key is not trusted yet; added earlier, it would make the "foreign key"
  // row pass.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(verifyManifest(c.received, c.signature), c.ok);
  }
  // The foreign key, once trusted, is the second key tried.
  extraUpdateKeys().push_back(foreign().publicKey);
  EXPECT_TRUE(verifyManifest(lf, foreign().sign(lf)));
}

TEST_F(UpdateTest, KeylessBuildAdmitsNothing) {
  // This build carries no key of its own; the tests' key is the only one.
  EXPECT_EQ(updateKeys(), std::vector<std::string>{key().publicKey});
  extraUpdateKeys().clear();
  EXPECT_TRUE(updateKeys().empty());
  const std::string sha = sha256Hex("data");
  // Everything else in this offer is right, including the signature and the size of 4 for "data",
  // so only the empty key list can be the reason for the refusal.
  const std::string m = manifestText("1.2.0", entry("x86", "tar", "m.tar.gz", 4, sha));
  EXPECT_FALSE(chooseReleaseFile(offer("1.2.0", m, key().sign(m)), "tar"));
}

TEST_F(UpdateTest, ParsesManifestEntries) {
  // Given in capitals to show that the parser turns digests into lower case.
  const std::string sha = std::string(64, 'A');
  // The first five names hold a slash or a backslash, begin with a dot or are empty, and are
  // dropped because a name must not lead out of the download folder. 7 and "s" are no objects and
  // are dropped too, which leaves x.AppImage, bare and negative.
  const std::string files = entry("x86", "tar", "../x", 1, sha) + "," + entry("x86", "tar", "a/b", 1, sha) + "," +
                            entry("x86", "tar", "a\\\\b", 1, sha) + "," + entry("x86", "tar", ".hidden", 1, sha) +
                            "," + entry("x86", "tar", "", 1, sha) + ",7,\"s\"," +
                            entry("x86", "appimage", "x.AppImage", 3000000000, sha) +
                            ",{\"file\":\"bare\",\"size\":1.5,\"os\":3}," +
                            entry("x86", "tar", "negative", -5, sha);
  const Manifest m = parseManifest(manifestText("1.2.0", files));
  EXPECT_EQ(m.version, "1.2.0");
  ASSERT_EQ(m.files.size(), 3u);
  EXPECT_EQ(m.files[0].file, "x.AppImage");
  // Above 2147483647, so the size has to be kept in 64 bits.
  EXPECT_EQ(m.files[0].size, 3000000000);
  EXPECT_EQ(m.files[0].sha256, std::string(64, 'a'));
  EXPECT_EQ(m.files[0].kind, "appimage");
  EXPECT_EQ(m.files[1].file, "bare");
  // A size that is not a whole number or is below zero becomes 0, and an os that is not a string
  // becomes empty. The entry itself stays.
  EXPECT_EQ(m.files[1].size, 0);
  EXPECT_EQ(m.files[1].os, "");
  EXPECT_EQ(m.files[2].size, 0);
  // Empty text, a list, files that are no list and a version that is no string each give an empty
  // manifest.
  for (const char* text : {"", "[1]", "{\"files\":{}}", "{\"version\":1}"}) {
    const Manifest bad = parseManifest(text);
    EXPECT_EQ(bad.version, "");
    EXPECT_TRUE(bad.files.empty());
  }
}

TEST_F(UpdateTest, ChoosesReleaseFile) {
  const std::string data = "release bytes";
  const std::string sha = sha256Hex(data);
  const std::string upper = [&] {
    std::string s = sha;
    // std::toupper is undefined for negative values, hence the cast to unsigned char.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }();
  const std::string size = std::to_string(data.size());
  struct Case {
    const char* name;
    std::string offered, manifestVersion, files, kind;
    const char* chosen;  // nullptr: none
  };
  const auto e = [&](const std::string& arch, const std::string& kind, const std::string& file,
                     const std::string& digest) { return entry(arch, kind, file, int64_t(data.size()), digest); };
  // The first entry in manifest order that fits wins, and "universal" fits as well as the exact
  // architecture. The manifest's version must equal the offered one to the letter, so "v1.2.0" is
  // refused for "1.2.0". An empty kind matches nothing, even an entry whose kind is empty, and a
  // digest of 63 digits rules its entry out.
  const Case cases[] = {
      {"universal first", "1.2.0", "1.2.0", e("universal", "tar", "u.tar.gz", sha) + "," + e("x86", "tar", "x.tar.gz", sha),
       "tar", "u.tar.gz"},
      {"exact first", "1.2.0", "1.2.0", e("x86", "tar", "x.tar.gz", sha) + "," + e("universal", "tar", "u.tar.gz", sha),
       "tar", "x.tar.gz"},
      {"other arch and kind skipped", "1.2.0", "1.2.0",
       e("arm64", "tar", "a.tar.gz", sha) + "," + e("x86", "deb", "m.deb", sha) + "," + e("x86", "tar", "x.tar.gz", sha),
       "tar", "x.tar.gz"},
      {"v in front", "1.2.0", "v1.2.0", e("x86", "tar", "x.tar.gz", sha), "tar", nullptr},
      {"no install kind", "1.2.0", "1.2.0", e("x86", "", "x.tar.gz", sha), "", nullptr},
      {"short digest", "1.2.0", "1.2.0", e("x86", "tar", "x.tar.gz", sha.substr(1)), "tar", nullptr},
      {"no entry for the kind", "1.2.0", "1.2.0", e("x86", "deb", "m.deb", sha), "rpm", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string m = manifestText(c.manifestVersion, c.files);
    // Each row is signed with the trusted key, so a refusal comes from the row's content and not
    // from the signature.
    const std::optional<ReleaseFile> f = chooseReleaseFile(offer(c.offered, m, key().sign(m)), c.kind);
    ASSERT_EQ(f.has_value(), c.chosen != nullptr);
    if (f) {
      EXPECT_EQ(f->file, c.chosen);
    }
  }
  // Unsigned by a trusted key: nothing, whatever the manifest says.
  const std::string m = manifestText("1.2.0", e("x86", "tar", "x.tar.gz", upper));
  EXPECT_FALSE(chooseReleaseFile(offer("1.2.0", m, foreign().sign(m)), "tar"));
  const std::optional<ReleaseFile> f = chooseReleaseFile(offer("1.2.0", m, key().sign(m)), "tar");
  ASSERT_TRUE(f);
  EXPECT_TRUE(checkDownload(data, *f));
  // 12 bytes where the entry says 13, so the size is already wrong.
  EXPECT_FALSE(checkDownload(data.substr(1), *f));
  // Also 13 bytes long, so only the digest can tell it apart.
  EXPECT_FALSE(checkDownload("release bytez", *f));
  ReleaseFile shortDigest = *f;
  // The data is right, but a digest of 63 digits must not be accepted as a match.
  shortDigest.sha256.pop_back();
  EXPECT_FALSE(checkDownload(data, shortDigest));
  ReleaseFile capitals = *f;
  // Set by hand, because parsing has already turned the chosen entry's digest into lower case. The
  // comparison must ignore case by itself.
  capitals.sha256 = upper;
  EXPECT_TRUE(checkDownload(data, capitals));
}

}  // namespace
}  // namespace mirsel
