/*
 * Covers the choice of graphics backend from its name to the warning on screen. graphicsOrder
 * turns settings.json, two marker files and MIRSEL_GRAPHICS into a list of backends; startGraphics
 * tries them in turn and records what went wrong in graphicsNotes and graphicsStatus;
 * warnSoftwareRenderer then passes those texts on. The notes, the status, gpuBackend, the version
 * text and the window creators are globals, so the tests set what they depend on and clear up
 * afterwards.
 */
#include "platform/graphics.h"

#include <gtest/gtest.h>

#include <map>

#include "base/configfolder.h"
#include "base/errors.h"
#include "base/syslib.h"
#include "gpu/gpu_recording.h"
#include "platform/chooser.h"
#include "platform/recordingwindow.h"
#include "support/platform/testutil.h"

namespace mirsel {
namespace {

using testutil::EnvVar;
using testutil::ScratchDir;

// A backend in the Vulkan slot for its lifetime, as the start-up will see one once a Vulkan
// backend is built in: the cases that choose between two backends need it.
struct VulkanStandIn {
  RecordingGpu gpu;
  // setGpuBackendSlot returns what was in the slot before, which the destructor puts back. The
  // destructor's body runs before gpu is destroyed, so the slot does not keep a pointer to a dead
  // object.
  GpuBackendOps* saved = setGpuBackendSlot(GpuBackendKind::vulkan, &gpu);
  ~VulkanStandIn() { setGpuBackendSlot(GpuBackendKind::vulkan, saved); }
};

TEST(BackendNames, ParseAndNames) {
  // Capitals and space around a name do not matter, but space inside it does: " OpenGL\n" is known
  // and "open gl" is not.
  struct Case {
    const char* text;
    std::optional<GpuBackendKind> kind;
  } cases[] = {{"gl", GpuBackendKind::openGL},    {" OpenGL\n", GpuBackendKind::openGL}, {"GLES", GpuBackendKind::openGL}, {"webgl", GpuBackendKind::openGL},
               {"webgl2", GpuBackendKind::openGL}, {"VK", GpuBackendKind::vulkan},      {"vulkan", GpuBackendKind::vulkan}, {"metal", gbMetal},
               {"WebGPU", gbWebGPU}, {"", std::nullopt},               {"gl2", std::nullopt},          {"open gl", std::nullopt}};
  for (const auto& c : cases) {
    EXPECT_EQ(parseBackendName(c.text), c.kind) << c.text;
  }
  // parseBackendName knows metal, but a setting has to name a backend that can be used here.
  EXPECT_EQ(parseBackendSetting("metal"), std::nullopt);
  EXPECT_EQ(gpuBackendName(gbWebGPU), "WebGPU");
  EXPECT_EQ(backendSettingName(GpuBackendKind::vulkan), "vulkan");
  EXPECT_EQ(backendSettingName(GpuBackendKind::recording), "");
  // An empty Vulkan slot is not offered: neither as a setting nor as a backend to try.
  EXPECT_EQ(supportedBackends(), (std::vector<GpuBackendKind>{GpuBackendKind::openGL}));
  EXPECT_EQ(parseBackendSetting("vulkan"), std::nullopt);
  // Fills the slot from here to the end of the test, so the same questions now get other answers.
  VulkanStandIn vulkan;
  EXPECT_EQ(parseBackendSetting("vulkan"), GpuBackendKind::vulkan);
  EXPECT_EQ(supportedBackends(), (std::vector<GpuBackendKind>{GpuBackendKind::openGL, GpuBackendKind::vulkan}));
}

TEST(BackendNames, SoftwareRenderers) {
  EXPECT_TRUE(isSoftwareRenderer("llvmpipe (LLVM 15.0.6, 256 bits)"));
  EXPECT_TRUE(isSoftwareRenderer("Microsoft Basic Render Driver"));
  EXPECT_TRUE(isSoftwareRenderer("SwiftShader Device"));
  EXPECT_TRUE(isSoftwareRenderer("GDI Generic"));
  EXPECT_FALSE(isSoftwareRenderer("AMD Radeon RX 6600 (radeonsi, navi23)"));
  // An empty renderer name does not count as software.
  EXPECT_FALSE(isSoftwareRenderer(""));
}

// One start: what the folder and the environment hold beforehand, then the order, the notes and
// the files expected afterwards. An empty optional among the inputs means the file is not written
// or the variable is unset.
struct OrderCase {
  const char* name;
  std::optional<std::string> env;       // MIRSEL_GRAPHICS
  // A text that begins with '{' becomes the whole settings file, which is how the broken JSON gets
  // in.
  std::optional<std::string> setting;   // the "graphics" setting in settings.json
  std::optional<std::string> starting;  // contents of graphics-starting
  std::optional<std::string> failed;    // contents of graphics-failed
  std::vector<GpuBackendKind> order;
  std::vector<std::string> notes;
  bool startingLeft;                    // graphics-starting still there afterwards
  // Empty means the file is not looked at, not that it must be gone.
  std::optional<std::string> failedAfter;
};

void checkOrders(const OrderCase* cases, size_t count);

TEST(GraphicsOrder, Table) {
  // Two backends are needed to have an order at all; without this the Vulkan slot is empty.
  VulkanStandIn vulkan;
  // A line in graphics-failed counts only if its second word is this version, so "vulkan 1.0.9"
  // does not hold Vulkan back.
  programVersionText = "1.1.2";
  const std::string closedVk =
      "Mirsel closed while it was starting with Vulkan last time, so it now tries Vulkan last. Preferences > "
      "Graphics can ask for it again.";
  // A graphics-starting file left behind means the last start died. Its backend goes last, a note
  // is made and a line is written to graphics-failed: "vulkan" there gives "vulkan 1.1.2", while
  // the old opengl line of 1.0.0 and the vk line with a third word are dropped. If both backends
  // have failed, moving both back leaves the preferred order. A usable backend in MIRSEL_GRAPHICS
  // overrules all this and leaves both files as they are.
  const OrderCase cases[] = {
      {"nothing at all", std::nullopt, std::nullopt, std::nullopt, std::nullopt, {GpuBackendKind::openGL, GpuBackendKind::vulkan}, {}, false,
       std::nullopt},
      {"vulkan preferred", std::nullopt, "vulkan", std::nullopt, std::nullopt, {GpuBackendKind::vulkan, GpuBackendKind::openGL}, {}, false,
       std::nullopt},
      {"preferred but failed", std::nullopt, "vulkan", std::nullopt, "vulkan 1.1.2\n", {GpuBackendKind::openGL, GpuBackendKind::vulkan}, {},
       false, "vulkan 1.1.2\n"},
      {"failure of another version", std::nullopt, "vulkan", std::nullopt, "vulkan 1.0.9\n", {GpuBackendKind::vulkan, GpuBackendKind::openGL},
       {}, false, "vulkan 1.0.9\n"},
      {"died while starting", std::nullopt, std::nullopt, "vulkan\n", std::nullopt, {GpuBackendKind::openGL, GpuBackendKind::vulkan}, {closedVk},
       false, "vulkan 1.1.2\n"},
      {"died while starting, old lines dropped", std::nullopt, "vulkan", "vulkan", "opengl 1.0.0\nvk 1.1.2 extra\n",
       {GpuBackendKind::openGL, GpuBackendKind::vulkan}, {closedVk}, false, "vulkan 1.1.2\n"},
      {"died with opengl under its short name", std::nullopt, std::nullopt, " gl ", std::nullopt,
       {GpuBackendKind::vulkan, GpuBackendKind::openGL},
       {"Mirsel closed while it was starting with OpenGL last time, so it now tries OpenGL last. Preferences > "
        "Graphics can ask for it again."},
       false, "opengl 1.1.2\n"},
      {"unsupported marker word is deleted silently", std::nullopt, std::nullopt, "metal", std::nullopt,
       {GpuBackendKind::openGL, GpuBackendKind::vulkan}, {}, false, std::nullopt},
      {"both failed keep their order", std::nullopt, "vulkan", std::nullopt, "opengl 1.1.2\r\nvulkan 1.1.2\rgl 1.1.2",
       {GpuBackendKind::vulkan, GpuBackendKind::openGL}, {}, false, std::nullopt},
      {"environment names one backend", "VK", "opengl", "vulkan", "vulkan 1.1.2\n", {GpuBackendKind::vulkan}, {}, true,
       "vulkan 1.1.2\n"},
      {"environment names an unsupported one", "metal", std::nullopt, std::nullopt, std::nullopt,
       {GpuBackendKind::openGL, GpuBackendKind::vulkan}, {"MIRSEL_GRAPHICS asks for Metal, which this Mirsel does not have."}, false,
       std::nullopt},
      {"unknown environment value is ignored", "directx", "vulkan", std::nullopt, std::nullopt,
       {GpuBackendKind::vulkan, GpuBackendKind::openGL}, {}, false, std::nullopt},
      {"settings that are not JSON", std::nullopt, "{broken", std::nullopt, std::nullopt, {GpuBackendKind::openGL, GpuBackendKind::vulkan}, {},
       false, std::nullopt},
  };
  checkOrders(cases, std::size(cases));
}

// Without a Vulkan backend only OpenGL is tried, whatever the setting, the markers or the
// environment ask for.
TEST(GraphicsOrder, EmptyVulkanSlotLeavesOpenGLAlone) {
  programVersionText = "1.1.2";
  // In the last row the marker names a backend that is not offered now: it is deleted and no note
  // is made.
  const OrderCase cases[] = {
      {"nothing at all", std::nullopt, std::nullopt, std::nullopt, std::nullopt, {GpuBackendKind::openGL}, {}, false,
       std::nullopt},
      {"vulkan preferred", std::nullopt, "vulkan", std::nullopt, std::nullopt, {GpuBackendKind::openGL}, {}, false, std::nullopt},
      {"environment asks for vulkan", "vulkan", "vulkan", std::nullopt, std::nullopt, {GpuBackendKind::openGL},
       {"MIRSEL_GRAPHICS asks for Vulkan, which this Mirsel does not have."}, false, std::nullopt},
      {"died while starting with vulkan", std::nullopt, std::nullopt, "vulkan\n", std::nullopt, {GpuBackendKind::openGL}, {},
       false, std::nullopt},
  };
  checkOrders(cases, std::size(cases));
}

// Runs each row in a folder of its own. The order is asked for once, and the files are looked at
// after that, because asking is what deletes the marker and rewrites the list of failures.
void checkOrders(const OrderCase* cases, size_t count) {
  // A pointer and a count cannot be looped over with a range, so the rows are copied into a
  // vector.
  for (const OrderCase& c : std::vector<OrderCase>(cases, cases + count)) {
    SCOPED_TRACE(c.name);
    ScratchDir dir("order");
    EnvVar env("MIRSEL_GRAPHICS", c.env);
    if (c.setting) {
      // front() needs at least one character, so a row must not give an empty setting; no setting
      // is written as nullopt.
      if (c.setting->front() == '{') testutil::writeFile(dir.str("settings.json"), *c.setting);
      else testutil::writeFile(dir.str("settings.json"), "{\"theme\":\"dark\",\"graphics\":\"" + *c.setting + "\"}");
    }
    if (c.starting) testutil::writeFile(dir.str("graphics-starting"), *c.starting);
    if (c.failed) testutil::writeFile(dir.str("graphics-failed"), *c.failed);
    // graphicsOrder adds to this global list, so notes of the row before would show up in this
    // one.
    graphicsNotes.clear();
    EXPECT_EQ(graphicsOrder(dir.str()), c.order);
    EXPECT_EQ(graphicsNotes, c.notes);
    EXPECT_EQ(std::filesystem::exists(dir.str("graphics-starting")), c.startingLeft);
    if (c.failedAfter) {
      EXPECT_EQ(testutil::readFile(dir.str("graphics-failed")), *c.failedAfter);
    }
  }
  graphicsNotes.clear();
}

// Fake window systems: the X11 creator succeeds for the backends in `works` and raises
// GpuStartError for the others.
struct FakeStart {
  // The members are set up in the order written here: dir has to come before config, which takes
  // its path from it, and saved is copied before the constructor's body replaces the X11 creator.
  VulkanStandIn vulkan;
  ScratchDir dir{"start"};
  // A configuration home that does not exist yet: the start-up makes the whole path.
  EnvVar config{"XDG_CONFIG_HOME", dir.str("fresh/conf")};
  // Goes straight to the X11 creator, so the Wayland one needs no replacement.
  EnvVar forced{"MIRSEL_BACKEND", "x11"};
  // Unset, so that a value in the tester's own environment does not decide which backends are
  // tried.
  EnvVar graphics{"MIRSEL_GRAPHICS", std::nullopt};
  WindowSystemCreators saved = windowSystemCreators();
  std::vector<GpuBackendKind> tried;
  // What graphics-starting held while the window was being made, one entry for each attempt.
  std::vector<std::string> markerDuringAttempt;
  std::shared_ptr<RecordingPlatformWindow> made;

  explicit FakeStart(std::vector<GpuBackendKind> works) {
    graphicsNotes.clear();
    graphicsStatus.clear();
    programVersionText = "1.1.2";
    // Holds this, so the object must stay where it is while the creator is in use. works is copied
    // in, since the parameter ends with the constructor.
    windowSystemCreators().x11 = [this, works](const std::string&, int32_t w, int32_t h,
                                               bool) -> std::shared_ptr<PlatformWindow> {
      // startGraphics sets the global before it calls the window code, and this is how the creator
      // learns which backend is meant.
      GpuBackendKind kind = gpuBackend;
      tried.push_back(kind);
      // The marker has to be on disk before the attempt, or a driver that takes the process down
      // would leave no trace.
      markerDuringAttempt.push_back(testutil::readFile(folder() + "/graphics-starting"));
      if (std::find(works.begin(), works.end(), kind) == works.end())
        throw GpuStartError(std::string(gpuBackendName(kind)) + " driver said no");
      made = std::make_shared<RecordingPlatformWindow>(w, h, 1.0);
      return made;
    };
  }
  ~FakeStart() {
    windowSystemCreators() = saved;
    // A test may end without a present. The hook is cleared so that it does not run at the first
    // present of a later test.
    firstPresentHook = nullptr;
    graphicsNotes.clear();
    graphicsStatus.clear();
  }
  // The start-up adds "mirsel" to XDG_CONFIG_HOME. The tests that need files beforehand create
  // this folder themselves.
  std::string folder() const { return dir.str("fresh/conf/mirsel"); }
};

TEST(StartGraphics, FirstBackendStartsAndTheMarkerGoesAfterTheFirstPresent) {
  FakeStart f({GpuBackendKind::openGL, GpuBackendKind::vulkan});
  WindowRef w = startGraphics("Mirsel", 1500, 900, true);
  // Vulkan would work too, but it is not tried once OpenGL has started.
  EXPECT_EQ(f.tried, (std::vector<GpuBackendKind>{GpuBackendKind::openGL}));
  EXPECT_EQ(f.markerDuringAttempt, (std::vector<std::string>{"opengl"}));
  EXPECT_EQ(w->width, 1500);
  // Still there after the start has returned: dying before the first picture counts as a failed
  // start too. The swap below takes it away.
  EXPECT_EQ(testutil::readFile(f.folder() + "/graphics-starting"), "opengl");
  swapBuffers(*w);
  EXPECT_FALSE(std::filesystem::exists(f.folder() + "/graphics-starting"));
  EXPECT_TRUE(graphicsNotes.empty());
  EXPECT_TRUE(graphicsStatus.empty());
  EXPECT_FALSE(std::filesystem::exists(f.folder() + "/graphics-failed"));
}

TEST(StartGraphics, FallBackIsReportedOnStderrAndInTheStatus) {
  // OpenGL comes first by default and is not in the list, so it throws and Vulkan is tried next.
  FakeStart f({GpuBackendKind::vulkan});
  testing::internal::CaptureStderr();
  WindowRef w = startGraphics("Mirsel", 1500, 900, true);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Mirsel: OpenGL could not start: OpenGL driver said no\n");
  EXPECT_EQ(f.tried, (std::vector<GpuBackendKind>{GpuBackendKind::openGL, GpuBackendKind::vulkan}));
  EXPECT_EQ(gpuBackend, GpuBackendKind::vulkan);
  // No preference was set, so using the other backend is worth a status text but not a note.
  EXPECT_EQ(graphicsStatus, "Mirsel is drawing with Vulkan. OpenGL could not start: OpenGL driver said no");
  EXPECT_TRUE(graphicsNotes.empty());
  // A start failure is not a crash: it is not remembered for the next start.
  EXPECT_FALSE(std::filesystem::exists(f.folder() + "/graphics-failed"));
}

TEST(StartGraphics, FallBackAgainstThePreferenceBecomesANote) {
  FakeStart f({GpuBackendKind::vulkan});
  std::filesystem::create_directories(f.folder());
  // The same failure as in the test above, but now the user has asked for OpenGL. The same
  // sentence therefore goes into the notes and the status stays empty.
  testutil::writeFile(f.folder() + "/settings.json", "{\"graphics\":\"opengl\"}");
  testing::internal::CaptureStderr();
  startGraphics("Mirsel", 1500, 900, true);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(graphicsNotes,
            (std::vector<std::string>{"Mirsel is drawing with Vulkan. OpenGL could not start: OpenGL driver said no"}));
  EXPECT_TRUE(graphicsStatus.empty());
}

TEST(StartGraphics, PreferredButFailedVulkanGivesTheWarningNote) {
  FakeStart f({GpuBackendKind::openGL, GpuBackendKind::vulkan});
  std::filesystem::create_directories(f.folder());
  testutil::writeFile(f.folder() + "/settings.json", "{\"graphics\":\"vulkan\"}");
  // The version matches, so Vulkan moves behind OpenGL, OpenGL starts and Vulkan is never tried.
  // No attempt fails, so the note has to come from comparing the setting with the backend in use.
  testutil::writeFile(f.folder() + "/graphics-failed", "vulkan 1.1.2\n");
  startGraphics("Mirsel", 1500, 900, true);
  EXPECT_EQ(f.tried, (std::vector<GpuBackendKind>{GpuBackendKind::openGL}));
  std::map<std::string, std::string> settings = {{"graphics", "vulkan"}};
  std::vector<std::string> status;
  std::vector<std::pair<std::string, std::string>> notices;
  // The three functions in braces read a setting, write one and save. "AMD Radeon" is no software
  // renderer, so the software warning cannot be what fills the notice.
  warnSoftwareRenderer(
      "AMD Radeon", {[&](const std::string& k) { return settings[k]; },
                     [&](const std::string& k, const std::string& v) { settings[k] = v; }, [] {}},
      [&](const std::string& s) { status.push_back(s); },
      [&](const std::string& t, const std::string& x, const std::function<void()>&) { notices.emplace_back(t, x); });
  const std::string note =
      "Vulkan, which Preferences > Graphics asks for, could not start: Mirsel is drawing with OpenGL.";
  EXPECT_EQ(status, (std::vector<std::string>{note}));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].first, "Graphics");
  EXPECT_EQ(notices[0].second, note);
}

// Gives the error's text, or "(started)" when no error came, so that an unexpected success shows
// up as a difference in the text. Other types of error pass through to the test.
std::string startFailure() {
  try {
    startGraphics("Mirsel", 1500, 900, true);
  } catch (const GraphicsStartError& e) {
    return e.what();
  }
  return "(started)";
}

TEST(StartGraphics, OnlyTheNamedBackendIsTriedThenTheFailureGoesToTheCaller) {
  FakeStart f({});
  // Comes after the unset variable in FakeStart and so takes its place until this test ends.
  EnvVar graphics("MIRSEL_GRAPHICS", "VK");
  testing::internal::CaptureStderr();
  // The text has a headline, the reason for each backend tried and the driver advice, with blank
  // lines between them.
  EXPECT_EQ(startFailure(),
            "Mirsel cannot draw on this computer.\n\nVulkan could not start: Vulkan driver said no\n\n" +
                std::string(driverAdvice));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Mirsel: Vulkan could not start: Vulkan driver said no\n");
  EXPECT_EQ(f.tried, (std::vector<GpuBackendKind>{GpuBackendKind::vulkan}));
  // A failure that was reported is no crash. A marker left here would make the next start put
  // Vulkan last.
  EXPECT_FALSE(std::filesystem::exists(f.folder() + "/graphics-starting"));
}

// Without a Vulkan backend a failed OpenGL start is the end: nothing else is tried, and the text
// says why OpenGL could not start. Any failure of the window code counts, a library that would
// not load among them.
TEST(StartGraphics, WithoutVulkanAFailedOpenGLIsTheEnd) {
  FakeStart f({});
  // FakeStart has just filled the slot, so it is emptied again here; the destructor still puts
  // back what was there before.
  setGpuBackendSlot(GpuBackendKind::vulkan, nullptr);
  windowSystemCreators().x11 = [&f](const std::string&, int32_t, int32_t, bool) -> std::shared_ptr<PlatformWindow> {
    f.tried.push_back(gpuBackend);
    // Not a GpuStartError, unlike in the other tests, yet it has to end in the same kind of
    // report, with its own text as the reason.
    throw LibraryError("libGL.so(.1|)", "", "could not load: libGL.so(.1|)");
  };
  testing::internal::CaptureStderr();
  EXPECT_EQ(startFailure(), "Mirsel cannot draw on this computer.\n\nOpenGL could not start: could not load: "
                            "libGL.so(.1|)\n\n" + std::string(driverAdvice));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Mirsel: OpenGL could not start: could not load: libGL.so(.1|)\n");
  EXPECT_EQ(f.tried, (std::vector<GpuBackendKind>{GpuBackendKind::openGL}));
  EXPECT_EQ(gpuBackend, GpuBackendKind::openGL);
  EXPECT_FALSE(std::filesystem::exists(f.folder() + "/graphics-starting"));
}

// Collects what warnSoftwareRenderer does: settings written, saves counted, status texts and
// notices. Its functions hold this, so the object must outlive their use.
struct Sinks {
  std::map<std::string, std::string> settings;
  int saves = 0;
  std::vector<std::string> status;
  std::vector<std::pair<std::string, std::string>> notices;
  std::vector<std::function<void()>> shownHooks;  // what drawing each notice would run
  SettingsAccess access() {
    // A setting that was never written reads as an empty text, because operator[] adds an empty
    // entry.
    return {[this](const std::string& k) { return settings[k]; },
            [this](const std::string& k, const std::string& v) { settings[k] = v; }, [this] { ++saves; }};
  }
  void warn(const std::string& renderer) {
    warnSoftwareRenderer(renderer, access(), [this](const std::string& s) { status.push_back(s); },
                         [this](const std::string& t, const std::string& x, std::function<void()> shown) {
                           notices.emplace_back(t, x);
                           // The hook is kept and not run, so a test decides itself when, or
                           // whether, a notice has been drawn.
                           shownHooks.push_back(std::move(shown));
                         });
  }
};

TEST(WarnSoftwareRenderer, OncePerRendererAndNeverInTheDemo) {
  // An earlier start may have left another backend here, and its notes would end up in the notices
  // counted below.
  gpuBackend = GpuBackendKind::openGL;
  graphicsNotes.clear();
  graphicsStatus.clear();
  const std::string renderer = "llvmpipe (LLVM 15.0.6, 256 bits)";
  {
    // In the demo nothing is shown and nothing is remembered, so a later normal start still gives
    // its warning.
    EnvVar demo("MIRSEL_DEMO", "1");
    Sinks s;
    s.warn(renderer);
    EXPECT_TRUE(s.notices.empty());
    EXPECT_TRUE(s.settings["softwareWarned"].empty());
    EXPECT_EQ(s.saves, 0);
  }
  // Set but empty counts as not being the demo.
  EnvVar demo("MIRSEL_DEMO", "");
  Sinks s;
  s.warn(renderer);
  ASSERT_EQ(s.notices.size(), 1u);
  const std::string text = "Mirsel is drawing with " + renderer +
                           ", which uses the processor in place of a graphics card. Designing works, but the 3D "
                           "view and Preview will be slow. " + driverAdvice;
  EXPECT_EQ(s.notices[0].second, text);
  EXPECT_EQ(s.status, (std::vector<std::string>{text}));
  // Only a notice that was drawn counts as given.
  EXPECT_TRUE(s.settings["softwareWarned"].empty());
  EXPECT_EQ(s.saves, 0);
  // Plays the drawing of the notice. This writes the renderer's name to the settings and saves
  // once.
  s.shownHooks.at(0)();
  EXPECT_EQ(s.settings["softwareWarned"], renderer);
  EXPECT_EQ(s.saves, 1);
  s.warn(renderer);
  EXPECT_EQ(s.notices.size(), 1u);
  // The remembered name is compared as a whole, so a new driver version in it brings the warning
  // back.
  s.warn("llvmpipe (LLVM 16.0.0, 256 bits)");
  EXPECT_EQ(s.notices.size(), 2u);
}

TEST(WarnSoftwareRenderer, ANoticeNeverDrawnIsGivenAgainAtTheNextStart) {
  gpuBackend = GpuBackendKind::openGL;
  graphicsNotes.clear();
  graphicsStatus.clear();
  EnvVar demo("MIRSEL_DEMO", "");
  const std::string renderer = "llvmpipe (LLVM 15.0.6, 256 bits)";
  Sinks s;
  s.warn(renderer);  // a start whose notice never reached the screen
  ASSERT_EQ(s.notices.size(), 1u);
  EXPECT_EQ(s.saves, 0);
  s.warn(renderer);  // the next start warns again
  ASSERT_EQ(s.notices.size(), 2u);
  EXPECT_EQ(s.notices[1], s.notices[0]);
  // Runs the second notice's hook; the first one's is never run, as that notice was not drawn.
  s.shownHooks.at(1)();
  s.warn(renderer);  // once drawn, never again for this renderer
  EXPECT_EQ(s.notices.size(), 2u);
  EXPECT_EQ(s.settings["softwareWarned"], renderer);
  // A hardware renderer's notes record nothing when drawn.
  Sinks h;
  // A note is enough to get a notice for a renderer that needs no warning of its own.
  graphicsNotes.push_back("A note of the start.");
  h.warn("AMD Radeon");
  ASSERT_EQ(h.shownHooks.size(), 1u);
  h.shownHooks[0]();
  EXPECT_TRUE(h.settings["softwareWarned"].empty());
  EXPECT_EQ(h.saves, 0);
}

TEST(WarnSoftwareRenderer, NotesAndStatusTogether) {
  gpuBackend = GpuBackendKind::vulkan;
  graphicsNotes = {"first note", "second note"};
  graphicsStatus = "Mirsel is drawing with Vulkan. OpenGL could not start: x";
  Sinks s;
  s.settings["graphics"] = "opengl";  // notes exist, so no preference note is added
  s.warn("NVIDIA GeForce");
  // The notes are used up once passed on. graphicsStatus is not: the next line still reads it.
  EXPECT_TRUE(graphicsNotes.empty());
  // The status line gets the status text and then the first note alone, while the notice below
  // holds both notes with a blank line between.
  EXPECT_EQ(s.status, (std::vector<std::string>{graphicsStatus, "first note"}));
  ASSERT_EQ(s.notices.size(), 1u);
  EXPECT_EQ(s.notices[0].second, "first note\n\nsecond note");
  // Both globals go back to what the other tests expect.
  graphicsStatus.clear();
  gpuBackend = GpuBackendKind::openGL;
}

TEST(SetGraphicsPreference, ForgetsFailuresAndSaves) {
  ScratchDir dir("pref");
  EnvVar config("XDG_CONFIG_HOME", dir.str());
  // Nothing has started here, so the folder has to be made before a file can be written into it.
  std::filesystem::create_directories(dir.str("mirsel"));
  testutil::writeFile(dir.str("mirsel/graphics-failed"), "vulkan 1.1.2\n");
  Sinks s;
  setGraphicsPreference(s.access(), "vulkan");
  EXPECT_EQ(s.settings["graphics"], "vulkan");
  EXPECT_EQ(s.saves, 1);
  // With the old failure still on record, the next start would put Vulkan last again in spite of
  // the new choice.
  EXPECT_FALSE(std::filesystem::exists(dir.str("mirsel/graphics-failed")));
  setGraphicsPreference(s.access(), "");  // no file left: still fine
  EXPECT_EQ(s.saves, 2);
}

TEST(ConfigFolder, XdgConfigHomeThenHome) {
  {
    EnvVar xdg("XDG_CONFIG_HOME", "/x/conf");
    EXPECT_EQ(configFolderPath(), "/x/conf/mirsel");
  }
  // Set but empty counts as unset, so the path comes from HOME. The second variable below takes it
  // out of the environment altogether and must give the same path.
  EnvVar xdg("XDG_CONFIG_HOME", "");
  EnvVar home("HOME", "/home/maker");
  EXPECT_EQ(configFolderPath(), "/home/maker/.config/mirsel");
  EnvVar xdg2("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(configFolderPath(), "/home/maker/.config/mirsel");
}

}  // namespace
}  // namespace mirsel
