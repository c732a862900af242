/*
 * Answers what stock a sheet has and keeps the five stock fields of doc.job in step with the
 * active sheet. Lookups go field by field through overrideOf, taking the sheet's own value when it
 * is set and the default stock's otherwise. The stock edits write to the place the value is read
 * from and then call applyActiveSheet, which has to come last because it copies the resolved
 * result into doc.job. The lists of sheets, stocks and notes share one index, but the last two may
 * be shorter, so their sizes are checked separately.
 */
#include "document/sheets.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "document/undo.h"
#include "document/objects.h"
#include "geometry/vec.h"

namespace mirsel {

namespace {

const SheetStock* overrideOf(const DocumentData& doc, int32_t sheet) {
  if (sheet < 0 || static_cast<size_t>(sheet) >= doc.sheetStock.size()) return nullptr;
  return &doc.sheetStock[static_cast<size_t>(sheet)];
}

SheetStock* activeOverride(DocumentData& doc) {
  return const_cast<SheetStock*>(overrideOf(doc, doc.activeSheet));
}

bool hasText(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return !isAsciiSpace(c); });
}

int32_t sheetCount(const DocumentData& doc) {
  return static_cast<int32_t>(doc.sheets.size());
}

}  // namespace

// An override thickness of zero or less counts as not set.
double sheetThickness(const DocumentData& doc, int32_t sheet) {
  const SheetStock* s = overrideOf(doc, sheet);
  return s && s->thickness > 0 ? s->thickness : doc.defaultStock.thickness;
}

// Width and height fall back separately: an override of 600 by 0 over a default of 1200 by 800
// gives 600 by 800.
Vec2 sheetSize(const DocumentData& doc, int32_t sheet) {
  const SheetStock* s = overrideOf(doc, sheet);
  return {s && s->width > 0 ? s->width : doc.defaultStock.width,
          s && s->height > 0 ? s->height : doc.defaultStock.height};
}

Origin sheetOrigin(const DocumentData& doc, int32_t sheet) {
  const SheetStock* s = overrideOf(doc, sheet);
  return s && s->hasOrigin ? s->origin : doc.defaultStock.origin;
}

ZZero sheetZZero(const DocumentData& doc, int32_t sheet) {
  const SheetStock* s = overrideOf(doc, sheet);
  return s && s->hasZZero ? s->zZero : doc.defaultStock.zZero;
}

// Falls back to the job's material, which applyActiveSheet leaves alone, so switching sheets does
// not alter it.
std::string sheetMaterial(const DocumentData& doc, int32_t sheet) {
  const SheetStock* s = overrideOf(doc, sheet);
  return s && !s->material.empty() ? s->material : doc.job.material;
}

Job sheetJob(const DocumentData& doc, int32_t sheet) {
  Job j = doc.job;
  Vec2 size = sheetSize(doc, sheet);
  j.thickness = sheetThickness(doc, sheet);
  j.width = size.x;
  j.height = size.y;
  j.origin = sheetOrigin(doc, sheet);
  j.zZero = sheetZZero(doc, sheet);
  return j;
}

std::string sheetName(const DocumentData& doc, int32_t sheet) {
  if (sheet >= 0 && sheet < sheetCount(doc)) return doc.sheets[static_cast<size_t>(sheet)];
  // Widened before adding 1, so the largest int32 index cannot overflow.
  return "Sheet " + std::to_string(static_cast<int64_t>(sheet) + 1);
}

// Repeating this changes nothing, since sheetJob takes these five fields from the stock and not
// from doc.job.
void applyActiveSheet(DocumentData& doc) {
  Job j = sheetJob(doc, doc.activeSheet);
  doc.job.thickness = j.thickness;
  doc.job.width = j.width;
  doc.job.height = j.height;
  doc.job.origin = j.origin;
  doc.job.zZero = j.zZero;
}

void setActiveSheet(DocumentData& doc, int32_t sheet) {
  // With three sheets, 7 becomes 2 and -1 becomes 0. The inner max keeps the upper bound at 0 when
  // there are no sheets, as std::clamp needs bounds in order.
  doc.activeSheet = std::clamp(sheet, 0, std::max(0, sheetCount(doc) - 1));
  applyActiveSheet(doc);
}

// The given stock becomes the default, yet the active sheet's override still wins: a job 18 thick
// over an override of 12 leaves doc.job.thickness at 12.
void setJob(DocumentData& doc, const Job& job) {
  doc.job = job;
  doc.defaultStock = {job.thickness, job.width, job.height, job.origin, job.zZero};
  applyActiveSheet(doc);
}

void setStockThickness(DocumentData& doc, double thickness) {
  SheetStock* s = activeOverride(doc);
  // Without a thickness of its own the sheet uses the default, so the edit then reaches the other
  // sheets that use it too.
  if (s && s->thickness > 0)
    s->thickness = thickness;
  else
    doc.defaultStock.thickness = thickness;
  applyActiveSheet(doc);
}

void setStockSetup(DocumentData& doc, double width, double height, double thickness, Origin origin,
                   ZZero zZero) {
  setStockThickness(doc, thickness);
  SheetStock* s = activeOverride(doc);
  // The size is written as a pair: one dimension set in the override is enough to send both there.
  if (s && (s->width > 0 || s->height > 0)) {
    s->width = width;
    s->height = height;
  } else {
    doc.defaultStock.width = width;
    doc.defaultStock.height = height;
  }
  if (s && s->hasOrigin)
    s->origin = origin;
  else
    doc.defaultStock.origin = origin;
  if (s && s->hasZZero)
    s->zZero = zZero;
  else
    doc.defaultStock.zZero = zZero;
  applyActiveSheet(doc);
}

void setSheetStock(DocumentData& doc, int32_t sheet, const SheetStock& stock) {
  if (sheet < 0 || sheet >= sheetCount(doc)) return;
  if (doc.sheetStock.size() <= static_cast<size_t>(sheet))
    doc.sheetStock.resize(static_cast<size_t>(sheet) + 1);
  doc.sheetStock[static_cast<size_t>(sheet)] = stock;
  applyActiveSheet(doc);
  doc.modified = true;
}

int32_t addSheet(DocumentData& doc, const std::string& name) {
  doc.sheets.push_back(name.empty() ? "Sheet " + std::to_string(doc.sheets.size() + 1) : name);
  doc.modified = true;
  return sheetCount(doc) - 1;
}

void deleteSheet(DocumentData& doc, int32_t k, UndoStep* step) {
  if (k <= 0 || k >= sheetCount(doc)) return;
  // For k = 2, sheet 2 becomes 0, 3 becomes 2 and 1 stays 1.
  auto renumber = [k](int32_t s) { return s == k ? 0 : s > k ? s - 1 : s; };
  for (const DocObject& o : doc.objects)
    if (o->sheet == k || o->sheet > k) setObjectSheet(*o, renumber(o->sheet));
  for (size_t i = 0; i < doc.toolpaths.size(); ++i)
    if (doc.toolpaths[i]->sheet >= k) {
      ToolpathData& tp = changeToolpathUnder(doc, step, i);
      tp.sheet = renumber(tp.sheet);
    }
  size_t ki = static_cast<size_t>(k);
  doc.sheets.erase(doc.sheets.begin() + k);
  if (ki < doc.sheetStock.size()) doc.sheetStock.erase(doc.sheetStock.begin() + k);
  if (ki < doc.sheetNotes.size()) {
    std::string removed = std::move(doc.sheetNotes[ki]);
    doc.sheetNotes.erase(doc.sheetNotes.begin() + k);
    // Blank notes are dropped. Others go below the first sheet's with one empty line between, so
    // "A\n" and "B" give "A\n\nB".
    if (hasText(removed)) {
      std::string first = sheetNotesAt(doc, 0);
      while (!first.empty() && isAsciiSpace(first.back())) first.pop_back();
      if (!first.empty()) first += "\n\n";
      setNotes(doc, 0, first + removed);
    }
  }
  // A later active sheet moves down with its index, so the same sheet stays active.
  if (doc.activeSheet == k)
    doc.activeSheet = 0;
  else if (doc.activeSheet > k)
    --doc.activeSheet;
  applyActiveSheet(doc);
  doc.modified = true;
}

std::string sheetNotesAt(const DocumentData& doc, int32_t sheet) {
  if (sheet < 0) return doc.notes;
  if (static_cast<size_t>(sheet) < doc.sheetNotes.size()) return doc.sheetNotes[static_cast<size_t>(sheet)];
  return "";
}

void setNotes(DocumentData& doc, int32_t sheet, const std::string& text) {
  if (sheet < 0) {
    doc.notes = text;
  } else {
    if (sheet >= sheetCount(doc)) return;
    if (doc.sheetNotes.size() <= static_cast<size_t>(sheet))
      doc.sheetNotes.resize(static_cast<size_t>(sheet) + 1);
    doc.sheetNotes[static_cast<size_t>(sheet)] = text;
  }
  doc.modified = true;
}

bool hasNotes(const DocumentData& doc) {
  return hasText(doc.notes) || std::any_of(doc.sheetNotes.begin(), doc.sheetNotes.end(), hasText);
}

void moveSheetContents(DocumentData& doc, int32_t sheet, double dx, double dy, UndoStep* step) {
  if (std::sqrt(dx * dx + dy * dy) < 1e-12) return;
  Affine2 m = translation(dx, dy);
  for (const DocObject& o : doc.objects)
    if (o->sheet == sheet) transformObject(*o, m);
  for (size_t i = 0; i < doc.toolpaths.size(); ++i)
    if (doc.toolpaths[i]->sheet == sheet) translateToolpath(changeToolpathUnder(doc, step, i), dx, dy);
}

void translateToolpath(ToolpathData& tp, double dx, double dy) {
  for (Move& m : tp.moves) {
    m.x += dx;
    m.y += dy;
    // Arc centres are in the same coordinates as the end points; left behind, they would no longer
    // fit the moved arc.
    if (m.kind == MoveKind::arcCw || m.kind == MoveKind::arcCcw) {
      m.cx += dx;
      m.cy += dy;
    }
  }
  for (Polyline& ring : tp.clearedRegion)
    for (Vec2& p : ring) p += Vec2{dx, dy};
  markMovesChanged(tp);
}

}  // namespace mirsel
