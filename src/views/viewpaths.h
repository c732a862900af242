// The paths of a design object as objectPaths lists them (a path, a text's outlines, a group's
// members' paths in order), visited in place: the hit tests and snapping run on every pointer move
// and must not copy every path they look at.
#pragma once
#include "document/document.h"

namespace mirsel {

template <class Fn>
void forEachObjectPath(const DocObjectData& obj, Fn&& fn) {
  switch (obj.kind) {
    case ObjKind::path:
      fn(obj.path);
      break;
    case ObjKind::text:
      for (const Path& p : obj.paths) fn(p);
      break;
    case ObjKind::group:
      for (const DocObject& c : obj.children)
        if (c) forEachObjectPath(*c, fn);
      break;
    default:
      break;
  }
}

}  // namespace mirsel
