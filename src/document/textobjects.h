// Text objects of the design: their outlines kept in step with their text and font, new text
// objects, conversion into path objects, and the fonts a design asks for that this machine lacks.
#pragma once

#include <string>
#include <vector>

#include "document/document.h"

namespace mirsel {

struct FontRegistry;

// The font reference for a text object: its stored file when that exists, else the best file of
// its family, else the default font.
std::string textFontRef(const TextProps& props);
void buildTextPaths(DocObjectData& object);
// The same over the fonts of the registry given: a worker thread builds outlines from its own copy,
// as the process's registry belongs to the main thread.
std::string textFontRef(const TextProps& props, FontRegistry& fonts);
void buildTextPaths(DocObjectData& object, FontRegistry& fonts);
DocObject newTextObject(const std::string& text, double size, double anchorX, double anchorY,
                        const std::string& fontFamily, bool bold, bool italic, TextAlign align);
std::string missingFontName(const TextProps& props);
std::vector<std::string> missingFonts(const std::vector<DocObject>& objects);
std::vector<DocObject> textOutlineObjects(const DocObjectData& object);

struct TextCurveFrame {
  bool found = false;
  Vec2 point;
  Vec2 direction;
};
TextCurveFrame textCurveFrame(const TextProps& props);

}  // namespace mirsel
