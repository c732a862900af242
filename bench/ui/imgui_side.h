// What the UI benchmarks share: the one X11 window whose OpenGL context they draw in, and the set-up,
// draw-call count and shutdown of the Dear ImGui side measured beside the Canvas.
#pragma once

#include <memory>
#include <string>

#include "imgui.h"
#include "imgui_impl_opengl3.h"
#include "gpu/gpu.h"
#include "platform/x11lib.h"
#include "platform/x11window.h"

namespace mirsel::benchui {

// Opens the window on first use (DISPLAY needs GLX) and makes its context current.
inline void ensureWindow(const char* title, int width, int height) {
  static std::shared_ptr<X11Window> window = [&] {
    bindX11Libraries();
    setMesaOverrides();
    return createX11Window(title, width, height, false);
  }();
  window->makeCurrent();
}

// A Dear ImGui context of the display size with one font, its OpenGL 3 backend started.
inline ImFont* startImGui(int width, int height, const char* fontPath, float size) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(float(width), float(height));
  io.IniFilename = nullptr;
  ImFont* font = io.Fonts->AddFontFromFileTTF(fontPath, size);
  ImGui_ImplOpenGL3_Init("#version 330 core");
  return font;
}

inline int imguiDrawCalls(const ImDrawData* data) {
  int draws = 0;
  for (int i = 0; i < data->CmdListsCount; ++i) draws += data->CmdLists[i]->CmdBuffer.Size;
  return draws;
}

// Ends the ImGui frame: counts its draw calls and vertices and draws it into the target over the
// benchmarks' light grey.
inline void renderImGuiInto(GpuTarget target, int& draws, int& vertices) {
  ImGui::Render();
  ImDrawData* data = ImGui::GetDrawData();
  draws = imguiDrawCalls(data);
  vertices = data->TotalVtxCount;
  gpuBeginTarget(target, clearColor(0.9, 0.9, 0.92, 1, false));
  ImGui_ImplOpenGL3_RenderDrawData(data);
  gpuEndTarget(nullptr);
}

inline void stopImGui() {
  ImGui_ImplOpenGL3_Shutdown();
  ImGui::DestroyContext();
}

}  // namespace mirsel::benchui
