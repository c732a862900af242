// The Material Database window: the list with New and Delete, the editor of the selected material
// (name, appearance, price, notes, how many tools have their own values, a swatch) and the footer.
#include "dialogs/materialdb.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "dialogs/dialogsstate.h"
#include "dialogs/tooldb.h"
#include "document/document.h"
#include "quotes/shoprates.h"
#include "state/appcontext.h"
#include "state/links.h"
#include "state/settings.h"
#include "tools/material.h"
#include "ui/canvas.h"
#include "ui/dialogs.h"
#include "ui/numbers.h"
#include "ui/scroll.h"
#include "ui/widgets.h"

namespace mirsel {

// Creates the record on the first call and keeps it in DialogsState, so the reference returned
// here stays the same object from frame to frame. The window member starts out null and is only
// made by openMaterialDatabase.
MaterialDbState& materialDbOf(AppContext& app) {
  DialogsState& dialogs = dialogsOf(app);
  if (!dialogs.materialDb) dialogs.materialDb = std::make_shared<MaterialDbState>();
  return *dialogs.materialDb;
}

void openMaterialDatabase(AppContext& app) {
  MaterialDbState& st = materialDbOf(app);
  if (!st.window) st.window = std::make_shared<DialogState>();
  st.window->open = true;
  st.window->placed = false;
  st.detailShown = false;
  // The library may have shrunk since the window was last open, so a selection past its end goes
  // back to the first material. With an empty library it becomes 0, which the window checks again
  // before it draws the editor.
  if (st.selected >= int32_t(app.materials.size())) st.selected = 0;
}

// Compares the open flag with the one stored by the previous call, then stores the new one. The
// answer is therefore used up by asking: a second caller in the same frame would get false.
bool materialDatabaseClosed(AppContext& app) {
  MaterialDbState& st = materialDbOf(app);
  const bool open = st.window && st.window->open;
  const bool closed = st.wasOpen && !open;
  st.wasOpen = open;
  return closed;
}

void renameMaterialEverywhere(AppContext& app, const std::string& oldName, const std::string& newName) {
  // Materials are referred to by name, not by pointer or index, so each holder of the old name has
  // to be rewritten. Null tools are skipped, and a tool without values for the old name gives -1
  // and is left alone.
  for (const Tool& t : app.tools) {
    const int32_t i = t ? findToolRates(*t, oldName) : -1;
    if (i >= 0) t->rates[size_t(i)].material = newName;
  }
  // The tools belong to the context and are renamed even when no document is open; the job and the
  // sheet stock exist only inside a document.
  if (!app.document) return;
  if (app.document->job.material == oldName) app.document->job.material = newName;
  for (SheetStock& stock : app.document->sheetStock)
    if (stock.material == oldName) stock.material = newName;
}

namespace {

// Removes the selected material and every tool's own values for it; the last one stays.
void matdbDeleteSelected(AppContext& app, MaterialDbState& st) {
  const int32_t count = int32_t(app.materials.size());
  if (count < 2 || st.selected < 0 || st.selected >= count) return;
  // Copied, because the erase below drops the library's pointer to the material while the name is
  // needed to clean up the tools.
  const std::string name = app.materials[size_t(st.selected)]->name;
  for (const Tool& t : app.tools)
    if (t) removeToolRates(*t, name);
  app.materials.erase(app.materials.begin() + st.selected);
  const int32_t left = count - 1;
  // Keeps the selection on the same row, which now holds the next material, or moves it up when
  // the last row went. With 3 materials and row 2 selected, left is 2 and the selection becomes
  // min(2, 1) = 1.
  st.selected = std::min(st.selected, left - 1);
  ToolDbState& db = toolDbOf(app);
  // The Tool Database keeps its own index. A value equal to left is still accepted and a larger
  // one falls back to 0: with 2 materials left, 2 stays and 3 becomes 0.
  if (db.materialIndex > left) db.materialIndex = 0;
}

void matdbList(AppContext& app, MaterialDbState& st, const Rect& column, bool narrow) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const double rh = rowHeight(ui);
  // Leaves room under the list for one row of buttons with a gap of 6 above and below. At scale 1,
  // with a column 400 high and rows of 28, the list gets 360 and the buttons run from 366 to 394.
  const Rect area{column.x, column.y, column.w, std::max(column.h - rh - 12 * s, 0.0)};
  beginScroll(ui, "matlist", area, {0, 0, 0, 0}, false);
  const Rect inner = layoutRect(ui);
  pushLayoutRect(ui, {inner.x + 4 * s, inner.y, std::max(inner.w - 4 * s, 0.0), inner.h});
  for (size_t i = 0; i < app.materials.size(); ++i) {
    const std::string& name = app.materials[i]->name;
    // Each row uses the widget id "mat", so the index is what tells them apart. Two materials may
    // share a name, as they do after New is pressed twice.
    pushIdIndex(ui, int64_t(i));
    const bool clicked =
        listItem(ui, "mat", name, int32_t(i) == st.selected, Icon::materialDb, 0, ui.theme.textMuted, 0).clicked;
    popId(ui);
    if (clicked) {
      st.selected = int32_t(i);
      if (narrow) st.detailShown = true;
    }
    noteWidget(ui, name, ui.lastRect);
  }
  popLayout(ui);
  endScroll(ui, "matlist");
  pushLayoutRect(ui, {column.x, area.y + area.h + 6 * s, column.w, rh});
  beginRow(ui, rh, {-1, -1});
  // The buttons come after the loop, so adding or erasing an entry cannot disturb the iteration.
  // The list shows the change on the next frame, while an editor drawn beside it uses the new
  // selection in this one.
  if (button(ui, "New")) {
    Material m = std::make_shared<MaterialData>();
    m->name = "New material";
    app.materials.push_back(m);
    st.selected = int32_t(app.materials.size()) - 1;
    if (narrow) st.detailShown = true;
  }
  if (button(ui, "Delete", ButtonKind::danger)) matdbDeleteSelected(app, st);
  endRow(ui);
  popLayout(ui);
}

// "This job's sheet (W x H x T): price" for the open job's stock.
std::string matdbSheetPriceText(const AppContext& app, const Material& m) {
  // Without a document the price is worked out for the sheet of a default job, so the line can be
  // shown at any time.
  const Job job = app.document ? app.document->job : initJob();
  const double w = job.width, h = job.height, t = job.thickness;
  // Only the printed sizes are converted and rounded. The cost is computed from the job's stored
  // width, height and thickness.
  return "This job's sheet (" + formatNumber(toJobUnits(job, w), 1) + " x " + formatNumber(toJobUnits(job, h), 1) +
         " x " + formatJobLength(job, t, 2) + "): " + moneyText(app.settings.quoting.rates, materialCost(m, w, h, t));
}

void matdbEditor(AppContext& app, const Material& m) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  // Must be a copy and not a reference: the text row edits m->name in place, and the old name is
  // needed to find the tools, job and sheets that use it.
  const std::string before = m->name;
  dialogTextRow(ui, "Name", "matname", m->name, 100 * s);
  if (m->name != before) renameMaterialEverywhere(app, before, m->name);
  int32_t skin = materialSkinIndex(m->skin);
  if (comboRow(ui, "Appearance", skin, materialSkinNames(), 100 * s)) m->skin = MaterialSkin(skin);
  std::vector<std::string> units;
  // The combo works with list positions while priceBy is cast straight to an index and back. That
  // holds only while noPrice is 0 and the units up to perBoardFoot follow one another without
  // gaps.
  for (int i = int(PriceUnit::noPrice); i <= int(PriceUnit::perBoardFoot); ++i) units.push_back(priceUnitName(PriceUnit(i)));
  int32_t priceBy = int32_t(m->priceBy);
  if (comboRow(ui, "Priced", priceBy, units, 100 * s)) m->priceBy = PriceUnit(priceBy);
  // Choosing no price hides these rows but does not clear m->price, so the old figure is there
  // again when a unit is picked. The price row comes first, so the sheet text uses the value just
  // typed.
  if (m->priceBy != PriceUnit::noPrice) {
    numberRow(ui, "Price", m->price, 0, 1e9, 1, 2, app.settings.quoting.rates.currency, 100 * s);
    const std::string sheet = matdbSheetPriceText(app, m);
    label(ui, sheet);
    noteWidget(ui, sheet, ui.lastRect);
  }
  dialogTextRow(ui, "Notes", "matnotes", m->notes, 100 * s);
  // Counted by name after any rename above has reached the tools, so the number stays right on the
  // frame where the name changes.
  int32_t own = 0;
  for (const Tool& t : app.tools)
    if (t && findToolRates(*t, m->name) >= 0) ++own;
  notedParagraph(ui,
            std::to_string(own) +
                " tool(s) have their own cutting values for this material (set them in the Tool Database). The "
                "others use their defaults.",
            TextTone::muted, 0, {});
  const Rect swatch = nextRect(ui, 60 * s, 0);
  const std::array<float, 3> c = skinBaseColor(m->skin);
  fillRoundRect(*ui.canvas, swatch, cornerRadius(ui), makeColor(c[0], c[1], c[2], 1));
  strokeRoundRect(*ui.canvas, swatch, cornerRadius(ui), 1, ui.theme.border);
  noteWidget(ui, "matswatch", swatch);
}

void matdbFooter(AppContext& app, MaterialDbState& st, bool sideBySide) {
  UiContext& ui = *app.ui;
  dialogFooter(ui, 0);
  beginRow(ui, rowHeight(ui), {-1, 90 * ui.scale});
  // The path is shown only when there is width for it. The empty label in the other case still
  // takes the first cell, which keeps Close in the fixed cell at the right.
  if (sideBySide) pathLinkLabel(app, "Materials are saved to " + configDir(), TextTone::muted);
  else
    label(ui, "");
  if (button(ui, "Close", ButtonKind::primary)) st.window->open = false;
  endRow(ui);
}

}  // namespace

void materialDatabaseWindow(AppContext& app) {
  MaterialDbState& st = materialDbOf(app);
  if (!st.window || !st.window->open || !app.ui) return;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  if (!beginDialog(ui, "materials", "Material Database", st.window, 640 * s, 460 * s, kStandardDialog)) return;
  const Rect r = dialogContentRect(ui);
  const MasterDetailLayout md = masterDetail(ui, r, 220 * s, 12 * s, 480 * s, st.detailShown, "Materials");
  // Both panes visible means the wide layout. With only one visible, a click in the list must also
  // switch to the editor, which is why matdbList gets the opposite of this flag.
  const bool sideBySide = md.showList && md.showDetail;
  if (md.showList) matdbList(app, st, md.list, !sideBySide);
  if (md.showDetail) {
    beginScroll(ui, "mateditor", md.detail, {0, 0, 0, 0}, false);
    const Rect content = layoutRect(ui);
    pushLayoutRect(ui, {content.x, content.y, std::max(content.w - 12 * s, 0.0), content.h});
    // The list runs first and may have moved the selection or deleted a material, so the index is
    // checked here, just before use.
    if (st.selected >= 0 && st.selected < int32_t(app.materials.size()))
      matdbEditor(app, app.materials[size_t(st.selected)]);
    popLayout(ui);
    endScroll(ui, "mateditor");
  }
  // Moves the cursor to the bottom of the content, so the footer's position does not depend on how
  // far the list or the editor reached.
  setLayoutCursorY(ui, r.y + r.h);
  matdbFooter(app, st, sideBySide);
  endDialog(ui);
}

}  // namespace mirsel
