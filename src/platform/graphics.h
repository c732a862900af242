// Graphics start-up: the main window and its graphics backend are started together, trying the
// supported backends in an order made from MIRSEL_GRAPHICS, the start-up markers of earlier runs
// and the "graphics" setting, and ending with the fatal-error box when none starts.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "gpu/gpu.h"
#include "platform/window.h"

namespace mirsel {

// The GPU layer names the two backends it has; the other two exist as names and setting words only.
inline constexpr GpuBackendKind gbMetal = static_cast<GpuBackendKind>(2);
inline constexpr GpuBackendKind gbWebGPU = static_cast<GpuBackendKind>(3);

// "OpenGL", "Vulkan", "Metal", "WebGPU".
std::string_view gpuBackendName(GpuBackendKind kind);
// "opengl", "vulkan", "metal", "webgpu"; empty outside 0..3.
std::string_view backendSettingName(GpuBackendKind kind);
// Trimmed and lower-cased: "gl", "opengl", "gles", "webgl", "webgl2", "vk", "vulkan", "metal", "webgpu".
std::optional<GpuBackendKind> parseBackendName(std::string_view text);
// The supported backend that the text names.
std::optional<GpuBackendKind> parseBackendSetting(std::string_view text);
std::vector<GpuBackendKind> supportedBackends();
bool isSoftwareRenderer(std::string_view renderer);

extern const char* const driverAdvice;

// The notes shown after the application set-up, and the status-line text.
extern std::vector<std::string> graphicsNotes;
extern std::string graphicsStatus;
// The program's version text, written into "graphics-failed" beside each failed backend.
extern std::string programVersionText;

// The backends to try, in order (reads and may rewrite the marker files in the folder).
std::vector<GpuBackendKind> graphicsOrder(const std::string& configFolder);
// The backends that "graphics-failed" lists for this version.
std::vector<GpuBackendKind> failedBackends(const std::string& configFolder);

// No backend could start; the text, for the fatal-error box, says why each one failed.
class GraphicsStartError : public GpuStartError {
 public:
  using GpuStartError::GpuStartError;
};

// Opens the main window with the first backend that starts. When none does, GraphicsStartError:
// the caller shows the fatal-error box (no window is open then) and ends the process.
WindowRef startGraphics(const std::string& title, int32_t width, int32_t height, bool maximized);

// The application's settings as the start-up sees them.
struct SettingsAccess {
  std::function<std::string(const std::string& key)> get;
  std::function<void(const std::string& key, const std::string& value)> set;
  std::function<void()> save;
};
using StatusSink = std::function<void(const std::string& message)>;
// The notice's `shown` is run by the caller once the notice has been drawn where the user sees it.
using NoticeSink =
    std::function<void(const std::string& title, const std::string& text, std::function<void()> shown)>;

// Tells the user once, after the set-up, what the start-up had to do and whether a software
// rasteriser draws. `renderer` is the name the GPU layer reported. The software renderer counts as
// warned about ("softwareWarned") only when its notice was shown.
void warnSoftwareRenderer(const std::string& renderer, const SettingsAccess& settings, const StatusSink& setStatus,
                          const NoticeSink& showNotice);
// Stores the preferred backend's word and forgets the failures of earlier starts.
void setGraphicsPreference(const SettingsAccess& settings, const std::string& word);

}  // namespace mirsel
