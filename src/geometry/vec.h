// Constructors and the operations on vectors, affine transforms, GPU matrices, boxes and screen
// rectangles that are more than plain arithmetic. Nothing here fails: singular input gives the
// identity or an unchanged value.
#pragma once

#include <string>
#include <vector>

#include "geometry/types.h"

namespace mirsel {

// "(x, y)" and "(x, y, z)" in the one float text form.
std::string formatVec2(Vec2 v);
std::string formatVec3(Vec3 v);

// Affine transforms. mulAffine(m, n) applies n first, then m.
Affine2 identityAffine();
Affine2 translation(double tx, double ty);
Affine2 scaling(double sx, double sy);
Affine2 rotation(double angle);
Affine2 rotationAbout(double angle, double cx, double cy);
Affine2 scalingAbout(double sx, double sy, double cx, double cy);
Affine2 mulAffine(const Affine2& m, const Affine2& n);
// The identity when the determinant's magnitude is below 1e-300.
Affine2 invertAffine(const Affine2& m);
bool isMirrored(const Affine2& m);
double scaleFactor(const Affine2& m);
Affine2 copyAffine(const Affine2& m);

// GPU matrices: computed in float64, each element rounded to float32 when stored.
Mat4 mat4Identity();
Mat4 translation3(double x, double y, double z);
Mat4 scaling3(double x, double y, double z);
Mat4 rotationZ(double angle);
Mat4 ortho(double left, double right, double bottom, double top, double nearZ, double farZ);
Mat4 perspective(double fovy, double aspect, double nearZ, double farZ);
Mat4 lookAt(Vec3 eye, Vec3 target, Vec3 up);
Mat4 mulMat4(const Mat4& a, const Mat4& b);
// The identity when the determinant's magnitude is below 1e-20.
Mat4 invertMat4(const Mat4& m);
// m applied to (x, y, z, 1), divided by w unless |w| <= 1e-12.
Vec3 projectPoint(const Mat4& m, double x, double y, double z);

// Boxes, rectangles and scalars.
Bounds emptyBounds();
Bounds boundsOfPoints(Vec2 p, Vec2 q);
Bounds copyBounds(const Bounds& b);
Bounds3 emptyBounds3();
Rect copyRect(const Rect& r);
Rect intersectRect(const Rect& r, const Rect& s);
Rect clampRectInside(const Rect& r, const Rect& outer);
// A place for r, as near its own as the search finds, that overlaps none of placed.
Rect placeLabelRect(const Rect& r, const std::vector<Rect>& placed, const Rect& outer, double step);
double normDegrees(double angle);
double smoothstep(double edge0, double edge1, double x);

}  // namespace mirsel
