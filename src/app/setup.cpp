/*
 * Builds the application context for one window, step by step, and returns it. Hooks that need no
 * context go in first, then the context is made and its own hooks are filled; folders, canvas,
 * fonts, UI, settings, document, forms and machines follow. The order matters, since many steps
 * read what an earlier one stored in the context or its shell record. Splash steps between the
 * stages show progress. At the end a leftover autosave, if there is one, leads to a question about
 * recovering it.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <exception>

#include "actions/autosave.h"
#include "actions/lifecycle.h"
#include "actions/postlist.h"
#include "actions/projectfile.h"
#include "app/actionhooks.h"
#include "app/agreement.h"
#include "app/clipartsetup.h"
#include "app/closeflow.h"
#include "app/dialogsetup.h"
#include "app/machinejobshooks.h"
#include "app/modelcommandhooks.h"
#include "app/ownwindows.h"
#include "app/panelcommandhooks.h"
#include "app/panelsetup.h"
#include "app/postsetup.h"
#include "app/program.h"
#include "app/recovery.h"
#include "app/shell.h"
#include "app/splash.h"
#include "app/startpages.h"
#include "app/viewsources.h"
#include "base/fileio.h"
#include "base/jsontree.h"
#include "document/mirselfile.h"
#include "document/sheets.h"
#include "fonts/registry.h"
#include "gpu/glyphatlas.h"
#include "gpu/gpu.h"
#include "help/contexthelp.h"
#include "help/helpstate.h"
#include "help/helpwindow.h"
#include "machinejobs/machinestate.h"
#include "panels/componentforms.h"
#include "panels/drawtoolforms.h"
#include "panels/modelbuildforms.h"
#include "panels/modeltabsform.h"
#include "panels/operationform.h"
#include "panels/savetoolpaths.h"
#include "panels/shapeforms.h"
#include "panels/toolpatheditor.h"
#include "panels/toolpathstab.h"
#include "panels/vectoreditforms.h"
#include "print/manualbuild.h"
#include "print/printdialog.h"
#include "services/contextcapture.h"
#include "services/reportfiles.h"
#include "state/assets.h"
#include "state/desktopfiles.h"
#include "state/dock.h"
#include "state/instancelock.h"
#include "state/libraries.h"
#include "state/machines.h"
#include "state/settings.h"
#include "state/thememode.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/dialogs.h"
#include "views/renderer3d.h"
#include "views/viewsstate.h"

namespace mirsel {

namespace {

// Must run before the UI fonts, the instance lock and the splash logo are handled, as their paths
// are built from the directories stored here.
void findFolders(AppContext& app) {
  app.configDir = configDir();
  FontRegistry& fonts = fontRegistry();
  fonts.cachePath = app.configDir + "/fonts.cache";
  app.assetsDir = findResourceDir("assets");
  fonts.assetsFontsDir = app.assetsDir + "/fonts";
  app.builtinPostsDir = findResourceDir("posts");
}

// The bundled DejaVu faces, else the system's default face; bold falls back to the regular face.
void loadUiFonts(AppContext& app) {
  const std::string regularPath = app.assetsDir + "/fonts/DejaVuSans.ttf";
  GlyphAtlasPtr regular =
      loadGlyphAtlas(isRegularFile(regularPath) ? regularPath : defaultFontFile(fontRegistry()));
  const std::string boldPath = app.assetsDir + "/fonts/DejaVuSans-Bold.ttf";
  GlyphAtlasPtr bold = isRegularFile(boldPath) ? loadGlyphAtlas(boldPath) : regular;
  app.uiFonts[0] = regular;
  app.uiFonts[1] = bold;
}

// The window's icon, and the same picture as the logo that the program draws.
void setWindowIcon(AppContext& app) {
  Image image = loadWindowIcon(app, *app.window);
  // Without an icon, or when the texture cannot be made, the start goes on and appLogo keeps its
  // earlier value.
  if (!image) return;
  try {
    shellOf(app).appLogo = gpuNewTexture(image->width, image->height, TextureFormat::rgba8, image->data.data(), true, true);
  } catch (const std::exception&) {
  }
}

// Decides whether this process takes the lock in the configuration folder. If another one is
// alive, the lock is left alone and the splash is skipped. It runs after setWindowIcon, because
// loadSplashLogo starts from appLogo, and before the first splashStep, which reads noSplash.
void lookAtOtherInstance(AppContext& app) {
  ShellState& shell = shellOf(app);
  const std::string lock = app.configDir + "/running.lock";
  shell.secondaryInstance = otherInstanceAlive(lock);
  if (shell.secondaryInstance) {
    shell.noSplash = true;
  } else {
    claimInstanceLock(lock);
    loadSplashLogo(app);
  }
}

// The lost-device handler holds the context weakly: a context released at shut-down is not kept.
void registerGpuLostHandler(AppContext& app, const AppContextRef& self) {
  AppContextHandle handle = self;
  (void)app;
  setGpuLostHandler([handle]() -> std::string {
    // Once the context is gone, the handler answers with an empty string.
    if (AppContextRef a = handle.lock()) return onGraphicsLost(*a);
    return {};
  });
}

void takeDriverTexts(AppContext& app) {
  GpuInfo info = gpuInfo();
  FrameStats& s = viewsOf(app).stats;
  s.vendor = info.vendor;
  s.renderer = info.renderer;
  s.version = info.version;
  s.shadingLanguage = info.shadingLanguage;
}

void setFormDefaults(AppContext& app) {
  app.safeZ = 5;
  app.homeZ = 20;
  setOperationFormDefaults(app);
  refreshToolCutData(app);
  registerShapeAndTextForms(app);
  installToolpathEditorForm(app);
  registerSaveToolpathsForm(app);
}

// The help's own window is one of the shell's extra windows; the help reaches it through these.
void installHelpWindowHooks() {
  HelpWindowHooks& hooks = helpWindowHooks();
  hooks.openWindow = [](AppContext& app, int32_t key, const std::string& title, int32_t width, int32_t height) {
    return openOrRaiseOwnWindow(app, key, title, width, height) != nullptr;
  };
  hooks.closeWindow = [](AppContext& app, int32_t key) {
    if (const OwnWindowRef own = findOwnWindow(app, key)) closeOwnWindow(app, *own);
  };
  hooks.raiseMainWindow = [](AppContext& app) {
    if (app.window) raiseWindow(*app.window);
  };
}

}  // namespace

AppContextRef setupApp(const WindowRef& window) {
  // These installers take no context, so they can run before one exists; the manual's callback is
  // handed its context when it is called.
  installPostSeams();
  installDialogs();
  installClipart();
  installCloseFlow();
  installManualBuilder([](AppContext& a) { openPrintDialog(a, PrintKind::manual, helpOf(a).manualPages); });
  auto app = std::make_shared<AppContext>();
  app->window = window;
  // The project commands' and the views' hooks live in the context, so they go in once it is made.
  installActionHooks(*app);
  installMachineJobsHooks(*app);
  installModelCommandHooks(*app);
  installStartPages(*app);
  installPanelHooks(*app);
  installPanelCommandHooks(*app);
  installViewSources(*app);
  installMachine3DSources(*app);
  ShellState& shell = shellOf(*app);
  findFolders(*app);
  // The canvas and the fonts come first because the UI context is built from them.
  app->canvas = newCanvasPipeline();
  loadUiFonts(*app);
  app->ui = newUiContext(window, app->canvas, app->uiFonts[0], app->uiFonts[1]);
  setTitleFont(*window, app->uiFonts[0]->font);
  setWindowIcon(*app);
  lookAtOtherInstance(*app);
  // Has to precede the zoom, the first splash frame, the new job's stock and the dock layout,
  // which all read app.settings.
  loadSettings(*app);
  takeGraphicsLostNote(*app);
  registerGpuLostHandler(*app, app);
  app->ui->zoom = app->settings.uiScale;
  applyTheme(*app, true);
  // The first step starts the splash clock unless noSplash is set; the fractions rise from 0.05
  // here to 0.8 at the machines.
  splashStep(*app, "Reading preferences…", 0.05);
  applyFilePreviews(*app, false);
  splashStep(*app, "Loading the tool database…", 0.2);
  loadTools(*app);
  loadMaterials(*app);
  splashStep(*app, "Preparing the views…", 0.4);
  app->renderer3d = newRenderer3D();
  takeDriverTexts(*app);
  app->document = makeDocument();
  setJob(*app->document, newJobStock(app->settings));
  syncReliefToStock(*app);
  splashStep(*app, "Loading post processors…", 0.6);
  loadPosts(*app);
  setFormDefaults(*app);
  registerVectorToolForms(*app);
  registerVectorEditForms(*app);
  registerPreviewForm(*app);
  registerComponentForms(*app);
  registerModelForms(*app);
  registerModelBuildForms(*app);
  loadDockLayout(*app, app->settings.dockLayout);
  shell.needsAgreement = agreementNeeded(*app);
  crashContextHooks().welcomeShowing = [](AppContext& a) { return shellOf(a).welcomeShown; };
  crashContextHooks().splashFading = [](AppContext& a) { return splashAnimating(a); };
  // Counts as open from the moment the agreement is found to be needed, even if its dialog is not
  // up yet.
  crashContextHooks().agreementOpen = [](AppContext& a) {
    return shellOf(a).needsAgreement || startPagesOf(a).agreementDialog->open;
  };
  setupCrashReports(*app);
  installHelpWindowHooks();
  setupHelp(*app);
  splashStep(*app, "Loading machines…", 0.8);
  loadMachines(*app);
  setUpMachineJobs(*app);
  splashSetupDone(*app);
  shell.welcomeShown = true;
  offerRecovery(*app);
  return app;
}

// The autosave file's existence alone leads to the question. Its JSON is read just to learn which
// project it belongs to, so a file that cannot be parsed is still offered, as an untitled project.
void offerRecovery(AppContext& app) {
  adoptOrphanAutosave(app);
  const std::string path = autosavePath(app);
  if (!isRegularFile(path)) return;
  ShellState& shell = shellOf(app);
  shell.recoveryOf.clear();
  try {
    Json root = readMirselJson(path, "project");
    auto it = root.find("autosaveOf");
    if (it != root.end() && it->is_string()) shell.recoveryOf = it->get<std::string>();
  } catch (const std::exception&) {
    shell.recoveryOf.clear();
  }
  std::string name = shell.recoveryOf;
  // Only the last part of the path is shown: /jobs/sign gives sign, a bare sign stays as it is,
  // and a path ending in a slash leaves nothing and counts as untitled. recoveryOf keeps the full
  // path.
  size_t slash = name.rfind('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  if (name.empty()) name = "an untitled project";
  askQuestion(app, "Recover unsaved work",
              "Mirsel did not close normally. Recover the unsaved changes of " + name + "?", "recover", "Yes",
              "No");
}

}  // namespace mirsel
