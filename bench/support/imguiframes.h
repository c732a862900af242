// The timing loop of a Dear ImGui benchmark with no renderer: a few frames first (glyphs built,
// windows sized), then the timed frames, the last frame's vertex count as a counter, and the context
// released.
#pragma once

#include <benchmark/benchmark.h>

#include <imgui/imgui.h>

template <class Frame>
void timeImGuiFrames(benchmark::State& state, Frame&& frame) {
  for (int i = 0; i < 3; ++i) frame();
  for (auto _ : state) frame();
  state.counters["vertices"] = double(ImGui::GetDrawData()->TotalVtxCount);
  ImGui::DestroyContext();
}
