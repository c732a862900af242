#version 330 core
/* Samplers of every kind, a depth layout, discard and the built-in functions. */
#extension GL_ARB_conservative_depth : enable
layout(depth_greater) out float gl_FragDepth;
uniform sampler2D uTex;
uniform isampler2D uIds;
uniform usampler2D uCounts;
uniform sampler2DArray uLayers;
uniform isampler2DArray uILayers;
uniform usampler2DArray uULayers;
uniform sampler2DMS uSamples;
uniform mat4 uProj;
in vec2 vUV;
flat in int vCell;
centroid in vec3 vNormal;
layout(location = 0) out vec4 fragColor;
layout(location = 1) out uvec4 fragIds;
vec4 shade(sampler2D s, vec2 uv) { return texture(s, uv); }
void main() {
  if (vCell < 0) discard;
  vec4 c = shade(uTex, vUV);
  int id = texelFetch(uIds, ivec2(gl_FragCoord.xy), 0).r;
  uint n = texelFetch(uCounts, ivec2(0), 0).r;
  vec4 l = texture(uLayers, vec3(vUV, 1.0));
  int il = texelFetch(uILayers, ivec3(vUV, 0.0), 0).g;
  uint ul = texelFetch(uULayers, ivec3(vUV, 0.0), 0).b;
  vec4 ms = texelFetch(uSamples, ivec2(1, 1), 0);
  vec3 nrm = normalize(vNormal);
  float d = clamp(dot(nrm, vec3(0.0, 0.0, 1.0)), 0.0, 1.0);
  c.rgb *= mix(0.5, 1.0, smoothstep(0.0, 1.0, d));
  fragColor = c * l * ms + vec4(float(id + il), float(n + ul), 0.0, 1.0) * 0.0;
  fragIds = uvec4(n, ul, uint(id), 1u);
  gl_FragDepth = gl_FragCoord.z * (uProj[0][0] > 0.0 ? 1.0 : 0.5);
}
