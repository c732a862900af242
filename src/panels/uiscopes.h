// Scope guards for the UI's stacks: a widget id pushed, a row begun, a layout box pushed. A form
// whose command raises part-way through still leaves the stacks as it found them.
#pragma once

#include <string_view>
#include <vector>

#include "ui/context.h"

namespace mirsel {

class IdScope {
 public:
  IdScope(UiContext& ui, std::string_view label) : ui_(ui) { pushId(ui, label); }
  ~IdScope() { popId(ui_); }
  IdScope(const IdScope&) = delete;
  IdScope& operator=(const IdScope&) = delete;

 private:
  UiContext& ui_;
};

class RowScope {
 public:
  RowScope(UiContext& ui, double height, const std::vector<double>& widths) : ui_(ui) { beginRow(ui, height, widths); }
  ~RowScope() { endRow(ui_); }
  RowScope(const RowScope&) = delete;
  RowScope& operator=(const RowScope&) = delete;

 private:
  UiContext& ui_;
};

class LayoutScope {
 public:
  LayoutScope(UiContext& ui, const Rect& r) : ui_(ui) { pushLayoutRect(ui, r); }
  ~LayoutScope() { popLayout(ui_); }
  LayoutScope(const LayoutScope&) = delete;
  LayoutScope& operator=(const LayoutScope&) = delete;

 private:
  UiContext& ui_;
};

}  // namespace mirsel
