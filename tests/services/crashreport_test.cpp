/*
 * Checks the conversion between a `CrashReport` and its JSON text in both directions. `fullReport`
 * supplies a record with the text fields filled, which the tests empty, write and read back. The
 * order of the members counts as part of the format, so names are compared as lists, and Python's
 * printer confirms the indented form. Reading is tried with damaged and foreign input too, which
 * must give either no report or defaults, never an exception.
 */
#include "services/crashreport.h"

#include <gtest/gtest.h>

#include "base/jsontree.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

using testsupport::runTool;

// The format version is left at its default here; tests that need another set it themselves.
CrashReport fullReport() {
  CrashReport r;
  r.id = "0123456789abcdef0123456789abcdef";
  r.appVersion = "1.1.2";
  r.os = "linux";
  r.osVersion = "Debian GNU/Linux 12 (6.1.0)";
  r.arch = "i386";
  r.install = "deb";
  r.gpu = "OpenGL \xC2\xB7 llvmpipe";
  r.kind = "caught";
  r.errorType = "ValueError";
  // Holds a quote, a tab, a backslash, a line break, a control character and a two-byte letter, so
  // the different kinds of escaping are all exercised. The space after \x01 is needed: without it
  // the letters "caf" would be read as more hex digits.
  r.message = "bad \"value\"\tat\\line\n2 \x01 caf\xC3\xA9";
  r.stack = "at src/a(1)\nat src/b(2)";
  r.trail = {"Menu: File > Open", "Error: ValueError"};
  // These names are not in alphabetical order, so a writer or reader that sorted them would fail
  // the round trip.
  r.context = {{"View", "3D"}, {"Sheets", "2"}, {"App scale", "125%"}};
  r.started = "2025-03-05T13:03:22Z";
  r.time = "2025-03-05T13:04:00Z";
  r.description = "calculating a pocket";
  r.email = "<email>";
  return r;
}

// Walks the object in its stored order, so comparing the result checks the order as well as the
// names.
std::vector<std::string> memberNames(const Json& o) {
  std::vector<std::string> keys;
  for (auto it = o.begin(); it != o.end(); ++it) keys.push_back(it.key());
  return keys;
}

TEST(CrashReportJson, EmptyOptionalFieldsLeaveTheFixedMembersInOrder) {
  CrashReport r = fullReport();
  // Empty text drops these members altogether, `time` among them, while the empty context and
  // trail below are still written as {} and [].
  r.time = r.kind = r.errorType = r.message = r.stack = r.description = r.email = "";
  r.trail.clear();
  r.context.clear();
  r.formatVersion = 7;
  const Json o = crashReportToJson(r);
  EXPECT_EQ(memberNames(o), (std::vector<std::string>{"format", "format_version", "id", "app_version", "os",
                                                      "os_version", "arch", "install", "gpu", "started",
                                                      "context", "trail"}));
  // The record said 7: the writer puts down the version of the format it writes, not the one in
  // the record.
  EXPECT_EQ(o["format_version"], 1);
  EXPECT_EQ(jsonText(o["context"]), "{}");
  EXPECT_EQ(jsonText(o["trail"]), "[]");
}

TEST(CrashReportJson, FullRecordKeepsItsOrderAndRoundTrips) {
  CrashReport r = fullReport();
  r.formatVersion = 7;
  EXPECT_EQ(memberNames(crashReportToJson(r)),
            (std::vector<std::string>{"format", "format_version", "id", "app_version", "os", "os_version", "arch",
                                      "install", "gpu", "started", "time", "context", "trail", "kind",
                                      "error_type", "message", "stack", "description", "email"}));
  std::optional<CrashReport> back = crashReportFromJson(reportText(r));
  ASSERT_TRUE(back);
  // The text was written as version 1, so the record is set to match before the two are compared.
  r.formatVersion = 1;
  EXPECT_EQ(*back, r);
  back = crashReportFromJson(crashReportCompactText(r));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, r);
}

// The stored text is what Python's own pretty printer makes of the same object.
TEST(CrashReportJson, ReportTextMatchesPythonsPrettyForm) {
  // The empty record is included because Python prints empty lists and objects as [] and {} on one
  // line even when it indents.
  for (CrashReport r : {fullReport(), CrashReport{}}) {
    const std::string path = testsupport::freshScratchPath("report.json");
    ASSERT_TRUE(testsupport::writeFile(path, crashReportCompactText(r)));
    std::string out, err;
    ASSERT_EQ(runTool({"/usr/bin/python3", "-c",
                       "import json,sys\n"
                       "o=json.load(open(sys.argv[1],encoding='utf-8'))\n"
                       "sys.stdout.write(json.dumps(o,indent=2,ensure_ascii=False)+'\\n')",
                       path},
                      &out, &err),
              0)
        << err;
    EXPECT_EQ(reportText(r), out);
    std::remove(path.c_str());
  }
}

TEST(CrashReportJson, ReaderTakesDefaultsAndNeverRaises) {
  struct Case {
    const char* text;
    bool isReport;
    const char* kind;
    std::vector<std::string> trail;
    int32_t version;
  };
  // The first six are refused: the format name in other capitals or missing, an array, a cut-off
  // object, plain words and nothing at all. After that a correct format name is enough. A kind
  // that is absent or not text becomes "exception", a trail that is not a list becomes empty, and
  // the number in ["a",3] keeps its place as an empty entry. Versions too large for 32 bits or not
  // whole come out as 1, while 3 is kept.
  const Case cases[] = {
      {R"({"format":"Mirsel-Crash-Report","kind":"signal"})", false, "", {}, 0},
      {R"({"kind":"signal"})", false, "", {}, 0},
      {R"(["format","mirsel-crash-report"])", false, "", {}, 0},
      {R"({"format":"mirsel-crash-report",)", false, "", {}, 0},
      {"not json at all", false, "", {}, 0},
      {"", false, "", {}, 0},
      {R"({"format":"mirsel-crash-report"})", true, "exception", {}, 1},
      {R"({"format":"mirsel-crash-report","trail":"a","kind":3})", true, "exception", {}, 1},
      {R"({"format":"mirsel-crash-report","trail":["a",3],"kind":"signal"})", true, "signal", {"a", ""}, 1},
      {R"({"format":"mirsel-crash-report","format_version":4294967297})", true, "exception", {}, 1},
      {R"({"format":"mirsel-crash-report","format_version":99999999999999999999999})", true, "exception", {}, 1},
      {R"({"format":"mirsel-crash-report","format_version":2.5})", true, "exception", {}, 1},
      {R"({"format":"mirsel-crash-report","format_version":3})", true, "exception", {}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<CrashReport> r;
    ASSERT_NO_THROW(r = crashReportFromJson(c.text));
    ASSERT_EQ(r.has_value(), c.isReport);
    // Refused texts end here, so the remaining columns of their rows are not used.
    if (!r) continue;
    EXPECT_EQ(r->kind, c.kind);
    EXPECT_EQ(r->trail, c.trail);
    EXPECT_EQ(r->formatVersion, c.version);
  }
  // Context members keep their order; a value that is not a string reads as empty.
  std::optional<CrashReport> r =
      crashReportFromJson(R"({"format":"mirsel-crash-report","context":{"Z":"1","A":2,"M":"x"},"id":5})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->context, (std::vector<std::pair<std::string, std::string>>{{"Z", "1"}, {"A", ""}, {"M", "x"}}));
  EXPECT_EQ(r->id, "");
}

TEST(CrashReportJson, SummaryIdentifierAndTimeText) {
  CrashReport r;
  const std::pair<std::pair<const char*, const char*>, const char*> cases[] = {
      {{"ValueError", "bad"}, "ValueError: bad"}, {{"", "bad"}, "bad"}, {{"SIGSEGV", ""}, "SIGSEGV"}, {{"", ""}, ""}};
  // The colon appears only when both the type and the message are there; with one of them missing
  // the other stands alone.
  for (const auto& [in, want] : cases) {
    r.errorType = in.first;
    r.message = in.second;
    EXPECT_EQ(reportSummary(r), want);
  }
  // 1741179802 is 20152 whole days and 47002 seconds, and 47002 seconds are 13 hours, 3 minutes
  // and 22 seconds.
  EXPECT_EQ(timeText(1741179802), "2025-03-05T13:03:22Z");
  EXPECT_EQ(timeText(0), "1970-01-01T00:00:00Z");
  const std::string a = newReportId(), b = newReportId();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
  const std::string now = nowTimeText();
  // The form 2025-03-05T13:03:22Z has 20 characters. The current time itself cannot be compared,
  // so only the length and the closing Z are.
  EXPECT_EQ(now.size(), 20u);
  EXPECT_EQ(now.back(), 'Z');
}

}  // namespace
}  // namespace mirsel
