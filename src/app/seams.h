// The shell's calls into the parts of the program that are not in this build yet. Each is named for
// its operation and answers what the program does without that part: nothing happens, nothing is
// open, nothing is busy. The comment on each says what replaces it.
#pragma once
#include <string>
#include <vector>

namespace mirsel {
struct AppContext;
struct MainLoopState;
struct OwnWindow;
struct Rect;
}

namespace mirsel::seams {

// ---- start and set-up ----
void installCrashHandler(const std::string& configDir, const std::string& version);
void crashHandlerHook(const std::string& message);
void loadSplashLogo(AppContext& app);
void splashStep(AppContext& app, const std::string& text, double progress);
void splashSetupDone(AppContext& app);
void takeGraphicsLostNotice(AppContext& app);
std::string onGpuLost(AppContext& app);
void syncDesktopIntegration(AppContext& app, bool announce);
void newRenderer3D(AppContext& app);
void syncReliefToStock(AppContext& app);
void loadPosts(AppContext& app);
void setOperationDefaults(AppContext& app);
bool agreementNeeded(AppContext& app);
void setupCrashReports(AppContext& app);
void initHelp(AppContext& app);
void adoptOrphanedAutosave(AppContext& app);

// ---- main loop ----
void buildDemoProject(AppContext& app);
void startupUpdateCheck(AppContext& app);
void requestOpenProject(AppContext& app, const std::string& path);
bool importFiles(AppContext& app, const std::vector<std::string>& paths);
bool splashVisible(AppContext& app);
bool splashAnimating(AppContext& app);
void updateSplash(AppContext& app);
bool pollGamepad(AppContext& app);
void drawOwnWindowFrame(AppContext& app, OwnWindow& own, const Rect& content);
void ownWindowCloseRequested(AppContext& app, OwnWindow& own);
void requestClose(AppContext& app, const std::string& reason);
bool unsavedChangesPromptOpen(AppContext& app);
void machineStep(AppContext& app);
void keepAwakeForJob(AppContext& app);
bool machineConnecting(AppContext& app);
bool jobActive(AppContext& app);
bool controllerInboxBusy(AppContext& app);
void runDemoScript(AppContext& app, MainLoopState& loop);
void recordStep(AppContext& app, MainLoopState& loop);
void waitForManualPdf(AppContext& app);
void requestDisconnect(AppContext& app);
bool updateInstalled(AppContext& app);
void restartProgram(AppContext& app);

// ---- the frame ----
void helpFrameStep(AppContext& app);
void printFrameStep(AppContext& app);
void quoteFrameStep(AppContext& app);
void updaterFrameStep(AppContext& app);
void exampleDownloadStep(AppContext& app);
void clipartPackResults(AppContext& app);
void clipartFrameStep(AppContext& app);
void crashReportSenderStep(AppContext& app);
void crashReportWatch(AppContext& app);
void openAgreementPage(AppContext& app);
bool shouldOfferCrashReports(AppContext& app);
void openCrashDialog(AppContext& app);
void routeModalDialogs(AppContext& app);
void clearStaleFormPicks(AppContext& app);
void turnOffClosedFormPicks(AppContext& app);
void cancelDockDragOnEscape(AppContext& app);
void setNumberFieldNames(AppContext& app);
void saveCommand(AppContext& app);
void saveProject(AppContext& app);
void finishClose(AppContext& app, const std::string& reason);
bool previewFormOpen(AppContext& app);
void resetPreviewSimulation(AppContext& app);
void closeFormOnOtherSheet(AppContext& app);
void stopPreviewSimulation(AppContext& app);
void startPreviewSimulation(AppContext& app);
void layerBookkeeping(AppContext& app);
void componentBookkeeping(AppContext& app);
void findMachinesPanel(AppContext& app);
void checkClipboardOnFocus(AppContext& app);
void textToolKeys(AppContext& app);
void keyboardShortcuts(AppContext& app);
void followFormPanel(AppContext& app);
void importMeshFormSteps(AppContext& app);
void updateReliefs(AppContext& app);
void collectBackgroundResults(AppContext& app);
void pollPassSummary(AppContext& app);
void applyMovePreferences(AppContext& app);
void pendingFileImports(AppContext& app);
void pendingClipImports(AppContext& app);
void collectTraceResults(AppContext& app);
void componentPreviewSteps(AppContext& app);
void endFitPreview(AppContext& app);
void collectNestingResults(AppContext& app);
void zoomToFit2D(AppContext& app);
void zoomToFit3D(AppContext& app);
double viewWidth2D(AppContext& app);
bool hasToolpaths(AppContext& app);
void markStaleToolpaths(AppContext& app);
bool writeAutosave(AppContext& app);
void drawWelcomePage(AppContext& app);
void drawMenuBar(AppContext& app);
void releaseWelcomeThumbnails(AppContext& app);
double drawViews(AppContext& app);
void inlayWizardStep(AppContext& app);
void drawOwnWindows(AppContext& app);
void projectNotesWindow(AppContext& app);
void jobSetupWindow(AppContext& app);
void toolAndMaterialWindows(AppContext& app);
void runQuitHold(AppContext& app);
void collectDialogResults(AppContext& app);
void aboutWindow(AppContext& app);
void exampleDownloadDialog(AppContext& app);
void fitModelWindow(AppContext& app);
std::string updateDialog(AppContext& app);
std::string jobRunningPrompt(AppContext& app);
void stopJob(AppContext& app);
void startQuitHold(AppContext& app);
std::string unsavedChangesPrompt(AppContext& app);
void machineAndSheetWindows(AppContext& app);
void preferencesWindow(AppContext& app);
void printDialog(AppContext& app);
void crashDialog(AppContext& app);
void agreementPage(AppContext& app);
void helpCard(AppContext& app);
void drawWaitingOverlay(AppContext& app);
std::string windowTitle(AppContext& app);
bool lowerSimResolution(AppContext& app);
bool recordCaughtError(AppContext& app, const std::string& message);

}  // namespace mirsel::seams
