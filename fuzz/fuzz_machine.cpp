// Feeds bytes as a controller would send them through the reply classifier and the status report
// parser (in millimetres and in inches), the greeting reader and the G-code line helpers, and the
// same bytes as JSON through the machine profile reader. None of them may raise on a line; the
// profile reader may only refuse text that is not JSON.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/errors.h"
#include "base/json.h"
#include "base/jsontree.h"
#include "machine/controllertables.h"
#include "machine/profiles.h"
#include "machine/protocol.h"

namespace {

void checkLine(std::string_view line) {
  const mirsel::Reply r = mirsel::classifyReply(line);
  if (r.raw != line) __builtin_trap();
  if (r.kind > mirsel::rkOther) __builtin_trap();
  for (bool inches : {false, true}) {
    mirsel::StatusReport s = mirsel::parseStatusReport(line, inches);
    if (s.axes < 0 || s.axes > 6 || s.state == mirsel::gsDisconnected) __builtin_trap();
    mirsel::applyWorkOffset(s, {1, 2, 3, 4, 5, 6});
    mirsel::mergeOverrides(s, r.status);
  }
  mirsel::parseBanner(line);
  const int wcs = mirsel::workOffsetOfLine(line);
  if (wcs < -1 || wcs > 5) __builtin_trap();
  mirsel::stripComments(line);
  mirsel::jogCommand(r.floats, r.status.feed, r.probeOk, r.code & 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // A controller's bytes arrive as lines; the whole input is one line too.
  checkLine(bytes);
  size_t start = 0;
  for (size_t i = 0; i <= bytes.size(); ++i) {
    if (i == bytes.size() || bytes[i] == '\n') {
      checkLine(bytes.substr(start, i - start));
      start = i + 1;
    }
  }
  try {
    const mirsel::Json json = mirsel::parseJson(bytes);
    const mirsel::MachineProfile p = mirsel::machineProfileFromJson(json);
    mirsel::machineProfileFromJson(mirsel::parseJson(mirsel::jsonText(mirsel::machineProfileToJson(p))));
  } catch (const mirsel::ValueError&) {
  }
  return 0;
}
