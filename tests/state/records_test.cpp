// Every record file the program reads and writes (preferences, dock layout, machines, tool and
// material libraries, operation parameters, settings file items) read and written back: the text
// must stay byte for byte what the committed .out file holds, and writing what was written must
// give it again. The inputs come from data/gen_records.py; MIRSEL_WRITE_RECORDS=1 writes the .out
// files anew (only when a change of the written form is meant).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "base/fileio.h"
#include "base/jsontree.h"
#include "machine/profiles.h"
#include "state/appcontext.h"
#include "state/dock.h"
#include "state/libraries.h"
#include "state/settings.h"
#include "state/settingsformat.h"
#include "support/testsupport.h"
#include "toolpaths/opparams.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;

std::string errorText(const std::exception& e) {
  return std::string("error: ") + e.what();
}

// Reads each element with `one` and writes the list back, an element that raises as its message.
Json eachElement(const Json& root, const std::function<Json(const Json&)>& one) {
  Json out = Json::array();
  for (const Json& e : root) {
    try {
      out.push_back(one(e));
    } catch (const std::exception& err) {
      out.push_back(errorText(err));
    }
  }
  return out;
}

// The text the program writes for a record file of the kind that its name begins with.
std::string readAndWrite(const std::string& kind, const std::string& text) {
  try {
    if (kind == "dock") {
      AppContext app;
      const bool loaded = loadDockLayout(app, text);
      return std::string(loaded ? "loaded\n" : "default\n") + dockLayoutToJson(app);
    }
    const Json root = parseJson(text);
    if (kind == "settings") return settingsText(settingsFromJson(root));
    if (kind == "machines")
      return jsonPrettyText(eachElement(root, [](const Json& e) { return machineProfileToJson(machineProfileFromJson(e)); }));
    if (kind == "tools")
      return jsonPrettyText(eachElement(root, [](const Json& e) { return toolToLibraryJson(*toolFromLibraryJson(e)); }));
    if (kind == "materials")
      return jsonPrettyText(
          eachElement(root, [](const Json& e) { return materialToLibraryJson(*materialFromLibraryJson(e)); }));
    if (kind == "items") return jsonPrettyText(eachElement(root, [](const Json& e) { return itemToJson(itemFromJson(e)); }));
    if (kind == "opparams")
      return jsonPrettyText(eachElement(root, [](const Json& e) {
        OpParamSet set = initOpParamSet();
        const int code = e[0].get<int>();
        if (!opParamsFromJson(code, e[1], set)) return Json("no reader");
        return opParamsToJson(code, set);
      }));
  } catch (const std::exception& e) {
    return errorText(e);
  }
  return "unknown kind " + kind;
}

TEST(RecordFiles, ReadAndWrittenBackAsBefore) {
  const fs::path dir = fs::path(MIRSEL_TEST_DATA) / "records";
  const bool writeOut = std::getenv("MIRSEL_WRITE_RECORDS") != nullptr;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".json") continue;
    ++files;
    const std::string name = entry.path().stem().string();
    const std::string kind = name.substr(0, name.find('_'));
    const std::string written = readAndWrite(kind, readFileBytes(entry.path().string()));
    fs::path expected = entry.path();
    expected.replace_extension(".out");
    if (writeOut) writeFileReplacing(expected.string(), written);
    EXPECT_EQ(written, readFileBytes(expected.string())) << name;
    // What the program wrote reads back to the same text, unless the first read refused it.
    if (written.find("error: ") != std::string::npos || kind == "opparams") continue;
    const std::string again = kind == "dock" ? written.substr(written.find('\n') + 1) : written;
    const std::string second = readAndWrite(kind, again);
    EXPECT_EQ(kind == "dock" ? second.substr(second.find('\n') + 1) : second, again) << name;
  }
  EXPECT_GE(files, 17);
}

}  // namespace
}  // namespace mirsel
