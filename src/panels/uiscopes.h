// Scope guards for the UI's stacks: a widget id pushed, a row begun, a layout box pushed. A form
// whose command raises part-way through still leaves the stacks as it found them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/context.h"

namespace mirsel {

class IdScope {
 public:
  IdScope(UiContext& ui, std::string_view label) : ui_(ui) { pushId(ui, label); }
  // The id of the index'th entry of a list.
  IdScope(UiContext& ui, int64_t index) : ui_(ui) { pushIdIndex(ui, index); }
  ~IdScope() { popId(ui_); }
  IdScope(const IdScope&) = delete;
  IdScope& operator=(const IdScope&) = delete;

 private:
  UiContext& ui_;
};

class RowScope {
 public:
  RowScope(UiContext& ui, double height, std::span<const double> widths) : ui_(ui) { beginRow(ui, height, widths); }
  RowScope(UiContext& ui, double height, std::initializer_list<double> widths) : ui_(ui) { beginRow(ui, height, widths); }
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

// The help section of a form while it is drawn; the one found before is put back at the end.
class HelpSectionScope {
 public:
  HelpSectionScope(UiContext& ui, std::string section) : ui_(ui), before_(std::move(ui.contextLabel)) {
    ui.contextLabel = std::move(section);
  }
  ~HelpSectionScope() { ui_.contextLabel = std::move(before_); }
  HelpSectionScope(const HelpSectionScope&) = delete;
  HelpSectionScope& operator=(const HelpSectionScope&) = delete;

 private:
  UiContext& ui_;
  std::string before_;
};

}  // namespace mirsel
