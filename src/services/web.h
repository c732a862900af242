// Every HTTPS request of the program: the curl program, looked up on the search path at each request
// and started by argument list (never through a shell), does the transfer and the TLS; nothing
// here links an HTTP or TLS library. Requests block their thread until curl has ended, so only
// worker threads make them. They never raise: each failure comes back as an HttpResult whose text
// is written for the user.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirsel {

// One request's outcome. ok: curl ran to its end, exited with 0 and printed a non-zero status
// (a 404 is ok with status 404). status: the last answer's HTTP status, 0 whenever ok is false.
// text: the error for the user when ok is false; the answer body of a POST when it is true.
struct HttpResult {
  bool ok = false;
  int32_t status = 0;
  std::string text;
};

// An address split after "https://" (lower case only): the host up to the first "/", the rest as
// the path ("/" when none). Any other address gives ok false and empty parts.
struct HttpsAddress {
  std::string host;
  std::string path;
  bool ok = false;
};
HttpsAddress splitHttpsUrl(std::string_view url);

// The largest download when the caller knows no size, and the largest POST answer read.
inline constexpr int64_t kDownloadLimitBytes = int64_t{1} << 30;
inline constexpr int64_t kPostAnswerLimitBytes = int64_t{4} << 20;

// The temporary folder: the first of TMPDIR, TEMP, TMP and TEMPDIR that is set, else "/tmp".
std::string webTempFolder();

// The curl program on PATH: absolute folders only, a leading "~" taken as HOME; an empty or other
// relative entry would run a "curl" from whatever folder the program was started in, so it is
// skipped. "" when there is none.
std::string findCurl();

// Downloads the address into outFile. A file left behind always holds a 200 answer. The transfer
// stops, and the file goes, once it grows past limitBytes or the stop flag is set.
HttpResult httpDownload(const std::string& url, const std::string& outFile, int64_t limitBytes = kDownloadLimitBytes,
                        const std::atomic<bool>* stop = nullptr);

// Posts the body and returns the answer body (at most kPostAnswerLimitBytes). timeoutMs bounds the
// whole exchange in whole seconds, at least one. extraHeaders are complete "Name: value" lines; they
// go through a private file, never on curl's command line.
HttpResult httpPost(const std::string& url, std::string_view body, const std::string& contentType, int64_t timeoutMs,
                    const std::vector<std::string>& extraHeaders, const std::atomic<bool>* stop = nullptr);

// The web service this build talks to: an "https://" address without a trailing "/", fixed when the
// program is built so that no settings file can redirect a request; and its host name.
std::string serviceBaseAddress();
std::string serviceHost();

}  // namespace mirsel
