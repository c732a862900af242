// The texture functions: sampling with an implicit or explicit level, fetching texels and asking a
// texture's size, each checked against what the sampler's type allows.
#include <cstdint>
#include <string>
#include <vector>

#include "shaders/codegen_internal.h"

namespace mirsel {

namespace {

// Emits the SPIR-V for texture(), textureLod(), texelFetch() and textureSize(). emitTextureCall
// reads the coordinate count and the texel's kind from the sampler's type name, loads the sampler,
// generates the other arguments in written order and then branches on the function's name. Fetches
// and size queries work on the image taken out of the loaded sampler, while sampling uses the
// loaded value itself.
bool textureEndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

ShaderValue emitTextureCall(CodeGen& cg, const Expr& call) {
  const std::string& name = call.text;
  const int32_t line = call.line;
  if (call.children.size() < 2) fail(line, name + "() takes more arguments");
  const ShaderSymbol sampler = samplerArgument(cg, *call.children[0]);
  const ShaderType& st = sampler.type;
  const std::string& sn = st.samplerName;
  const bool arrayed = textureEndsWith(sn, "Array");
  const bool multisampled = textureEndsWith(sn, "MS");
  // An array texture needs a third component for the layer: sampler2DArray gives 3, sampler2D
  // gives 2.
  const int32_t coordSize = arrayed ? 3 : 2;
  const ScalarKind sampledKind = sn[0] == 'u' ? scUint : sn[0] == 'i' ? scInt : scFloat;
  if (multisampled && name != "texelFetch") fail(line, name + "() of a " + typeName(st));
  cg.line = line;
  const ShaderValue sampled = emitValue(cg, spvOpLoad, st, {sampler.pointerId});
  std::vector<ShaderValue> args;
  for (size_t i = 1; i < call.children.size(); ++i) args.push_back(genExpr(cg, *call.children[i]));
  // An argument may itself be a texture call on another line, which moves cg.line, so it is set
  // again.
  cg.line = line;
  // OpImage is emitted only when this is called, so the sampling paths carry no unused
  // instruction.
  const auto image = [&] { return emitInstruction(cg, spvOpImage, imageTypeId(cg, st), {sampled.id}); };

  if (name == "texelFetch") {
    if (args.size() != 2) fail(line, "texelFetch() takes a sampler, a texel and a level (or which sample)");
    const ShaderType& tt = args[0].type;
    if ((tt.kind != scInt && tt.kind != scUint) || !isVectorType(tt) || tt.rows != coordSize) {
      fail(line, "texelFetch()'s texel: a " + typeName(tt));
    }
    const uint32_t img = image();
    const ShaderValue texel = convertKind(cg, args[0], scInt, line);
    const ShaderValue third = convertKind(cg, args[1], scInt, line);
    // The last operand is a sample index for a multisampled texture and a mip level otherwise. The
    // result takes the sampler's kind, so a usampler2D yields four uints.
    return emitValue(cg, spvOpImageFetch, shaderVector(sampledKind, 4),
                     {img, texel.id, multisampled ? spvImageOperandSample : spvImageOperandLod, third.id});
  }
  if (name == "textureSize") {
    if (args.size() != 1) fail(line, "textureSize() takes a sampler and a level");
    cg.imageQuery = true;
    const uint32_t img = image();
    const ShaderValue level = convertKind(cg, args[0], scInt, line);
    // For an array texture the third component of the size is the number of layers.
    return emitValue(cg, spvOpImageQuerySizeLod, shaderVector(scInt, coordSize), {img, level.id});
  }
  if (sampledKind != scFloat) fail(line, name + "() of a " + typeName(st));
  const ShaderValue coords = coerce(cg, args[0], shaderVector(scFloat, coordSize), line, name + "()'s coordinates");
  const ShaderType vec4 = shaderVector(scFloat, 4);
  const ShaderType scalar = shaderScalar(scFloat);
  if (name == "textureLod") {
    if (args.size() != 2) fail(line, "textureLod() takes a sampler, coordinates and a level");
    const ShaderValue level = coerce(cg, args[1], scalar, line, "textureLod()'s level");
    return emitValue(cg, spvOpImageSampleExplicitLod, vec4, {sampled.id, coords.id, spvImageOperandLod, level.id});
  }
  // An implicit level comes from derivatives, which a vertex shader does not have, so level 0 is
  // named explicitly and a bias is refused.
  if (!cg.fragment) {
    if (args.size() != 1) fail(line, "texture() with a bias in a vertex shader");
    return emitValue(cg, spvOpImageSampleExplicitLod, vec4,
                     {sampled.id, coords.id, spvImageOperandLod, floatConstant(cg, 0)});
  }
  if (args.size() == 1) return emitValue(cg, spvOpImageSampleImplicitLod, vec4, {sampled.id, coords.id});
  if (args.size() == 2) {
    const ShaderValue bias = coerce(cg, args[1], scalar, line, "texture()'s bias");
    return emitValue(cg, spvOpImageSampleImplicitLod, vec4, {sampled.id, coords.id, spvImageOperandBias, bias.id});
  }
  fail(line, "texture() takes a sampler and coordinates");
}

}  // namespace mirsel
