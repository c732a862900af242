/*
 * Draws the entry form of the open shape kind and turns its numbers into a path, which the Create
 * button hands to createVectorObject. On each call of shapeForm the rows write straight into the
 * panel's ShapeFormValues, the drawing tools' ViewsState and the text tool's position;
 * shapeFormPath then reads the same three places back. The rows therefore run before the footer is
 * handled, so that a click on Create uses the numbers as they stand in that frame.
 * registerShapeAndTextForms connects these forms and the text form to the form dispatch.
 */
#include "panels/shapeforms.h"

#include <algorithm>
#include <string>

#include "actions/opforms.h"
#include "geometry/path.h"
#include "panels/commandframe.h"
#include "panels/formframe.h"
#include "panels/panelsstate.h"
#include "panels/textform.h"
#include "panels/transformsubforms.h"
#include "panels/uiscopes.h"
#include "state/appcontext.h"
#include "state/units.h"
#include "state/viewhelpers.h"
#include "ui/context.h"
#include "ui/widgets.h"
#include "views/drawtools.h"
#include "views/viewsstate.h"

namespace mirsel {

namespace {

// In mm. The lower limit keeps typed sizes above zero; the upper one also bounds the corner radius
// and, with either sign, the position.
constexpr double kShapeLengthMin = 0.01, kShapeLengthMax = 100000;

struct ShapeFormText {
  const char* title;
  const char* help;
};

// The star is the default case, so any kind outside the shapes would get its text; shapeForm tests
// isShapeFormKind first.
ShapeFormText shapeFormText(FormKind kind) {
  switch (kind) {
    case FormKind::rect:
      return {"Draw Rectangle", "Drag in the 2D view (Shift = square, Alt = from centre) or enter a size and click Create."};
    case FormKind::circle: return {"Draw Circle", "Drag from the centre in the 2D view or enter a radius and click Create."};
    case FormKind::ellipse: return {"Draw Ellipse", "Drag a box in the 2D view or enter a size and click Create."};
    case FormKind::polygon:
      return {"Draw Polygon", "Drag from the centre in the 2D view (Shift = 45 degree steps) or click Create."};
    default: return {"Draw Star", "Drag from the centre in the 2D view (Shift = 45 degree steps) or click Create."};
  }
}

// Relies on the five shape kinds being consecutive in FormKind, with rect first and star last.
bool isShapeFormKind(FormKind kind) { return kind >= FormKind::rect && kind <= FormKind::star; }

// A length row of the shape forms: 100 px caption, 3 decimals in mm.
bool shapeLengthRow(AppContext& app, const std::string& caption, double& mm, double min, double max) {
  return lengthField(app, caption, mm, min, max, 3, 100 * app.ui->scale, 0, 0);
}

// A whole-number row with its own caption cell; the field is reported under its widget id.
void shapeCountRow(UiContext& ui, const std::string& caption, const std::string& id, int32_t& value) {
  RowScope row(ui, rowHeight(ui), {100 * ui.scale, -1});
  label(ui, caption);
  intField(ui, id, value, 3, 100);
  noteWidget(ui, id, ui.lastRect);
}

// Rows of the open kind alone. They bind to the stored values by reference, so an edit needs no
// separate apply step.
void shapeOwnRows(AppContext& app, ShapeFormValues& f, ViewsState& v) {
  UiContext& ui = *app.ui;
  switch (app.formKind) {
    case FormKind::rect:
      shapeLengthRow(app, "Width", f.shapeWidth, kShapeLengthMin, kShapeLengthMax);
      shapeLengthRow(app, "Height", f.shapeHeight, kShapeLengthMin, kShapeLengthMax);
      shapeLengthRow(app, "Corner radius", v.rectCornerRadius, 0, kShapeLengthMax);
      break;
    case FormKind::circle: {
      shapeLengthRow(app, "Radius", f.shapeRadius, kShapeLengthMin, kShapeLengthMax);
      // The diameter is not stored: it is derived from the radius on each draw and written back
      // just when its own row reports a change. A radius of 20 shows 40; typing 50 there makes the
      // radius 25.
      double diameter = 2 * f.shapeRadius;
      if (shapeLengthRow(app, "Diameter", diameter, kShapeLengthMin, kShapeLengthMax)) f.shapeRadius = diameter / 2;
      break;
    }
    case FormKind::ellipse:
      shapeLengthRow(app, "Width", f.shapeWidth, kShapeLengthMin, kShapeLengthMax);
      shapeLengthRow(app, "Height", f.shapeHeight, kShapeLengthMin, kShapeLengthMax);
      break;
    case FormKind::polygon:
      shapeCountRow(ui, "Sides", "sides", v.polygonSides);
      shapeLengthRow(app, "Radius", f.shapeRadius, kShapeLengthMin, kShapeLengthMax);
      break;
    default:
      shapeCountRow(ui, "Points", "points", v.starPoints);
      shapeLengthRow(app, "Outer radius", f.shapeRadius, kShapeLengthMin, kShapeLengthMax);
      numberRow(ui, "Inner radius", v.starInnerPercent, 1, 99, 5, 1, "%", 100 * ui.scale);
      break;
  }
}

}  // namespace

ShapeFormValues& shapeFormValues(AppContext& app) { return panelsOf(app).shapeForms; }

Path shapeFormPath(AppContext& app) {
  const ShapeFormValues& f = shapeFormValues(app);
  const ViewsState& v = viewsOf(app);
  const Vec2 at = app.textTool.position;
  switch (app.formKind) {
    case FormKind::rect:
    case FormKind::ellipse: {
      const double w = f.shapeWidth, h = f.shapeHeight;
      // The box is first laid around the position, then moved so that its anchor point lands
      // there. With the position at (100, 50) and a size of 50 x 30, the centred box starts at
      // (75, 35). If the anchor is that corner, x = 75 + 100 - 75 = 100 and y = 35 + 50 - 35 = 50;
      // if it is the centre, x and y stay 75 and 35.
      const Bounds centred{at.x - w / 2, at.y - h / 2, at.x + w / 2, at.y + h / 2};
      const Vec2 anchor = anchorPoint(centred, f.shapeAnchor);
      const double x = centred.minX + at.x - anchor.x, y = centred.minY + at.y - anchor.y;
      if (app.formKind == FormKind::ellipse) return ellipsePath(x + w / 2, y + h / 2, w / 2, h / 2);
      return v.rectCornerRadius > 0 ? roundedRectPath(x, y, w, h, v.rectCornerRadius) : rectPath(x, y, w, h);
    }
    case FormKind::circle: return circlePath(at.x, at.y, f.shapeRadius);
    // The count lives with the drawing tools, so it is limited again here and does not depend on
    // the form's field having run.
    case FormKind::polygon: return polygonPath(at.x, at.y, f.shapeRadius, std::clamp(v.polygonSides, 3, 100), 0);
    case FormKind::star: {
      // The percentage is taken of the outer radius: 20 mm at 50 % gives an inner radius of 10 mm.
      const double inner = f.shapeRadius * std::clamp(v.starInnerPercent, 1.0, 99.0) / 100;
      return starPath(at.x, at.y, f.shapeRadius, inner, std::clamp(v.starPoints, 3, 100), 0);
    }
    default: return {};
  }
}

bool shapeForm(AppContext& app) {
  if (!app.ui || !isShapeFormKind(app.formKind)) return false;
  UiContext& ui = *app.ui;
  ShapeFormValues& f = shapeFormValues(app);
  ViewsState& v = viewsOf(app);
  const ShapeFormText text = shapeFormText(app.formKind);
  formHelpButton(app, text.title, text.help);
  shapeOwnRows(app, f, v);
  separator(ui);
  label(ui, "Centre / anchor position", 0, 0, TextTone::normal, true);
  Vec2& at = app.textTool.position;
  shapeLengthRow(app, "X", at.x, -kShapeLengthMax, kShapeLengthMax);
  shapeLengthRow(app, "Y", at.y, -kShapeLengthMax, kShapeLengthMax);
  // The other three shapes are built around the position itself, so an anchor would have no effect
  // on them.
  if (app.formKind == FormKind::rect || app.formKind == FormKind::ellipse) anchorPicker(app, f.shapeAnchor);
  const FormFooter footer = formCloseButton(app, "Create", true, false);
  if (footer.primaryClicked) {
    // Built after all rows have run, from the values they just stored; an empty path creates no
    // object.
    const Path path = shapeFormPath(app);
    // The shape forms have the numbers of their drawing tools.
    if (!path.verts.empty())
      createVectorObject(app, path, toolModeName(static_cast<ToolMode>(formKindIndex(app.formKind))), true);
  }
  if (footer.closeClicked) closeForm(app);
  return true;
}

void registerShapeAndTextForms(AppContext& app) {
  for (FormKind kind : {FormKind::rect, FormKind::circle, FormKind::ellipse, FormKind::polygon, FormKind::star})
    setFormDrawer(app, kind, shapeForm);
  setFormDrawer(app, FormKind::text, textForm);
}

}  // namespace mirsel
