/*
 * Turns a crash report into JSON and back, and makes the identifier, time texts and summary that
 * go with it. The compact and the pretty text both come from the one function that builds the JSON
 * tree, so a member added there reaches both; the reader has to be given the same key separately.
 * Reading is lenient about single members but strict about the format name, which tells a report
 * from other JSON.
 */
#include "services/crashreport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "base/jsontree.h"
#include "codecs/sha2.h"

namespace mirsel {

namespace {

// The folder temporary files go to, ending in "/".
std::string temporaryFolderForId() {
  // The first variable that is set wins, even with an empty value, which then gives "/".
  std::string dir = "/tmp";
  for (const char* name : {"TMPDIR", "TEMP", "TMP", "TEMPDIR"}) {
    if (const char* v = std::getenv(name)) {
      dir = v;
      break;
    }
  }
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

// Seconds and nanoseconds as an exact decimal fraction.
std::string clockDecimal(const timespec& t) {
  char frac[16];
  // Nine digits with leading zeros keep the fraction exact: 5 s and 42 ns give "5.000000042", not
  // "5.42".
  std::snprintf(frac, sizeof frac, "%09ld", static_cast<long>(t.tv_nsec));
  return std::to_string(static_cast<long long>(t.tv_sec)) + "." + frac;
}

// A string member read by the report reader: another JSON type counts as missing.
std::string reportString(const Json& root, const char* key, const char* fallback = "") {
  auto it = root.find(key);
  return it != root.end() && it->is_string() ? it->get<std::string>() : std::string(fallback);
}

}  // namespace

std::string newReportId() {
  timespec wall{}, cpu{};
  ::clock_gettime(CLOCK_REALTIME, &wall);
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
  // The thread's processor time can tell apart two calls that read the same wall time, and the
  // process number two programs that do.
  const std::string seed = clockDecimal(wall) + "|" + std::to_string(::getpid()) + "|" + clockDecimal(cpu) +
                           "|" + temporaryFolderForId();
  // SHA-256 gives 64 hexadecimal digits; the first 32 keep 128 of its bits.
  return sha256Hex(seed).substr(0, 32);
}

std::string timeText(std::time_t seconds) {
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buf;
}

std::string nowTimeText() { return timeText(std::time(nullptr)); }

Json crashReportToJson(const CrashReport& r) {
  Json o = Json::object();
  o["format"] = kCrashReportFormat;
  o["format_version"] = 1;
  o["id"] = r.id;
  o["app_version"] = r.appVersion;
  o["os"] = r.os;
  o["os_version"] = r.osVersion;
  o["arch"] = r.arch;
  o["install"] = r.install;
  o["gpu"] = r.gpu;
  o["started"] = r.started;
  if (!r.time.empty()) o["time"] = r.time;
  Json context = Json::object();
  // A key that stands twice in the context keeps its last value, since the later assignment
  // overwrites the earlier one.
  for (const auto& [key, value] : r.context) context[key] = value;
  o["context"] = std::move(context);
  Json trail = Json::array();
  for (const std::string& entry : r.trail) trail.push_back(entry);
  o["trail"] = std::move(trail);
  // These members are left out when empty. They read back as empty, except that a missing kind
  // reads as "exception".
  const std::pair<const char*, const std::string*> optional[] = {
      {"kind", &r.kind},   {"error_type", &r.errorType},     {"message", &r.message},
      {"stack", &r.stack}, {"description", &r.description}, {"email", &r.email}};
  for (const auto& [key, value] : optional)
    if (!value->empty()) o[key] = *value;
  return o;
}

std::string crashReportCompactText(const CrashReport& report) { return jsonText(crashReportToJson(report)); }

std::optional<CrashReport> crashReportFromJson(std::string_view text) {
  Json root;
  try {
    root = parseJson(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // An array or a bare value is refused before its members are used. A missing or non-string
  // format reads as empty text and so fails the comparison.
  if (!root.is_object() || reportString(root, "format") != kCrashReportFormat) return std::nullopt;
  CrashReport r;
  r.id = reportString(root, "id");
  // An integer past 32 bits, a fraction or another type all read as the one version there is.
  r.formatVersion = jsonInt32Or(root, "format_version", 1);
  r.appVersion = reportString(root, "app_version");
  r.os = reportString(root, "os");
  r.osVersion = reportString(root, "os_version");
  r.arch = reportString(root, "arch");
  r.install = reportString(root, "install");
  r.gpu = reportString(root, "gpu");
  r.kind = reportString(root, "kind", "exception");
  r.errorType = reportString(root, "error_type");
  r.message = reportString(root, "message");
  r.stack = reportString(root, "stack");
  r.started = reportString(root, "started");
  r.time = reportString(root, "time");
  r.description = reportString(root, "description");
  r.email = reportString(root, "email");
  // An entry that is not a string becomes an empty one, so the others keep their places and the
  // count stays.
  if (auto it = root.find("trail"); it != root.end() && it->is_array())
    for (const Json& entry : *it) r.trail.push_back(entry.is_string() ? entry.get<std::string>() : std::string());
  if (auto it = root.find("context"); it != root.end() && it->is_object())
    for (auto member = it->begin(); member != it->end(); ++member)
      r.context.emplace_back(member.key(),
                             member.value().is_string() ? member.value().get<std::string>() : std::string());
  return r;
}

std::string reportText(const CrashReport& report) { return jsonPrettyText(crashReportToJson(report)) + "\n"; }

std::string reportSummary(const CrashReport& report) {
  // When both texts are empty this returns the empty message, without a stray colon.
  if (report.errorType.empty()) return report.message;
  if (report.message.empty()) return report.errorType;
  return report.errorType + ": " + report.message;
}

}  // namespace mirsel
