#version 330 core
// Every statement and expression form of the subset, in a vertex stage.
precision highp float;
#define TWO 2
#define HALF 0.5
#ifdef TWO
const int N = TWO + 1;
#else
const int N = 1;
#endif
const uint M = 4u;
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in ivec2 aCell;
uniform mat4 uProj;
uniform float uWeights[N];
uniform vec3 uLight;
uniform ivec2 uSize;
uniform uvec4 uMask;
out vec2 vUV;
flat out int vCell;
centroid out vec3 vNormal;
float weight(int i);
float weight(int i) { return uWeights[i]; }
void split(in vec3 p, out float a, inout vec2 b) {
  a = p.x;
  b += p.yz;
}
float sum(const float v[N]) {
  float s = 0.0;
  for (int i = 0; i < N; ++i) s += v[i];
  return s;
}
void main(void) {
  float a;
  vec2 b = vec2(0.0), c[2] = vec2[2](vec2(1.0), vec2(2.0));
  split(aPos, a, b);
  highp float w = 0.0;
  for (int i = 0; i < N; i++) {
    if (i == 1) continue;
    else if (i > 5) break;
    w += weight(i) * HALF;
  }
  for (;;) { break; }
  int k = aCell.x << 1 | aCell.y >> 1 & 3 ^ 1;
  k %= 3;
  uint u = uMask.x + M;
  u = u * 2u + 0x10u;
  bool flag = (k != 0 && !(w > 1.0)) || a <= 0.0 ^^ b.x >= 1e-3;
  float t = flag ? 1.0 : -1.0;
  vec4 p = uProj * vec4(aPos * t, 1.0);
  p.xy = p.yx;
  p.z -= 0.25;
  k++;
  --k;
  mat3 r = mat3(uProj);
  vNormal = r * normalize(uLight + vec3(float(k), float(u), float[3](1.0, 2.0, 3.0)[1]));
  vUV = aUV + c[1] + vec2(sum(float[N](uWeights[0], uWeights[1], uWeights[2]))) + vec2(uSize);
  vCell = ~k;
  gl_Position = p;
  ;
}
