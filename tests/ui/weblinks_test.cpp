// Web addresses picked out of text, and the value of a number field while it is typed.
#include <gtest/gtest.h>

#include "ui/widgets.h"
#include "support/ui/widget_helpers.h"

namespace mirsel::uitest {
namespace {

using Urls = std::vector<std::string>;

TEST(FindUrls, Cases) {
  struct Case {
    std::string text;
    Urls urls;
  };
  const std::vector<Case> cases = {
      {"See https://example.com/a.", {"https://example.com/a"}},
      {"(see http://x.org/p?q=1).", {"http://x.org/p?q=1"}},
      {"one http://a.b, two https://c.d!\tthree", {"http://a.b", "https://c.d"}},
      {"bare http:// and https:// and http://a here", {}},
      {"two http://ab", {"http://ab"}},
      {"https://a", {"https://a"}},
      {"HTTP://EXAMPLE.COM Https://x.y", {}},
      {"httpd and https-thing then http://q.r", {"http://q.r"}},
      {"httphttp://a.bc", {}},  // the candidate runs to the space and does not start with a prefix
      {"x http://a.b/c:;?!),.", {"http://a.b/c"}},
      {"http://a.b\nhttp://c.d\rhttp://e.f\vhttp://g.h\fhttp://i.j",
       {"http://a.b", "http://c.d", "http://e.f", "http://g.h", "http://i.j"}},
      {"", {}},
      {"http", {}},
      {"...http://", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(findUrls(c.text), c.urls) << c.text;
}

class EditingValue : public BoxFixture {
 protected:
  WidgetId field() { return widgetId(*ui, "len"); }
  void run(const std::vector<InputEvent>& events) {
    inBox({10, 10, 300, 580}, events,
          [&] { numberField(*ui, "len", value, -1000, 1000, 1, 2, "", 0); });
  }
  double value = 12;
};

TEST_F(EditingValue, OnlyWhileFocusedAndEditing) {
  // Not focused: nothing, whatever the field's state says.
  run({});
  EXPECT_FALSE(editingNumberValue(*ui, field(), 12, false).ok);
  fieldState(*ui, field()).editing = true;
  fieldState(*ui, field()).editText = "5";
  EXPECT_FALSE(editingNumberValue(*ui, field(), 12, false).ok);
  fieldState(*ui, field()).editing = false;
  // Focused but not editing.
  ui->focusId = field();
  EXPECT_FALSE(editingNumberValue(*ui, field(), 12, false).ok);
  ui->focusId = 0;

  run({pressAt(50, 20)});
  run({releaseAt(50, 20), keyEvent(Key::a, modControl)});
  NumberResult r = editingNumberValue(*ui, field(), 12, false);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.value, 12);
  struct Case {
    std::u32string typed;
    double current;
    bool inches;
    bool ok;
    double value;
  };
  ui->numberNames = {{"x", 100}};
  const std::vector<Case> cases = {
      {U"2*3", 12, false, true, 6},  {U"2*", 12, false, false, 0},
      {U"=*2", 7, false, true, 14},   // current is the expression's previous value
      {U"x/4", 12, false, true, 25},  // the context's named values
      {U"50.8mm", 0, true, true, 2},  // in an inch field
      {U"", 12, false, false, 0},
  };
  for (const Case& c : cases) {
    std::vector<InputEvent> events{keyEvent(Key::a, modControl), keyEvent(Key::del)};
    for (const InputEvent& e : typed(c.typed)) events.push_back(e);
    run(events);
    r = editingNumberValue(*ui, field(), c.current, c.inches);
    EXPECT_EQ(r.ok, c.ok) << std::string(c.typed.begin(), c.typed.end());
    EXPECT_DOUBLE_EQ(r.value, c.value) << std::string(c.typed.begin(), c.typed.end());
  }
  EXPECT_EQ(value, 12);  // nothing was committed
  // A state of another kind under the id is neither read nor replaced.
  ui->states[77] = std::make_shared<PopupState>();
  ui->focusId = 77;
  EXPECT_FALSE(editingNumberValue(*ui, 77, 0, false).ok);
  EXPECT_NE(dynamic_cast<PopupState*>(ui->states[77].get()), nullptr);
}

}  // namespace
}  // namespace mirsel::uitest
