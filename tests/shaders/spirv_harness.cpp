/*
 * Turns short shader expressions into whole SPIR-V modules and hands them to command-line tools
 * for a verdict and a readable listing. Variables are declared first, since later expressions look
 * up their names; compiled code then gathers in one generator state. Assembling the module wraps
 * that code in a single void main, and checking runs the validator and disassembler over a scratch
 * file. Modules made elsewhere can enter at the checking step or go to a Python script that
 * reports their interface.
 */
#include "spirv_harness.h"

#include <cstdio>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/testsupport.h"
#include "glsl_fault.h"

namespace mirsel::spvharness {

namespace {

// Ids become 1, 2, 3 in order of first appearance, so "%12 = OpLoad %7 %12" turns into "%1 =
// OpLoad %2 %1" and expected text does not depend on how ids were allocated. Named ids such as
// %void have no digit after the percent sign and stay as they are.
std::string harnessRenumber(const std::string& text) {
  static const std::regex idPattern("%([0-9]+)\\b");
  std::map<std::string, int> numbers;
  std::string out;
  auto begin = std::sregex_iterator(text.begin(), text.end(), idPattern);
  size_t last = 0;
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    out += text.substr(last, static_cast<size_t>(m.position()) - last);
    // emplace leaves a known id's number alone; a new one gets the map's size before insertion
    // plus one, so the first is 1.
    auto [entry, added] = numbers.emplace(m[1].str(), static_cast<int>(numbers.size()) + 1);
    out += "%" + std::to_string(entry->second);
    last = static_cast<size_t>(m.position() + m.length());
  }
  return out + text.substr(last);
}

void harnessDecorate(CodeGen& cg, uint32_t target, std::vector<uint32_t> operands) {
  operands.insert(operands.begin(), target);
  appendInstruction(cg, cg.annotations, spvOpDecorate, operands);
}

}  // namespace

// Counts matching lines, so a line holding the needle twice counts once.
int Checked::count(const std::string& needle) const { return static_cast<int>(lines(needle).size()); }

// Only the body is searched; types and decorations stand before the function and are found in dis
// alone.
std::vector<std::string> Checked::lines(const std::string& needle) const {
  std::vector<std::string> out;
  std::istringstream in(body);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find(needle) != std::string::npos) out.push_back(line);
  }
  return out;
}

Checked checkWords(const std::vector<uint32_t>& words) {
  Checked c;
  const std::string path = testsupport::freshScratchPath("module.spv");
  testsupport::writeFile(path, std::string(reinterpret_cast<const char*>(words.data()), words.size() * 4));
  c.valid = testsupport::runTool({"spirv-val", "--target-env", "vulkan1.0", path}, c.log) == 0;
  std::string dis;
  testsupport::runTool({"spirv-dis", "--no-header", "--no-color", path}, &dis, nullptr);
  std::remove(path.c_str());
  c.dis = harnessRenumber(dis);
  // The trailing space keeps OpFunctionEnd and OpFunctionCall from matching. With several
  // functions the last one becomes the body.
  const size_t from = c.dis.rfind("OpFunction ");
  // Without a function the whole text is the body. When no newline comes before the match, npos +
  // 1 wraps to 0, the start of the text.
  const size_t lineStart = from == std::string::npos ? 0 : c.dis.rfind('\n', from) + 1;
  c.body = c.dis.substr(lineStart);
  return c;
}

std::string reflectWords(const std::vector<uint32_t>& words) { return reflectEach({words})[0]; }

std::vector<std::string> reflectEach(const std::vector<std::vector<uint32_t>>& modules) {
  std::vector<std::string> paths, args = {"/usr/bin/python3", testsupport::dataPath("spirv_reflect.py")};
  for (size_t i = 0; i < modules.size(); ++i) {
    const std::vector<uint32_t>& words = modules[i];
    paths.push_back(testsupport::freshScratchPath("reflect" + std::to_string(i) + ".spv"));
    testsupport::writeFile(paths.back(), std::string(reinterpret_cast<const char*>(words.data()), words.size() * 4));
    args.push_back(paths.back());
  }
  std::string out, err;
  testsupport::runTool(args, &out, &err);
  for (const std::string& path : paths) std::remove(path.c_str());
  // Each module's lines follow its "module N" line; what the script printed on failing goes to all.
  std::vector<std::string> facts(modules.size());
  std::istringstream in(out);
  size_t current = modules.size();
  for (std::string line; std::getline(in, line);) {
    // Only the next heading in sequence switches modules: after "module 1" a line "module 3" would
    // be kept as a fact of module 1. Lines before "module 0" are dropped.
    const size_t next = current == modules.size() ? 0 : current + 1;
    if (next < modules.size() && line == "module " + std::to_string(next)) {
      current = next;
    } else if (current < modules.size()) {
      facts[current] += line + "\n";
    }
  }
  for (std::string& f : facts) f += err;
  return facts;
}

GenHarness::GenHarness(bool fragment, uint8_t contractionMode) {
  cg.fragment = fragment;
  cg.noContraction = contractionMode;
  // local() writes to the innermost scope, so one has to exist before a variable is declared.
  cg.scopes.emplace_back();
}

void GenHarness::local(const std::string& name, const std::string& typeName, int32_t arrayLength) {
  ShaderType t = parseTypeName(typeName, 1);
  t.arrayLength = arrayLength;
  ShaderSymbol s;
  s.type = t;
  s.pointerId = newFunctionVariable(cg, t);
  s.storageClass = spvStorageFunction;
  cg.scopes.back()[name] = s;
}

void GenHarness::locals(const std::vector<std::pair<std::string, std::string>>& namesAndTypes) {
  for (const auto& [name, type] : namesAndTypes) local(name, type);
}

void GenHarness::uniforms(const std::vector<std::pair<std::string, std::string>>& members,
                          const std::vector<int32_t>& arrayLengths) {
  std::vector<GlobalDecl> decls;
  for (size_t i = 0; i < members.size(); ++i) {
    GlobalDecl d;
    d.kind = gkUniform;
    d.name = members[i].first;
    d.typeName = members[i].second;
    // Missing trailing lengths read as 0, which means no array: lengths {0, 4} for three members
    // make only the second an array.
    const int32_t n = i < arrayLengths.size() ? arrayLengths[i] : 0;
    if (n > 0) d.arraySize = newExpr(ekNumber, std::to_string(n), 1);
    decls.push_back(d);
  }
  const UniformLayout layout = layoutUniforms(decls, {});
  std::vector<uint32_t> memberTypes;
  std::vector<ShaderType> types;
  // From here on the order is the layout's, not the caller's: the struct's member types, the
  // offsets and each symbol's memberIndex all use positions in layout.members and must agree.
  for (const UniformMember& m : layout.members) {
    ShaderType t = parseTypeName(m.typeName, 1);
    if (m.arrayLength > 0) {
      t.arrayLength = m.arrayLength;
      t.arrayStride = m.stride;
    }
    types.push_back(t);
    memberTypes.push_back(typeId(cg, t));
  }
  const uint32_t block = allocId(cg);
  std::vector<uint32_t> operands = {block};
  operands.insert(operands.end(), memberTypes.begin(), memberTypes.end());
  appendInstruction(cg, cg.declarations, spvOpTypeStruct, operands);
  harnessDecorate(cg, block, {2});  // Block
  for (size_t i = 0; i < layout.members.size(); ++i) {
    const auto index = static_cast<uint32_t>(i);
    appendInstruction(cg, cg.annotations, spvOpMemberDecorate,
                      {block, index, 35, static_cast<uint32_t>(layout.members[i].offset)});
    // A matrix needs its column order and spacing spelled out. Under std140 a column takes the
    // room of a vec4, so a mat3's 12-byte columns still lie 16 bytes apart.
    if (types[i].columns > 0) {
      appendInstruction(cg, cg.annotations, spvOpMemberDecorate, {block, index, 5});      // ColMajor
      appendInstruction(cg, cg.annotations, spvOpMemberDecorate, {block, index, 7, 16});  // MatrixStride
    }
  }
  const uint32_t pointer = allocId(cg);
  appendInstruction(cg, cg.declarations, spvOpTypePointer, {pointer, spvStorageUniform, block});
  const uint32_t var = allocId(cg);
  appendInstruction(cg, cg.declarations, spvOpVariable, {pointer, var, spvStorageUniform});
  harnessDecorate(cg, var, {34, 0});  // DescriptorSet
  harnessDecorate(cg, var, {33, 0});  // Binding
  cg.uniformBlockVar = var;
  for (size_t i = 0; i < layout.members.size(); ++i) {
    ShaderSymbol s;
    s.type = types[i];
    // Members share the block variable as their pointer; memberIndex tells them apart.
    s.pointerId = var;
    s.storageClass = spvStorageUniform;
    s.memberIndex = static_cast<int32_t>(i);
    cg.globals[layout.members[i].name] = s;
  }
}

void GenHarness::input(const std::string& name, const std::string& typeName, uint32_t location) {
  const ShaderType t = parseTypeName(typeName, 1);
  const uint32_t pointer = pointerTypeId(cg, spvStorageInput, t);
  const uint32_t var = allocId(cg);
  appendInstruction(cg, cg.declarations, spvOpVariable, {pointer, var, spvStorageInput});
  harnessDecorate(cg, var, {30, location});  // Location
  // module() lists these ids in OpEntryPoint, where the validator expects the input variables that
  // main uses.
  cg.interfaceIds.push_back(var);
  ShaderSymbol s;
  s.type = t;
  s.pointerId = var;
  s.storageClass = spvStorageInput;
  cg.globals[name] = s;
}

ShaderValue GenHarness::gen(const std::string& text) {
  ShaderParser p;
  p.tokens = preprocess(text);
  const ExprRef e = parseExpression(p);
  return genExpr(cg, *e);
}

void GenHarness::genAll(const std::vector<std::string>& texts) {
  for (const std::string& t : texts) gen(t);
}

std::string GenHarness::fault(const std::string& text) {
  return glslFault([&] { gen(text); });
}

std::vector<uint32_t> GenHarness::module() {
  // These calls come before the header because its id bound, cg.nextId, has to lie above every id
  // in the module, main's and the label's included.
  const uint32_t voidType = typeId(cg, shaderScalar(scVoid));
  const uint32_t fnType = functionTypeId(cg, shaderScalar(scVoid), {});
  const uint32_t mainId = allocId(cg);
  const uint32_t label = allocId(cg);
  std::vector<uint32_t> w = {spvMagic, spvVersion10, 0, cg.nextId, 0};
  appendInstruction(cg, w, spvOpCapability, {spvCapabilityShader});
  std::vector<uint32_t> import = {cg.extInstSet};
  appendStringWords(import, "GLSL.std.450");
  appendInstruction(cg, w, spvOpExtInstImport, import);
  appendInstruction(cg, w, spvOpMemoryModel, {spvAddressingLogical, spvMemoryModelGlsl450});
  std::vector<uint32_t> entry = {cg.fragment ? spvExecutionModelFragment : spvExecutionModelVertex, mainId};
  appendStringWords(entry, "main");
  entry.insert(entry.end(), cg.interfaceIds.begin(), cg.interfaceIds.end());
  appendInstruction(cg, w, spvOpEntryPoint, entry);
  if (cg.fragment) appendInstruction(cg, w, spvOpExecutionMode, {mainId, 7});  // OriginUpperLeft
  w.insert(w.end(), cg.annotations.begin(), cg.annotations.end());
  w.insert(w.end(), cg.declarations.begin(), cg.declarations.end());
  appendInstruction(cg, w, spvOpFunction, {voidType, mainId, spvFunctionControlNone, fnType});
  appendInstruction(cg, w, spvOpLabel, {label});
  // A function's variables have to open its first block, so they are kept apart from the code and
  // put right after the label.
  w.insert(w.end(), cg.functionVariables.begin(), cg.functionVariables.end());
  w.insert(w.end(), cg.blockWords.begin(), cg.blockWords.end());
  // A block ends in exactly one terminator, so the return is added only if the compiled code has
  // not already ended it.
  if (!cg.blockTerminated) appendInstruction(cg, w, spvOpReturn, {});
  appendInstruction(cg, w, spvOpFunctionEnd, {});
  return w;
}

Checked GenHarness::check() { return checkWords(module()); }

}  // namespace mirsel::spvharness
