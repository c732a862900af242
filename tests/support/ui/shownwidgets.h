// The widgets a scripted frame reported (label and place, in drawing order), and the lookups the
// window tests make in them. A fixture fills `shown` from the context's widget report.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/context.h"

namespace mirsel::uitest {

struct ShownWidgets {
  std::vector<std::pair<std::string, Rect>> shown;

  // Reports every widget the context draws into `shown`.
  void recordShown(UiContext& ui) {
    ui.widgetRectReport = [this](const std::string&, const std::string& label, const Rect& r) {
      shown.emplace_back(label, r);
    };
  }
  bool has(const std::string& label) const {
    return std::any_of(shown.begin(), shown.end(), [&](const auto& s) { return s.first == label; });
  }
  size_t count(const std::string& label) const {
    return size_t(std::count_if(shown.begin(), shown.end(), [&](const auto& s) { return s.first == label; }));
  }
  // The place of the index-th widget drawn under the label.
  Rect at(const std::string& label, size_t index = 0) const {
    for (const auto& [l, r] : shown)
      if (l == label && index-- == 0) return r;
    ADD_FAILURE() << label << " not drawn";
    return {};
  }
  // The last one: a row's field comes after its caption, a list's entries after the row.
  Rect atLast(const std::string& label) const {
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
      if (it->first == label) return it->second;
    ADD_FAILURE() << label << " not drawn";
    return {};
  }
};

}  // namespace mirsel::uitest
