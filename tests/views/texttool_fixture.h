// A context for the Text tool's tests: the views' fixture with the Text tool and its panel open,
// the process's font registry pointed at a scratch folder holding DejaVu Sans (regular and bold)
// and DejaVu Serif, and the edit's opening and finishing done by stand-ins that behave as the project commands'
// text editing does in what the tool relies on. Also the glyph edges of a line from fontTools.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/text.h"
#include "document/objects.h"
#include "document/textobjects.h"
#include "document/undo.h"
#include "fonts/registry.h"
#include "state/viewhelpers.h"
#include "support/testsupport.h"
#include "ui/texteditor.h"
#include "views/texttool.h"
#include "views/viewhooks.h"
#include "views_fixture.h"

namespace mirsel::viewtest {

inline const std::string kDejaVuFolder = "/usr/share/fonts/truetype/dejavu/";

// The tool's editor brought in step with the panel's text, in both directions.
inline TextEditor& syncedEditorStandIn(AppContext& app) {
  TextToolState& t = app.textTool;
  TextEditor& e = rawTextToolEditor(app);
  if (t.text != t.syncedTextToolText) {
    setEditorText(e, t.text);
    const int32_t last = int32_t(e.lines.size()) - 1;
    setCaret(e, last, int32_t(e.lines[size_t(last)].size()), false);
  } else if (editorText(e) != t.syncedTextToolText) {
    t.text = editorText(e);
  }
  t.syncedTextToolText = t.text;
  return e;
}

// Ends the edit: a text left blank goes, with its creation step while that is still the newest.
inline void finishEditStandIn(AppContext& app) {
  TextToolState& t = app.textTool;
  DocumentData& doc = *app.document;
  const DocObject o = t.editingId != 0 ? findObject(doc, t.editingId) : nullptr;
  if (o && o->kind == okText && trimSpace(o->text.text).empty()) {
    if (t.createdUndoId != 0 && undoTopId(doc) == t.createdUndoId) dropUndo(doc);
    deleteObject(doc, o->id);
  }
  t.editingId = 0;
  t.createdUndoId = 0;
  t.undoTaken = false;
  t.selecting = false;
}

// Opens a text object: the tool takes its text and settings.
inline void editObjectStandIn(AppContext& app, const DocObject& o) {
  if (!o || o->kind != okText) return;
  TextToolState& t = app.textTool;
  if (t.editingId != o->id) finishEditStandIn(app);
  t.editingId = o->id;
  const TextProps& p = o->text;
  t.text = p.text;
  t.fontFamily = p.fontFamily;
  t.size = p.size;
  t.bold = p.bold;
  t.italic = p.italic;
  t.align = p.align;
  t.charSpacing = p.charSpacing;
  t.lineSpacing = p.lineSpacing;
  t.onCurve = p.onCurve;
  t.curve = p.curve;
  t.curveOffset = p.curveOffset;
  t.curvePos = p.curvePos;
  t.weld = p.weld;
  t.signature = textSettingsSignature(t);
  syncedEditorStandIn(app);
  app.formKind = fkText;
  app.edit.toolMode = tmText;
  t.pendingBox = false;
  t.pickCurve = false;
  t.undoTaken = false;
  t.createdUndoId = 0;
}

class TextToolFixture : public ViewsFixture {
 protected:
  void SetUp() override {
    ViewsFixture::SetUp();
    root_ = testsupport::scratchPath("texttool-fonts");
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    for (const char* f : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSerif.ttf"})
      testsupport::writeFile(root_ + "/" + f, testsupport::readFile(kDejaVuFolder + f));
    fontRegistry() = FontRegistry{};
    const std::string root = root_;
    fontRegistry().folders = [root] { return std::vector<std::string>{root}; };
    ViewHooks& h = viewHooks();
    h.editTextObject = editObjectStandIn;
    h.finishTextEdit = finishEditStandIn;
    h.textToolEditor = syncedEditorStandIn;
    app.formKind = fkText;
    app.edit.toolMode = tmText;
  }
  void TearDown() override {
    fontRegistry() = FontRegistry{};
    std::filesystem::remove_all(root_);
    ViewsFixture::TearDown();
  }
  TextToolState& tool() { return app.textTool; }
  // A text object of size 10 in DejaVu Sans, added without an undo step.
  DocObject addText(const std::string& text, Vec2 at) {
    DocObject o = newTextObject(text, 10, at.x, at.y, "DejaVu Sans", false, false, taLeft);
    addObject(doc(), o);
    return o;
  }
  // The panel's once-per-frame update: a changed signature is committed, one undo step per edit.
  void liveUpdate() {
    TextToolState& t = tool();
    const std::string sig = textSettingsSignature(t);
    if (sig == t.signature) return;
    commitText(app, t, t.position.x, t.position.y, !t.undoTaken, false);
    t.undoTaken = true;
    t.signature = sig;
  }
  std::string root_;
};

struct GlyphEdges {
  std::vector<double> x;  // the left edge of each character, then the line's end
  double ascent = 0, descent = 0;
};

// fontTools' edges of one line of DejaVu Sans at the size (mm, capital height) from the anchor.
inline GlyphEdges glyphEdges(const std::string& text, double size, Vec2 anchor) {
  const std::string question = std::string("{\"font\": \"") + kDejaVuFolder + "DejaVuSans.ttf\", \"text\": \"" +
                               text + "\", \"size\": " + std::to_string(size) +
                               ", \"x\": " + std::to_string(anchor.x) + ", \"y\": " + std::to_string(anchor.y) + "}";
  const std::map<std::string, double> a =
      testsupport::askOracle(testsupport::dataPath("glyph_edges.py"), "edges", question, "glyph-edges.json");
  GlyphEdges e;
  for (size_t i = 0;; ++i) {
    const auto it = a.find("edge" + std::to_string(i));
    if (it == a.end()) break;
    e.x.push_back(it->second);
  }
  if (a.count("ascent")) e.ascent = a.at("ascent");
  if (a.count("descent")) e.descent = a.at("descent");
  return e;
}

}  // namespace mirsel::viewtest
