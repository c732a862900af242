// The help window, its page view and the context help, on scripted frames over the recording
// window and GPU: where the help opens and moves, the loading view, Back and Forward, the search box
// and its result list, the page view's scrolling and links, the hover card and F1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>

#include <unistd.h>
#include <vector>

#include "help/contexthelp.h"
#include "help/helpstate.h"
#include "help/helpview.h"
#include "help/helpwindow.h"
#include "state/appcontext.h"
#include "state/dock.h"
#include "state/placement.h"
#include "support/ui_fixture.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;

// SetUp appends these three faces to the fixture's own font and bold in app.uiFonts. The paths are
// absolute, so the tests expect the DejaVu fonts at exactly these places.
const char* const kWinItalic = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf";
const char* const kWinBoldItalic = "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf";
const char* const kWinMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Three chapters: a long first one with sections and links, a short one, and a page with a card.
std::vector<HelpFile> helpWinChapters() {
  // The headings become pages in reading order: start 0, setup 1, detail 2, finish 3, short 4,
  // then the card file's. Many tests use these numbers directly, so a heading added here shifts
  // what they expect.
  std::string first =
      "# Start {#start}\n\nWelcome. Read the [web page](https://example.com/guide) or mail "
      "[us](mailto:team@example.com), or see [nowhere](#nothing) and [the setup](#setup).\n\n";
  // The filler makes the chapter much taller than the 700 pixel view and pushes Setup well below
  // the top. The scrolling and section tests need that distance.
  for (int i = 0; i < 30; ++i) first += "Filler paragraph number " + std::to_string(i) + " about spindles.\n\n";
  first += "## Setup {#setup}\n\nSetup of the spindle speed.\n\n";
  for (int i = 0; i < 30; ++i) first += "More filler " + std::to_string(i) + ".\n\n";
  first += "### Detail {#detail}\n\nA detail.\n\n## Finish {#finish}\n\nThe end.\n";
  // The word "feeds" occurs in the short chapter and nowhere else, so a search for it gives
  // exactly one topic. Bare is followed directly by its subheading, which leaves its page with an
  // empty summary.
  return {{"01-start.md", first},
          {"02-short.md", "# Short {#short}\n\nA short chapter about feeds.\n"},
          {"03-card.md", "# Paper size {#manual-paper}\n\nThe paper the manual is printed on.\n\n"
                         "# Bare {#bare}\n\n## Under bare {#under-bare}\n"}};
}

HelpBookRef helpWinBook() { return buildHelpBook(helpWinChapters(), {}); }

// A manual builder that keeps what is posted and hands back what the test queues.
struct WinFakeBuilder {
  std::vector<ManualRequest> posted;
  std::deque<ManualResult> ready;
  // The hooks are global and hold this object's address, so a test keeps the builder as a local
  // that stays in place until its last poll.
  WinFakeBuilder() {
    ManualBuilderHooks& hooks = manualBuilderHooks();
    hooks.submit = [this](const ManualRequest& r) { posted.push_back(r); };
    hooks.takeResults = [this] {
      // The queue is emptied as it is handed over, so a queued result is delivered by one poll and
      // not seen again by the next.
      std::vector<ManualResult> out(ready.begin(), ready.end());
      ready.clear();
      return out;
    };
    hooks.busy = [] { return false; };
    hooks.progress = [] { return ManualProgress{}; };
  }
  // Puts the default hooks back; otherwise the next test would call into a destroyed builder.
  ~WinFakeBuilder() { manualBuilderHooks() = ManualBuilderHooks{}; }
};

// Runs the help view on scripted frames. Each viewFrame replaces the labels and rectangles in
// reported, from which tests learn what was shown and where to click; addresses of followed links
// collect in opened. The book is not installed by SetUp, so a test can also start in the loading
// state.
class HelpWindowTest : public uitest::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    makeUi(1000, 700, 1.0);
    app.ui = ui;
    app.uiFonts = {font, bold, loadGlyphAtlas(kWinItalic), loadGlyphAtlas(kWinBoldItalic), loadGlyphAtlas(kWinMono)};
    app.settings.helpPlace = kHelpPlacePanel;
    // Moving the help saves the preferences: into a folder of the test's own.
    configHome = fs::temp_directory_path() / ("mirsel-helpwin-" + std::to_string(::getpid()));
    // The process id in the name keeps test programs running at the same time apart. Tests within
    // one process share the name, so TearDown deletes the folder after each.
    fs::create_directories(configHome);
    setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
    // Keyed by label alone: when two widgets of one frame report the same label, the later
    // rectangle replaces the earlier one.
    ui->widgetRectReport = [this](const std::string&, const std::string& label, const Rect& r) {
      reported[label] = r;
    };
    opened.clear();
    // Followed links are recorded here rather than handed to the desktop, so no browser or mail
    // program starts during a test.
    helpAddressOpener() = [this](const std::string& address) { opened.push_back(address); };
  }
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    // The error code overload keeps a failed removal from throwing out of the teardown.
    std::error_code ignored;
    fs::remove_all(configHome, ignored);
    // The opener from SetUp holds this fixture, and the window hook of some tests refers to their
    // local variables. Both must go before the next test runs.
    helpAddressOpener() = [](const std::string&) {};
    helpWindowHooks() = HelpWindowHooks{};
  }
  void useBook() { installHelpBook(app, helpWinBook()); }
  // One frame of the help view in rect.
  void viewFrame(const std::vector<InputEvent>& events, const Rect& rect, double dt = 1.0 / 60) {
    // Cleared before drawing, so saw() answers for the latest frame only. A rectangle needed after
    // another frame has to be copied first.
    reported.clear();
    frame(events, [&] { drawHelpView(app, rect); }, dt);
  }
  bool saw(const std::string& label) const { return reported.count(label) > 0; }
  Rect wide() const { return {0, 0, 1000, 700}; }
  HelpState& help() { return helpOf(app); }
  // A point (in the window) over a character of the link with the url, from the cached layout.
  bool linkPoint(const std::string& url, double& x, double& y) {
    // Walks the carets of the last drawn layout and tests the middle of each character: stops at
    // 10 and 18 give x = 14, halfway between the line's top and bottom. A frame must therefore
    // have been drawn since the page last changed. When no character belongs to the link, the
    // result is false and x and y keep their values.
    HelpState& h = help();
    const HelpChapter& ch = h.helpBook->chapters[size_t(h.pageChapter)];
    for (const LaidBand& band : h.pageLayout.bands)
      for (const CaretLine& line : band.carets)
        for (size_t i = 0; i + 1 < line.stops.size(); ++i) {
          const double px = 0.5 * (line.stops[i] + line.stops[i + 1]);
          const double py = band.y + 0.5 * (line.top + line.bottom);
          // The link number counts from 1 and anything below that means no link, hence the k - 1
          // when indexing the document's links.
          const int32_t k = linkAtPoint(*ch.doc, h.pageLayout, px, py);
          if (k > 0 && ch.doc->links[size_t(k - 1)].url == url) {
            // Layout coordinates start at the page's origin; adding the origin gives the window
            // coordinates that pointer events use.
            x = h.pageOriginX + px;
            y = h.pageOriginY + py;
            return true;
          }
        }
    return false;
  }
  AppContext app;
  fs::path configHome;
  std::map<std::string, Rect> reported;
  std::vector<std::string> opened;
};

using uitest::keyEvent;
using uitest::moveTo;
using uitest::pressAt;
using uitest::releaseAt;

TEST_F(HelpWindowTest, F1BeforeTheManualShowsLoadingThenTheAskedPage) {
  WinFakeBuilder builder;
  // With no book installed, page 2 can only be remembered. The call posts one load and shows the
  // tab, and the page is opened when the result is polled.
  openHelp(app, 2);
  ASSERT_EQ(builder.posted.size(), 1u);
  EXPECT_EQ(builder.posted[0].kind, ManualKind::mkHelpBook);
  EXPECT_TRUE(isPanelShowing(app, kHelpTab));
  viewFrame({}, wide());
  EXPECT_TRUE(saw("Loading the help..."));
  // The book comes in through polling and not through an input event, so the loading view has to
  // ask for further frames by itself.
  EXPECT_TRUE(ui->redraw);
  ManualResult loaded;
  loaded.book = helpWinBook();
  builder.ready.push_back(loaded);
  pollManualResults(app);
  EXPECT_EQ(help().helpPage, 2);
  viewFrame({}, wide());
  EXPECT_FALSE(saw("Loading the help..."));
  EXPECT_TRUE(saw("Contents"));
}

TEST_F(HelpWindowTest, AnIdAskedBeforeLoadingWinsOverAPendingPage) {
  WinFakeBuilder builder;
  // Both requests wait for the book. On installing, the id takes precedence and page 1 is dropped.
  openHelp(app, 1);
  openHelpAt(app, "short");
  ManualResult loaded;
  loaded.book = helpWinBook();
  builder.ready.push_back(loaded);
  pollManualResults(app);
  EXPECT_EQ(help().helpPage, findAnchor(*help().helpBook, "short"));
  // Once the book is there, an unknown id opens the first page. The help stood on page 4 before
  // this, so the 0 is a real move.
  openHelpAt(app, "no-such-id");
  EXPECT_EQ(help().helpPage, 0);
}

TEST_F(HelpWindowTest, SidePanelAndOwnWindowPlaces) {
  useBook();
  // Side panel: appended to the right side's first pane, made a new pane when there is none.
  app.dockSides[1].clear();
  // With no pane on the right and the side closed, openHelp has to create the pane and also open
  // the side; either step alone would leave the help out of sight.
  app.settings.rightPanelOpen = false;
  openHelp(app, -1);
  ASSERT_EQ(app.dockSides[1].size(), 1u);
  EXPECT_EQ(app.dockSides[1][0].panels, std::vector<int32_t>{kHelpTab});
  EXPECT_TRUE(app.dockChanged);
  EXPECT_TRUE(app.settings.rightPanelOpen);
  EXPECT_TRUE(isHelpShown(app));
  closeHelp(app);
  EXPECT_FALSE(isHelpShown(app));
  // Closing removes the pane as well when the help was its only tab, so no empty pane stays
  // behind.
  EXPECT_TRUE(app.dockSides[1].empty());

  // Own window: made with its title and size; a window that cannot be made falls back.
  std::vector<std::string> calls;
  // The hook reads this by reference, so changing it later makes the next request for a window
  // fail.
  bool canOpen = true;
  helpWindowHooks().openWindow = [&](AppContext&, int32_t key, const std::string& title, int32_t w, int32_t h) {
    calls.push_back(std::to_string(key) + " " + title + " " + std::to_string(w) + "x" + std::to_string(h));
    return canOpen;
  };
  app.settings.helpPlace = kHelpPlaceWindow;
  openHelp(app, -1);
  EXPECT_EQ(calls, std::vector<std::string>{"1000001 Mirsel Help 960x760"});
  EXPECT_FALSE(locatePanel(app, kHelpTab).docked());
  // A refused window must not leave the help nowhere: the stored place changes back to the panel,
  // the user is told, and the tab is docked.
  canOpen = false;
  openHelp(app, -1);
  EXPECT_EQ(app.settings.helpPlace, kHelpPlacePanel);
  EXPECT_EQ(app.status.message, "Help could not open a window of its own: it opens in the side panel");
  EXPECT_TRUE(locatePanel(app, kHelpTab).docked());
}

TEST_F(HelpWindowTest, SetHelpPlaceToTheCurrentPlaceDoesNothing) {
  useBook();
  openHelp(app, 1);
  // Both values are reset so that any work done by setHelpPlace would show. For helpScrollTo, -1
  // means that no scroll is waiting.
  app.redrawRequested = false;
  help().helpScrollTo = -1;
  setHelpPlace(app, kHelpPlacePanel);
  EXPECT_FALSE(app.redrawRequested);
  EXPECT_EQ(help().helpScrollTo, -1);
  // Moving keeps the page and scrolls back to its heading.
  helpWindowHooks().openWindow = [](AppContext&, int32_t, const std::string&, int32_t, int32_t) { return true; };
  setHelpPlace(app, 7);
  EXPECT_EQ(app.settings.helpPlace, kHelpPlaceWindow);
  EXPECT_FALSE(locatePanel(app, kHelpTab).docked());
  EXPECT_EQ(help().helpPage, 1);
  // This is a page number and not a distance: the next drawn frame is to scroll to the heading of
  // page 1.
  EXPECT_EQ(help().helpScrollTo, 1);
  EXPECT_TRUE(app.redrawRequested);
}

TEST_F(HelpWindowTest, BackAndForwardWalkTheHistory) {
  useBook();
  openHelp(app, -1);
  goToHelpPage(app, 1, true);
  goToHelpPage(app, 3, true);
  viewFrame({}, wide());
  ASSERT_TRUE(saw("Back") && saw("Forward"));
  // Copied by value because viewFrame clears reported, and the clicks below draw new frames.
  const Rect back = reported["Back"], fwd = reported["Forward"];
  // A click takes two frames, the press in one and the release in the next, both 4 pixels inside
  // the button's corner.
  const auto click = [&](const Rect& r) {
    viewFrame({moveTo(r.x + 4, r.y + 4), pressAt(r.x + 4, r.y + 4)}, wide());
    viewFrame({releaseAt(r.x + 4, r.y + 4)}, wide());
  };
  const int32_t changes = help().pageChangeCount;
  // The top of each stack is its last element. The history starts as back {0, 1} on page 3. Back
  // goes to 1 and puts 3 on the forward stack; Back again goes to 0 and adds 1, giving {3, 1}. The
  // third Back finds its stack empty and changes nothing, and the two Forward clicks then undo the
  // moves in reverse.
  struct Step {
    const Rect* button;
    int32_t page;
    std::vector<int32_t> back, forward;
  } steps[] = {{&back, 1, {0}, {3}}, {&back, 0, {}, {3, 1}}, {&back, 0, {}, {3, 1}}, {&fwd, 1, {0}, {3}},
               {&fwd, 3, {0, 1}, {}}};
  for (const Step& step : steps) {
    click(*step.button);
    EXPECT_EQ(help().helpPage, step.page);
    EXPECT_EQ(help().backStack, step.back);
    EXPECT_EQ(help().forwardStack, step.forward);
  }
  EXPECT_EQ(help().pageChangeCount, changes) << "Back and Forward are not page changes";
}

TEST_F(HelpWindowTest, BackAfterOpeningFromAClosedHelpSkipsThePageReadBefore) {
  useBook();
  openHelp(app, 1);
  closeHelp(app);
  openHelp(app, 3);
  // Page 1 was read before the help was closed, so the move to 3 does not record it. Only the move
  // to 4, made while the help is showing, adds an entry.
  EXPECT_TRUE(help().backStack.empty());
  openHelp(app, 4);
  EXPECT_EQ(help().backStack, std::vector<int32_t>{3});
}

TEST_F(HelpWindowTest, EnterBeforeTheSearchThreadAnswersOpensTheFirstHit) {
  useBook();
  openHelp(app, 0);
  viewFrame({}, wide());
  const Rect field = reported.count("Search the help (Ctrl+F)") ? reported["Search the help (Ctrl+F)"] : Rect{};
  // Ctrl+F gives the box the focus wherever it is.
  viewFrame({moveTo(500, 400), keyEvent(Key::f, modControl)}, wide());
  viewFrame({}, wide());
  ASSERT_NE(ui->focusId, 0);
  // The letters are fed in between frames, so the next frame sees the whole word together with
  // Enter. No frame has yet had the chance to ask the search thread for it, so Enter must find the
  // hit without waiting.
  for (char c : std::string("feeds")) {
    InputEvent typed;
    typed.kind = InputEventKind::text;
    typed.rune = int32_t(c);
    handleUiEvent(*ui, typed);
  }
  viewFrame({keyEvent(Key::enter)}, wide());
  (void)field;
  EXPECT_EQ(help().helpPage, findAnchor(*help().helpBook, "short"));
  EXPECT_EQ(help().highlightTerms, std::vector<std::string>{"feeds"});
  // In the wide layout the query stays in the box after a hit is opened; the narrow layout clears
  // it.
  EXPECT_EQ(help().helpQuery, "feeds");
}

TEST_F(HelpWindowTest, NothingFoundOnlyForTheCurrentResults) {
  useBook();
  openHelp(app, 0);
  // The thread is ended before the slot is emptied. In the other order it could still deliver a
  // result after the poll and overwrite the values set below.
  stopSearchWorker();
  pollSearch();  // drops what an earlier search left in the slot
  // An empty result list means "nothing found" only if it belongs to the query in the box. Results
  // for "zzz" say nothing yet about "zzzq", so that case still shows the search as running. The
  // last case compares the queries with their spaces but shows the word without them.
  struct Case {
    std::string query, resultsQuery;
    const char* shown;
  } cases[] = {{"zzzq", "zzzq", "Nothing found for \"zzzq\"."}, {"zzzq", "zzz", "Searching..."},
               {"  zzzq ", "  zzzq ", "Nothing found for \"zzzq\"."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    HelpState& h = help();
    h.helpQuery = c.query;
    // Marks the book as already handed to the search, so drawing the view does not send the corpus
    // again.
    h.searchCorpusBook = h.helpBook;
    h.sentQuery = c.query;  // nothing more is asked of the thread
    h.resultsQuery = c.resultsQuery;
    h.searchResults.clear();
    viewFrame({}, wide());
    EXPECT_TRUE(saw(c.shown));
  }
  // A query of spaces is no query: the contents stay and nothing is searched.
  help().helpQuery = "   ";
  // Emptied so that a query sent by the next frame would be noticed.
  help().sentQuery.clear();
  viewFrame({}, wide());
  EXPECT_FALSE(saw("Searching..."));
  EXPECT_TRUE(help().sentQuery.empty());
}

TEST_F(HelpWindowTest, NarrowLayoutResultsGiveWayToThePage) {
  useBook();
  openHelp(app, 0);
  const Rect narrow{0, 0, 500, 600};
  HelpState& h = help();
  h.helpQuery = "feeds";
  h.searchCorpusBook = h.helpBook;
  h.sentQuery = "feeds";
  h.resultsQuery = "feeds";
  // Searched directly on this thread, so the list does not depend on when the search thread
  // answers.
  h.searchResults = searchBook(h.helpBook.get(), "feeds", 60);
  ASSERT_FALSE(h.searchResults.empty());
  viewFrame({}, narrow);
  ASSERT_TRUE(saw("1 topic"));
  const Rect count = reported["1 topic"];
  // A point 20 pixels below the line with the count falls on the first result row.
  const double y = count.y + count.h + 20;
  viewFrame({moveTo(100, y), pressAt(100, y)}, narrow);
  viewFrame({releaseAt(100, y)}, narrow);
  EXPECT_EQ(h.helpPage, h.searchResults[0].page);
  // At this width the list gives up its place to the page, so opening a hit clears the query and
  // closes the contents. The terms are kept apart from the query, or the marks on the page would
  // vanish with it.
  EXPECT_TRUE(h.helpQuery.empty());
  EXPECT_FALSE(h.tocOpen);
  EXPECT_EQ(h.highlightTerms, std::vector<std::string>{"feeds"});
}

TEST_F(HelpWindowTest, SectionAtScrollFollowsTheHeadingsScrolledPast) {
  useBook();
  openHelp(app, 0);
  viewFrame({}, wide());
  HelpState& h = help();
  const HelpBook& book = *h.helpBook;
  const double setupY = bandYOfBlock(h.pageLayout, book.pages[1].block);
  const double detailY = bandYOfBlock(h.pageLayout, book.pages[2].block);
  // Ensures that the scrolls just before Setup are positive and distinct from the case at 0.
  ASSERT_GT(setupY, 100);
  struct Case {
    double scroll;
    // A section becomes current once its heading is at most 24 pixels below the top of the view:
    // with Setup at 900, scroll 875 still gives page 0 and 876 gives page 1. A scroll far past the
    // end gives the chapter's last section, 3, and not page 4 of the next chapter.
    int32_t page;
  } cases[] = {{0, 0}, {setupY - 25, 0}, {setupY - 24, 1}, {detailY - 24, 2}, {1e9, 3}};
  for (const Case& c : cases) EXPECT_EQ(sectionAtScroll(app, h.pageLayout, c.scroll), c.page) << c.scroll;
}

TEST_F(HelpWindowTest, PageViewScrollsToTheHeadingOfEachPage) {
  // A copy, so that one page's block can be altered before the book is installed.
  auto book = std::make_shared<HelpBook>(*helpWinBook());
  book->pages[3].block = 9999;  // a heading no band shows
  installHelpBook(app, book);
  openHelp(app, 0);
  // A heading in a band at y = 500 is expected at scroll 500 + 28 - 12 = 516. A heading without a
  // band counts as y = 0 and gives 16. Pages 0 and 4 open their chapters and go to the very top
  // instead. The -1 marks the case worked out after the frame, when the layout is known.
  const double m = 28, s = 1;
  struct Case {
    int32_t page;
    double scroll;
  } cases[] = {{0, 0}, {1, -1}, {3, m - 12 * s}, {4, 0}};
  for (const Case& c : cases) {
    goToHelpPage(app, c.page, false);
    viewFrame({}, wide());
    const double want = c.scroll >= 0 ? c.scroll : bandYOfBlock(help().pageLayout, book->pages[1].block) + m - 12;
    EXPECT_DOUBLE_EQ(help().helpScroll, want) << c.page;
  }
}

TEST_F(HelpWindowTest, KeysScrollOnlyOverThePageAndShortChaptersDoNotScroll) {
  useBook();
  openHelp(app, 0);
  viewFrame({}, wide());
  const Rect page = help().pageView;
  viewFrame({moveTo(5, 5), keyEvent(Key::pageDown)}, wide());
  EXPECT_EQ(help().helpScroll, 0) << "the pointer is not over the page";
  // The pointer is now inside the page view, and the same key moves by nine tenths of its height:
  // a view 600 high scrolls by 540, leaving a strip of the old text visible.
  viewFrame({moveTo(page.x + 50, page.y + 50), keyEvent(Key::pageDown)}, wide());
  EXPECT_DOUBLE_EQ(help().helpScroll, 0.9 * page.h);
  viewFrame({keyEvent(Key::home)}, wide());
  EXPECT_EQ(help().helpScroll, 0);
  goToHelpPage(app, findAnchor(*help().helpBook, "short"), true);
  viewFrame({}, wide());
  // Set by hand to a place this chapter cannot have. Drawing must bring it back to 0 even though
  // the wheel and End both ask for more.
  help().helpScroll = 300;
  viewFrame({uitest::wheel(-3), keyEvent(Key::end)}, wide());
  EXPECT_EQ(help().helpScroll, 0) << "a chapter shorter than the view is pinned at the top";
}

TEST_F(HelpWindowTest, LinksAreFollowedOnRelease) {
  useBook();
  openHelp(app, 0);
  viewFrame({}, wide());
  double x = 0, y = 0;
  ASSERT_TRUE(linkPoint("https://example.com/guide", x, y));
  // Pressed and released elsewhere: not followed.
  viewFrame({moveTo(x, y), pressAt(x, y)}, wide());
  // The release is 200 pixels below the link, so the press alone must not open anything.
  viewFrame({moveTo(x, y + 200), releaseAt(x, y + 200)}, wide());
  EXPECT_TRUE(opened.empty());
  viewFrame({moveTo(x, y), pressAt(x, y)}, wide());
  EXPECT_EQ(ui->cursor, CursorKind::hand);
  viewFrame({releaseAt(x, y)}, wide());
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/guide"});

  ASSERT_TRUE(linkPoint("#nothing", x, y));
  viewFrame({moveTo(x, y), pressAt(x, y)}, wide());
  viewFrame({releaseAt(x, y)}, wide());
  // A link to a missing id leaves the reader on the page and reports it, unlike openHelpAt, which
  // opens the first page for an unknown id.
  EXPECT_EQ(app.status.message, "No help topic #nothing");
  EXPECT_EQ(help().helpPage, 0);

  // Replaces the recording opener with one that fails. The exception has to be caught while the
  // frame is drawn and turned into a status message, or it would end the frame.
  helpAddressOpener() = [](const std::string&) {
    throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory));
  };
  ASSERT_TRUE(linkPoint("mailto:team@example.com", x, y));
  viewFrame({moveTo(x, y), pressAt(x, y)}, wide());
  viewFrame({releaseAt(x, y)}, wide());
  EXPECT_EQ(app.status.message, "Could not open mailto:team@example.com");
  EXPECT_EQ(help().helpPage, 0);

  ASSERT_TRUE(linkPoint("#setup", x, y));
  viewFrame({moveTo(x, y), pressAt(x, y)}, wide());
  viewFrame({releaseAt(x, y)}, wide());
  EXPECT_EQ(help().helpPage, 1);
  // A link inside the manual moves with history, so Back returns to the page that held the link.
  EXPECT_EQ(help().backStack, std::vector<int32_t>{0});
}

TEST_F(HelpWindowTest, OnlyWebLinksGetATooltip) {
  useBook();
  openHelp(app, 0);
  viewFrame({}, wide());
  struct Case {
    const char* url;
    bool tip;
  } cases[] = {{"https://example.com/guide", true}, {"#setup", false}};
  for (const Case& c : cases) {
    double x = 0, y = 0;
    ASSERT_TRUE(linkPoint(c.url, x, y));
    viewFrame({moveTo(x, y)}, wide());
    // Checks both directions: the tooltip equals the address for the web link and must not for the
    // link within the manual.
    EXPECT_EQ(ui->hoverText == c.url, c.tip) << c.url;
  }
}

TEST(HelpTermsTest, FindTermAndLowerLineRunes) {
  const auto runes = [](const std::string& text) {
    // One number per byte, so this suits ASCII text only.
    std::vector<int32_t> out;
    for (char c : text) out.push_back(uint8_t(c));
    return out;
  };
  struct Case {
    std::string text, term;
    // Matches do not overlap: after the one at 0 in "aaaa", the search goes on at 2, so 1 is not a
    // start. An empty term has no matches, where a naive loop would find one at every position
    // without advancing.
    std::vector<int32_t> starts;
  } cases[] = {{"aaaa", "aa", {0, 2}}, {"spindle spin", "spin", {0, 8}}, {"abc", "", {}}, {"ab", "abc", {}},
               {"x", "x", {0}}};
  for (const Case& c : cases) EXPECT_EQ(findTerm(runes(c.text), runes(c.term)), c.starts) << c.text;
  RichText chars;
  for (int32_t r : {0x41, 0xC9, 0x62, 0x394}) chars.push_back(RichChar{r, 0, 0});
  // The 10 reaches past the four characters and is cut to the text. Each character gives one
  // lower-case rune, so positions in the result still match positions in the line.
  EXPECT_EQ(lowerLineRunes(chars, 1, 10), (std::vector<int32_t>{0xE9, 0x62, 0x3B4}));
  EXPECT_EQ(lowerLineRunes(chars, 0, 2), (std::vector<int32_t>{0x61, 0xE9}));
}

TEST_F(HelpWindowTest, TermsAreMarkedWithinALineOnly) {
  useBook();
  openHelp(app, 0);
  viewFrame({}, wide());
  const HelpChapter& ch = help().helpBook->chapters[0];
  const LaidBand* band = nullptr;
  // Picks the band of the block right after the Setup heading, which is the paragraph quoted
  // below.
  for (const LaidBand& b : help().pageLayout.bands)
    if (b.block == help().helpBook->pages[1].block + 1) band = &b;
  ASSERT_NE(band, nullptr);
  // Returns how many vertices the highlights of one term add. The text itself is not drawn here,
  // so zero means that nothing was marked.
  const auto marks = [&](const std::string& term) {
    std::vector<int32_t> runes;
    for (char c : term) runes.push_back(uint8_t(c));
    const size_t before = canvas->vertices.size();
    drawTermHighlights(app, *ch.doc, *band, 0, 0, {runes});
    return (canvas->vertices.size() - before);
  };
  // "Setup of the spindle speed."
  EXPECT_GT(marks("spindle"), 0u);
  // Both words occur once. The vertex count depends on the number of marks and not on the length
  // of the word.
  EXPECT_EQ(marks("spindle"), marks("speed"));
  EXPECT_EQ(marks("spindlex"), 0u);
}

// ---- context help ----

TEST_F(HelpWindowTest, TopicHookLooksTheLabelUpWithItsPrefix) {
  HelpLabelsEnv env;
  env.app = &app;
  EXPECT_EQ(helpTopicHook("manual", "Paper size", env), -1) << "no manual yet";
  useBook();
  const HelpBook& book = *help().helpBook;
  // The prefix and the label are joined into one id: "manual" and "Paper" give "manual-paper".
  // With an empty prefix the label stands alone, as in "setup".
  EXPECT_EQ(helpTopicHook("manual", "Paper", env), findAnchor(book, "manual-paper"));
  EXPECT_EQ(helpTopicHook("", "Setup", env), findAnchor(book, "setup"));
  EXPECT_EQ(helpTopicHook("", "Nothing here", env), -1);
}

class HelpCardTest : public HelpWindowTest {
 protected:
  // A frame with a control reporting the label at rect, the card drawn at its end.
  void cardFrame(const Rect& control, const std::string& label, double dt, std::vector<InputEvent> events = {}) {
    frame(events, [&] {
      // Set before the control is noted, so that "Paper" is looked up as "manual-paper". The card
      // comes last because it depends on the control noted in the same frame.
      ui->contextLabel = "manual";
      noteWidget(*ui, label, control);
      drawHelpCard(app);
      drawnCard = lastCard();
    }, dt);
  }
  Rect lastCard() {
    // The card's body is the rounded fill of the panel colour on layer 10: its placement is read from
    // the help state instead, through the anchor rule.
    return {};
  }
  Rect drawnCard;
};

TEST_F(HelpCardTest, CardAfterTheRestTimeOnly) {
  useBook();
  setupHelp(app);
  const Rect control{100, 100, 80, 20};
  // Times on whole seconds, so that the rest times come out as written.
  ui->time = 1.5;
  cardFrame(control, "Paper", 0.5, {moveTo(120, 110)});
  EXPECT_EQ(help().cardShown, -1);
  cardFrame(control, "Paper", 0.59);
  EXPECT_EQ(help().cardShown, -1) << "0.59 s";
  // Leaving the control ends the rest. The second round must count its 0.6 s from the new arrival
  // and not carry on from the 0.59 s already spent.
  cardFrame(control, "Paper", 0.1, {moveTo(500, 500)});
  ui->time = 1.5;
  cardFrame(control, "Paper", 0.5, {moveTo(120, 110)});
  cardFrame(control, "Paper", 0.6);
  EXPECT_EQ(help().cardShown, findAnchor(*help().helpBook, "manual-paper")) << "0.6 s";
  // Held button, hover help off, or the page the help shows: no card.
  cardFrame(control, "Paper", 0.1, {pressAt(120, 110)});
  EXPECT_EQ(help().cardShown, -1);
  cardFrame(control, "Paper", 0.1, {releaseAt(120, 110)});
  // The card is back within a tenth of a second: the pointer has not moved, so pressing and
  // releasing does not start the rest time again.
  EXPECT_GE(help().cardShown, 0);
  openHelp(app, findAnchor(*help().helpBook, "manual-paper"));
  cardFrame(control, "Paper", 0.1);
  EXPECT_EQ(help().cardShown, -1) << "the help shows that page";
  // Closed first, so that the hover setting is the only thing left that can hold the card back.
  closeHelp(app);
  app.settings.hoverHelp = false;
  cardFrame(control, "Paper", 0.1);
  EXPECT_EQ(help().cardShown, -1);
}

TEST_F(HelpCardTest, APageWithoutPictureOrSummaryHasNoCardButF1OpensIt) {
  useBook();
  setupHelp(app);
  const Rect control{100, 100, 80, 20};
  const int32_t bare = findAnchor(*help().helpBook, "bare");
  ASSERT_TRUE(help().helpBook->pages[size_t(bare)].summary.empty());
  cardFrame(control, "Bare", 0.5, {moveTo(120, 110)});
  // A full second is well past the 0.6 s rest, so the missing card is due to the page and not to
  // the time.
  cardFrame(control, "Bare", 1.0);
  EXPECT_EQ(help().cardShown, -1);
  // The order matters: the key is taken first, then the control under the pointer is noted, and
  // only then can openHelpForKey know which page to open. The pointer still rests where the
  // earlier frames put it.
  frame({keyEvent(Key::f1)}, [&] {
    handleHelpKey(app);
    noteWidget(*ui, "Bare", control);
    openHelpForKey(app);
  });
  EXPECT_EQ(help().helpPage, bare);
  EXPECT_TRUE(isHelpShown(app));
}

TEST_F(HelpCardTest, CardGoesRightLeftOrUnderTheControl) {
  useBook();
  setupHelp(app);
  struct Case {
    Rect control;
    double pointerX;
    // The window is 1000 wide. The first control ends at 180 and leaves room on its right; the
    // second ends at 950 but has 800 free on its left; the third leaves 50 on either side, so the
    // card must go below.
    const char* where;
  } cases[] = {{{100, 100, 80, 20}, 120, "right"}, {{800, 100, 150, 20}, 820, "left"}, {{50, 100, 900, 20}, 600, "under"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    cardFrame(c.control, "Paper", 0.5, {moveTo(c.pointerX, c.control.y + 5)});
    cardFrame(c.control, "Paper", 1.0);
    const size_t mark = 0;  // the card is all this frame drew
    ASSERT_GE(help().cardShown, 0);
    // The card's extent from what this frame drew on top of the control's frame.
    double x0 = 1e9, x1 = -1e9, y0 = 1e9;
    // Takes the extent over all vertices, shadow included, so the bounds below hold for everything
    // the card draws.
    for (size_t i = mark; i < canvas->vertices.size(); ++i) {
      x0 = std::min(x0, double(canvas->vertices[i].x));
      x1 = std::max(x1, double(canvas->vertices[i].x));
      y0 = std::min(y0, double(canvas->vertices[i].y));
    }
    const std::string where = c.where;
    if (where == "right") {
      EXPECT_GE(x0, c.control.x + c.control.w);
    } else if (where == "left") {
      EXPECT_LE(x1, c.control.x);
    } else {
      EXPECT_GE(y0, c.control.y + c.control.h - 12);  // the shadow reaches above the card
      // The card starts 12 to the right of the pointer and is kept 4 from the window's edge:
      // min(600 + 12 + 190, 1000 - 4 - 190) = min(802, 806) = 802 for its middle.
      EXPECT_NEAR((x0 + x1) / 2, std::min(c.pointerX + 12 + 190.0, 1000 - 4 - 190.0), 20);
    }
  }
}

TEST_F(HelpCardTest, F1OverAMenuRowClosesTheMenuAndOpensThePage) {
  useBook();
  setupHelp(app);
  const Rect row{10, 10, 200, 22};
  const int32_t topic = findAnchor(*help().helpBook, "setup");
  frame({moveTo(50, 20)});
  openPopup(*ui, 77, row);
  frame({keyEvent(Key::f1)}, [&] {
    handleHelpKey(app);
    ui->contextLabel = "";
    noteWidget(*ui, "Setup", row);
    // Tells the key handling that the noted row is inside the open popup, which then has to close
    // as the page opens.
    ui->helpInPopup = true;
    openHelpForKey(app);
  });
  EXPECT_EQ(ui->popupId, 0);
  EXPECT_EQ(help().helpPage, topic);
}

TEST_F(HelpCardTest, F1OverNothingHidesAndShowsTheSidePanelHelp) {
  useBook();
  setupHelp(app);
  openHelp(app, 2);
  ASSERT_TRUE(isPanelShowing(app, kHelpTab));
  // No control is noted between the two calls, so F1 has no topic and switches the side panel help
  // off or on.
  const auto pressF1 = [&] {
    handleHelpKey(app);
    openHelpForKey(app);
  };
  frame({moveTo(500, 500), keyEvent(Key::f1)}, pressF1);
  EXPECT_FALSE(isHelpShown(app));
  frame({keyEvent(Key::f1)}, pressF1);
  EXPECT_TRUE(isPanelShowing(app, kHelpTab));
  // Showing the help again keeps the page it had when it was hidden.
  EXPECT_EQ(help().helpPage, 2);
}

TEST_F(HelpWindowTest, LabelsFileGetsEachDistinctLineOnce) {
  const fs::path path = fs::temp_directory_path() / ("mirsel-labels-" + std::to_string(::getpid()) + ".txt");
  fs::remove(path);
  {
    // A line from an earlier run, to show that recording appends to the file and does not start it
    // afresh.
    std::ofstream earlier(path);
    earlier << "old\tline\n";
  }
  HelpLabelsEnv env;
  env.path = path.string();
  recordHelpLabel("manual", "Paper", env);
  // The line break is written as a backslash and an n, so that one label stays one line; the empty
  // context leaves a leading tab.
  recordHelpLabel("", "Two\nlines", env);
  recordHelpLabel("manual", "Paper", env);
  // The context is part of the line, so the same label under "menu" is a new entry, while the
  // repeated "manual" one above is dropped.
  recordHelpLabel("menu", "Paper", env);
  // Read back right after the calls, so each record must have reached the file by the time its
  // call returns.
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "old\tline\nmanual\tPaper\n\tTwo\\nlines\nmenu\tPaper\n");
  fs::remove(path);

  // The hook is installed only for a non-empty path.
  struct Case {
    const char* value;
    bool hook;
  } cases[] = {{"", false}, {path.c_str(), true}};
  for (const Case& c : cases) {
    setenv("MIRSEL_HELP_LABELS", c.value, 1);
    // Cleared for each case, so a hook left by the previous setup cannot pass for a new one.
    ui->widgetReport = nullptr;
    setupHelp(app);
    EXPECT_EQ(bool(ui->widgetReport), c.hook) << c.value;
    EXPECT_TRUE(bool(ui->helpLookup));
  }
  // The variable belongs to the whole process; left set, it would make later tests record their
  // labels too.
  unsetenv("MIRSEL_HELP_LABELS");
  fs::remove(path);
}

TEST_F(HelpWindowTest, EmptyManualSaysSo) {
  // A book with no pages is still a book: the view must neither wait for loading nor look up page
  // 0, and it leaves out the buttons.
  installHelpBook(app, buildHelpBook({}, {}));
  viewFrame({}, wide());
  EXPECT_TRUE(saw("The help is empty."));
  EXPECT_FALSE(saw("Back"));
}

}  // namespace
}  // namespace mirsel
