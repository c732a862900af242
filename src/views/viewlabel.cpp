/*
 * Gives overlays their accent colour and label text from the context's UI, and copes with a
 * context that has none, such as one without a window.
 */
#include "views/viewlabel.h"

#include "state/appcontext.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/theme.h"

namespace mirsel {

Color viewAccent(const AppContext& app) { return app.ui ? app.ui->theme.accent : lightTheme().accent; }

void drawViewLabel(AppContext& app, Canvas& canvas, std::string_view text, Vec2 p, const Color& color) {
  if (!app.ui || !app.ui->font) return;
  drawText(canvas, *app.ui->font, text, p.x, p.y, smallFontSize(*app.ui), color);
}

}  // namespace mirsel
