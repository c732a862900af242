// The labels the program asks the manual about: the committed harvest (tests/help/help-labels.txt,
// every "prefix<TAB>label" the program draws in the manual's scenes, made again by
// scripts/help-labels.sh) against a fresh harvest, and every harvested label against the chapters
// in assets/help: each one opens a page written for it, or stands on the reviewed list of labels
// that need none (tests/help/help-labels-nopage.txt, "label<TAB>reason"). Lines with a progress
// figure ("40%") are left out of both checks: they show work in the background half done.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "help/helpbook.h"
#include "support/platform/xserver.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

const std::string kLabelsList = MIRSEL_SOURCE_DIR "/tests/help/help-labels.txt";
const std::string kNoPageList = MIRSEL_SOURCE_DIR "/tests/help/help-labels-nopage.txt";
const std::string kManualFolder = MIRSEL_SOURCE_DIR "/assets/help";

std::vector<std::string> textLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

struct HarvestedLabel {
  std::string prefix, label;
};

// A line of the harvest: the prefix, a TAB, the label with its line breaks written as "\n".
HarvestedLabel harvestedLabel(const std::string& line) {
  const size_t tab = line.find('\t');
  HarvestedLabel out;
  if (tab == std::string::npos) {
    out.label = line;
    return out;
  }
  out.prefix = line.substr(0, tab);
  const std::string written = line.substr(tab + 1);
  for (size_t i = 0; i < written.size(); ++i) {
    if (written[i] == '\\' && i + 1 < written.size() && written[i + 1] == 'n') {
      out.label += '\n';
      ++i;
    } else {
      out.label += written[i];
    }
  }
  return out;
}

// Label to reason.
std::map<std::string, std::string> noPageLabels() {
  std::map<std::string, std::string> out;
  for (const std::string& line : textLines(testsupport::readFile(kNoPageList))) {
    if (line[0] == '#') continue;
    const size_t tab = line.find('\t');
    out[line.substr(0, tab)] = tab == std::string::npos ? "" : line.substr(tab + 1);
  }
  return out;
}

// A line drawn while work runs in the background: its figure ("Calculating Drill  40%") depends on
// how far the work got when the frame was drawn, which no two runs agree on.
bool progressLine(const std::string& line) {
  for (size_t i = 1; i < line.size(); ++i)
    if (line[i] == '%' && std::isdigit(static_cast<unsigned char>(line[i - 1]))) return true;
  return false;
}

// The lines as two runs agree on them: progress lines left out.
std::vector<std::string> steadyLines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines)
    if (!progressLine(line)) out.push_back(line);
  return out;
}

std::string joined(const std::vector<std::string>& lines, size_t most = 400) {
  std::string out;
  for (size_t i = 0; i < lines.size() && i < most; ++i) out += "  " + lines[i] + "\n";
  if (lines.size() > most) out += "  ... and " + std::to_string(lines.size() - most) + " more\n";
  return out;
}

// The labels one run of manualshots writes with MIRSEL_HELP_LABELS set to a scratch file, as the
// harvest's distinct lines with their progress lines left out.
std::vector<std::string> harvestedBy(const std::string& display, const std::vector<std::string>& args,
                                     const std::string& labelFile, int* status, std::string* said) {
  std::vector<std::string> command = {"env", "DISPLAY=" + display, "XDG_SESSION_TYPE=x11", "WAYLAND_DISPLAY=",
                                      "MIRSEL_HELP_LABELS=" + labelFile, MIRSEL_MANUALSHOTS};
  command.insert(command.end(), args.begin(), args.end());
  *status = testsupport::runTool(command, *said);
  const std::vector<std::string> lines = steadyLines(textLines(testsupport::readFile(labelFile)));
  const std::set<std::string> distinct(lines.begin(), lines.end());
  return std::vector<std::string>(distinct.begin(), distinct.end());
}

// A fresh harvest against the committed list. Every scene of the manual takes many minutes under
// the sanitizers, so an ordinary run harvests two scenes (every side-panel tab, and a dialog) and
// checks that all they draw stands on the list; the long sweeps (bash scripts/test.sh -L sweep)
// harvest every scene and check the list is exactly what the program draws.
TEST(HelpLabels, AFreshHarvestIsTheCommittedList) {
  const bool everyScene = testsupport::sweepRounds(0, 1) > 0;
  testutil::PrivateXvfb server("1920x1200x24");
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
  testsupport::ScratchDir dir("help-labels");
  const std::vector<std::string> committedAll = textLines(testsupport::readFile(kLabelsList));
  const std::vector<std::string> committed = steadyLines(committedAll);
  const std::set<std::string> committedSet(committed.begin(), committed.end());
  std::vector<std::string> now;
  std::string said;
  if (everyScene) {
    const std::string fresh = dir.str("help-labels.txt");
    const int status = testsupport::runTool({"env", "DISPLAY=" + server.display, "XDG_SESSION_TYPE=x11",
                                             "WAYLAND_DISPLAY=", MIRSEL_MANUALSHOTS, "--labels", fresh},
                                            said);
    EXPECT_EQ(status, 0) << "a scene failed:\n" << said;
    now = steadyLines(textLines(testsupport::readFile(fresh)));
  } else {
    const std::string pictures = dir.str("pictures");
    std::filesystem::create_directories(pictures);
    const std::vector<std::vector<std::string>> scenes = {{"--label-scene", "tabs"},
                                                          {"--scene", "preferences.png", pictures}};
    for (size_t i = 0; i < scenes.size(); ++i) {
      int status = 0;
      const std::vector<std::string> drawn =
          harvestedBy(server.display, scenes[i], dir.str("labels-" + std::to_string(i) + ".txt"), &status, &said);
      EXPECT_EQ(status, 0) << scenes[i][1] << " failed:\n" << said;
      // Each scene draws a good share of the list: an empty harvest would pass the check below.
      EXPECT_GT(drawn.size(), 100u) << scenes[i][1] << ":\n" << said;
      now.insert(now.end(), drawn.begin(), drawn.end());
    }
  }
  ASSERT_FALSE(now.empty()) << said;
  const std::set<std::string> nowSet(now.begin(), now.end());
  std::vector<std::string> added, gone;
  for (const std::string& line : nowSet)
    if (!committedSet.count(line)) added.push_back(line);
  if (everyScene)
    for (const std::string& line : committed)
      if (!nowSet.count(line)) gone.push_back(line);
  EXPECT_TRUE(added.empty() && gone.empty())
      << "the program draws labels the committed list does not hold, or no longer draws some of it; "
         "make the list again with scripts/help-labels.sh and give each new label its page.\nnew:\n"
      << joined(added) << "gone:\n"
      << joined(gone);
  // The list is written sorted in byte order without repeats, so that a change reads as a diff.
  const std::set<std::string> committedAllSet(committedAll.begin(), committedAll.end());
  EXPECT_EQ(committedAll, std::vector<std::string>(committedAllSet.begin(), committedAllSet.end()));
}

TEST(HelpLabels, EveryLabelOpensAPageWrittenForItOrNeedsNone) {
  const HelpFolder folder = loadHelpFolder(kManualFolder);
  const HelpBookRef book = buildHelpBook(folder.chapters, folder.images);
  ASSERT_TRUE(book);
  ASSERT_FALSE(book->pages.empty());
  const std::map<std::string, std::string> noPage = noPageLabels();
  const std::vector<std::string> lines = textLines(testsupport::readFile(kLabelsList));
  ASSERT_FALSE(lines.empty()) << kLabelsList;
  std::vector<std::string> missing;
  size_t resolved = 0, excused = 0;
  for (const std::string& line : steadyLines(lines)) {
    const HarvestedLabel h = harvestedLabel(line);
    const int32_t page = findLabelPage(book.get(), h.prefix, h.label);
    if (page >= 0) {
      // findLabelPage answers only with pages whose ids were written; a page that stops being one
      // would make every label on it fall through to the next candidate unnoticed.
      EXPECT_TRUE(book->pages[size_t(page)].explicitIds) << line;
      ++resolved;
    } else if (noPage.count(h.label)) {
      ++excused;
    } else {
      missing.push_back(line);
    }
  }
  std::cout << "help labels: " << resolved << " open a page, " << excused << " need none, " << missing.size()
            << " have no page, of " << steadyLines(lines).size() << " (progress lines left out)\n";
  EXPECT_TRUE(missing.empty()) << missing.size()
                               << " label(s) open no page: give each an id (prefix-slug or slug of the "
                                  "label) on the page that explains it, or, for a generic button, a line in "
                               << kNoPageList << ":\n"
                               << joined(missing);
}

TEST(HelpLabels, TheNoPageListHoldsOnlyDrawnLabelsWithTheirReasons) {
  std::set<std::string> drawn;
  for (const std::string& line : textLines(testsupport::readFile(kLabelsList))) drawn.insert(harvestedLabel(line).label);
  const std::map<std::string, std::string> noPage = noPageLabels();
  ASSERT_FALSE(noPage.empty());
  for (const auto& [label, reason] : noPage) {
    EXPECT_FALSE(reason.empty()) << "\"" << label << "\" stands on the list without a reason";
    EXPECT_TRUE(drawn.count(label)) << "\"" << label << "\" is no longer drawn: take it off the list";
  }
}

}  // namespace
}  // namespace mirsel
