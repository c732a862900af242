// The bottom layer of the code generator: ids, instruction words and the declarations that are
// looked up by a text key, so each type and constant is declared once per module.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shaders/codegen_internal.h"

namespace mirsel {

// The void test is needed because rows, columns and lengths alone say nothing about the kind. An
// array fails all three shape tests here, whatever its elements are.
bool isScalarType(const ShaderType& t) {
  return t.rows == 1 && t.columns == 0 && t.arrayLength == 0 && t.samplerName.empty() && t.kind != scVoid;
}

bool isVectorType(const ShaderType& t) { return t.rows >= 2 && t.columns == 0 && t.arrayLength == 0; }

bool isMatrixType(const ShaderType& t) { return t.columns > 0 && t.arrayLength == 0; }

uint32_t allocId(CodeGen& cg) { return cg.nextId++; }

// Two types share one id exactly when their keys match, so a field that changes the declaration
// has to be part of the key. The stride is included because it is decorated onto the array's id:
// two arrays of equal element and length but strides 16 and 0 need separate ids.
std::string typeKey(const ShaderType& t) {
  return std::to_string(static_cast<int>(t.kind)) + "." + std::to_string(t.rows) + "." + std::to_string(t.columns) +
         "." + std::to_string(t.arrayLength) + "." + std::to_string(t.arrayStride) + "." + t.samplerName;
}

void appendInstruction(CodeGen& cg, std::vector<uint32_t>& section, SpvOp op, const std::vector<uint32_t>& operands) {
  // A longer instruction cannot be encoded; writing it anyway would corrupt the whole module.
  if (operands.size() + 1 > spvMaxInstructionWords) fail(cg.line, "too many values for one instruction");
  // The high half of the first word holds the instruction's length, counting this word itself, and
  // the low half the opcode. Three operands therefore give 4 << 16 | op.
  section.push_back(static_cast<uint32_t>(operands.size() + 1) << 16 | op);
  section.insert(section.end(), operands.begin(), operands.end());
}

// Packs text into words, first character in the lowest byte, always with a terminating zero. The +
// 1 provides it: "main" fills one word and gets a second of zeros, while "abc" fits in one. The
// cast through unsigned char keeps bytes above 127 from spreading sign bits over their neighbours.
void appendStringWords(std::vector<uint32_t>& words, std::string_view text) {
  const size_t count = text.size() / 4 + 1;
  for (size_t w = 0; w < count; ++w) {
    uint32_t word = 0;
    for (size_t b = 0; b < 4; ++b) {
      const size_t at = w * 4 + b;
      if (at < text.size()) word |= static_cast<uint32_t>(static_cast<unsigned char>(text[at])) << (8 * b);
    }
    words.push_back(word);
  }
}

namespace {

uint32_t declareImageType(CodeGen& cg, const ShaderType& type) {
  const std::string& name = type.samplerName;
  const uint32_t sampled = typeId(cg, shaderScalar(samplerScalarKind(name)));
  const uint32_t image = allocId(cg);
  const uint32_t arrayed = name.find("Array") != std::string::npos ? 1 : 0;
  const uint32_t ms = name.find("MS") != std::string::npos ? 1 : 0;
  appendInstruction(cg, cg.declarations, spvOpTypeImage, {image, sampled, 1, 0, arrayed, ms, 1, 0});
  // Two ids come from one sampler type. The bare image is filed here under its own prefix, while
  // the combined id is returned for typeId to file under the plain key.
  cg.typeTable["image:" + typeKey(type)] = image;
  const uint32_t id = allocId(cg);
  appendInstruction(cg, cg.declarations, spvOpTypeSampledImage, {id, image});
  return id;
}

// Peels off one layer per call and gets the inner type through typeId, so inner declarations are
// shared and always stand before the type that names them. An array of matrices goes from array to
// matrix, to column vector, to scalar. The array test must precede the matrix and vector tests
// because an array keeps the rows and columns of its elements.
uint32_t declareType(CodeGen& cg, const ShaderType& type) {
  if (!type.samplerName.empty()) return declareImageType(cg, type);
  if (type.arrayLength > 0) {
    ShaderType element = type;
    element.arrayLength = 0;
    element.arrayStride = 0;
    const uint32_t elementId = typeId(cg, element);
    // The array instruction takes the id of a constant as its length, not the number itself, so
    // that constant must be declared first.
    const uint32_t length = uintConstant(cg, static_cast<uint32_t>(type.arrayLength));
    const uint32_t id = allocId(cg);
    appendInstruction(cg, cg.declarations, spvOpTypeArray, {id, elementId, length});
    if (type.arrayStride > 0) {
      appendInstruction(cg, cg.annotations, spvOpDecorate,
                        {id, spvDecorationArrayStride, static_cast<uint32_t>(type.arrayStride)});
    }
    return id;
  }
  if (type.columns > 0) {
    // With columns cleared, the same rows describe one column: 4 rows and 3 columns become three
    // vectors of 4 components.
    ShaderType column = type;
    column.columns = 0;
    const uint32_t columnId = typeId(cg, column);
    const uint32_t id = allocId(cg);
    appendInstruction(cg, cg.declarations, spvOpTypeMatrix, {id, columnId, static_cast<uint32_t>(type.columns)});
    return id;
  }
  if (type.rows >= 2) {
    const uint32_t componentId = typeId(cg, shaderScalar(type.kind));
    const uint32_t id = allocId(cg);
    appendInstruction(cg, cg.declarations, spvOpTypeVector, {id, componentId, static_cast<uint32_t>(type.rows)});
    return id;
  }
  const uint32_t id = allocId(cg);
  switch (type.kind) {
    case scBool: appendInstruction(cg, cg.declarations, spvOpTypeBool, {id}); break;
    case scInt: appendInstruction(cg, cg.declarations, spvOpTypeInt, {id, 32, 1}); break;
    case scUint: appendInstruction(cg, cg.declarations, spvOpTypeInt, {id, 32, 0}); break;
    case scFloat: appendInstruction(cg, cg.declarations, spvOpTypeFloat, {id, 32}); break;
    default: appendInstruction(cg, cg.declarations, spvOpTypeVoid, {id}); break;
  }
  return id;
}

}  // namespace

// The table is searched again by key for the final store, since declareType calls back into this
// function and adds entries for the inner types meanwhile.
uint32_t typeId(CodeGen& cg, const ShaderType& type) {
  const std::string key = typeKey(type);
  if (auto it = cg.typeTable.find(key); it != cg.typeTable.end()) return it->second;
  const uint32_t id = declareType(cg, type);
  cg.typeTable[key] = id;
  return id;
}

// The storage class is part of the key, as pointers to one type in two classes are different
// types. The "p" prefix keeps these entries apart from the plain types in the same table.
uint32_t pointerTypeId(CodeGen& cg, uint32_t storageClass, const ShaderType& type) {
  const std::string key = "p" + std::to_string(storageClass) + ":" + typeKey(type);
  if (auto it = cg.typeTable.find(key); it != cg.typeTable.end()) return it->second;
  const uint32_t pointee = typeId(cg, type);
  const uint32_t id = allocId(cg);
  appendInstruction(cg, cg.declarations, spvOpTypePointer, {id, storageClass, pointee});
  cg.typeTable[key] = id;
  return id;
}

// Parameters are keyed by id alone, which is enough because typeId gives equal types equal ids.
// The caller must have obtained those ids already, so their declarations come before this one.
uint32_t functionTypeId(CodeGen& cg, const ShaderType& returnType, const std::vector<uint32_t>& paramTypeIds) {
  std::string key = "f" + typeKey(returnType) + ":";
  for (size_t i = 0; i < paramTypeIds.size(); ++i) key += (i ? "," : "") + std::to_string(paramTypeIds[i]);
  if (auto it = cg.typeTable.find(key); it != cg.typeTable.end()) return it->second;
  const uint32_t ret = typeId(cg, returnType);
  const uint32_t id = allocId(cg);
  std::vector<uint32_t> operands = {id, ret};
  operands.insert(operands.end(), paramTypeIds.begin(), paramTypeIds.end());
  appendInstruction(cg, cg.declarations, spvOpTypeFunction, operands);
  cg.typeTable[key] = id;
  return id;
}

// The word is the value's raw 32 bits, keyed together with the kind: int 1 and uint 1 get separate
// ids, and so do the floats 0.0 and -0.0, whose bits differ. The word is also recorded by id so
// that constantValue can read it back.
uint32_t scalarConstant(CodeGen& cg, const ShaderType& type, uint32_t word) {
  const std::string key = "s" + std::to_string(static_cast<int>(type.kind)) + ":" + std::to_string(word);
  if (auto it = cg.constantTable.find(key); it != cg.constantTable.end()) return it->second;
  const uint32_t typeIdent = typeId(cg, type);
  const uint32_t id = allocId(cg);
  if (type.kind == scBool) {
    appendInstruction(cg, cg.declarations, word != 0 ? spvOpConstantTrue : spvOpConstantFalse, {typeIdent, id});
  } else {
    appendInstruction(cg, cg.declarations, spvOpConstant, {typeIdent, id, word});
  }
  cg.constantTable[key] = id;
  cg.constantWords[id] = word;
  cg.constantTypes[id] = type;
  return id;
}

uint32_t intConstant(CodeGen& cg, int32_t value) {
  return scalarConstant(cg, shaderScalar(scInt), static_cast<uint32_t>(value));
}
uint32_t uintConstant(CodeGen& cg, uint32_t value) { return scalarConstant(cg, shaderScalar(scUint), value); }
// Takes the bit pattern, not a number: 1.0 is passed as 0x3F800000.
uint32_t floatConstant(CodeGen& cg, uint32_t bits) { return scalarConstant(cg, shaderScalar(scFloat), bits); }

// The key is built after flattening, so a four-component vector made from a constant pair (ids 10,
// 11) and scalars 12 and 13 shares its id with one made from 10, 11, 12, 13 directly. Other types
// keep their parts as given, for instance a matrix its column ids. The parts must be constants
// themselves, which composite checks before calling.
uint32_t compositeConstant(CodeGen& cg, const ShaderType& type, const std::vector<uint32_t>& parts) {
  // A vector constant takes one scalar per component: constant vectors among the parts are
  // replaced by the scalars they were made of.
  std::vector<uint32_t> flat;
  if (isVectorType(type)) {
    for (uint32_t part : parts) {
      auto it = cg.constantParts.find(part);
      if (it != cg.constantParts.end()) {
        flat.insert(flat.end(), it->second.begin(), it->second.end());
      } else {
        flat.push_back(part);
      }
    }
  } else {
    flat = parts;
  }
  std::string key = "c" + typeKey(type) + ":";
  for (size_t i = 0; i < flat.size(); ++i) key += (i ? "," : "") + std::to_string(flat[i]);
  if (auto it = cg.constantTable.find(key); it != cg.constantTable.end()) return it->second;
  const uint32_t typeIdent = typeId(cg, type);
  const uint32_t id = allocId(cg);
  std::vector<uint32_t> operands = {typeIdent, id};
  operands.insert(operands.end(), flat.begin(), flat.end());
  appendInstruction(cg, cg.declarations, spvOpConstantComposite, operands);
  cg.constantTable[key] = id;
  cg.constantTypes[id] = type;
  // What is stored is already flat, so one lookup per part suffices when this vector becomes part
  // of another.
  if (isVectorType(type)) cg.constantParts[id] = flat;
  return id;
}

bool isConstant(const CodeGen& cg, uint32_t id) { return cg.constantTypes.count(id) != 0; }

// Gives raw bits for scalar constants only. A composite constant yields nothing here although
// isConstant is true for it.
std::optional<uint32_t> constantValue(const CodeGen& cg, uint32_t id) {
  auto it = cg.constantWords.find(id);
  if (it == cg.constantWords.end()) return std::nullopt;
  return it->second;
}

// One part that is not constant turns the whole value into an instruction in the current block;
// otherwise it becomes a shared declaration and adds nothing to the block.
ShaderValue composite(CodeGen& cg, const ShaderType& type, const std::vector<uint32_t>& parts) {
  bool allConstant = true;
  for (uint32_t part : parts) allConstant = allConstant && isConstant(cg, part);
  if (allConstant) return {compositeConstant(cg, type, parts), type};
  return emitValue(cg, spvOpCompositeConstruct, type, parts);
}

// A value that already has the wanted number of rows passes through unchanged; any other must be a
// scalar, whose id is repeated count times.
ShaderValue splat(CodeGen& cg, const ShaderValue& value, int32_t count) {
  if (count == 1 || count == value.type.rows) return value;
  ShaderType vector = shaderVector(value.type.kind, count);
  return composite(cg, vector, std::vector<uint32_t>(static_cast<size_t>(count), value.id));
}

namespace {

ShaderValue constantOfKind(CodeGen& cg, const ShaderType& type, bool one) {
  uint32_t word = one ? 1u : 0u;
  // A float one needs the bit pattern of 1.0; the integer word 1 would be read as a tiny fraction.
  if (type.kind == scFloat) word = one ? 0x3F800000u : 0u;
  const ShaderType scalar = shaderScalar(type.kind);
  return splat(cg, {scalarConstant(cg, scalar, word), scalar}, type.rows);
}

}  // namespace

ShaderValue zeroOf(CodeGen& cg, const ShaderType& type) { return constantOfKind(cg, type, false); }
ShaderValue oneOf(CodeGen& cg, const ShaderType& type) { return constantOfKind(cg, type, true); }

namespace {

// Code after a terminator still needs a block of its own: an unreachable one is opened.
void openBlockIfTerminated(CodeGen& cg) {
  if (!cg.blockTerminated) return;
  emitLabel(cg, allocId(cg));
}

}  // namespace

// The result type must be declared beforehand. Its id and the new result id go ahead of the
// operands, the order in which value-producing instructions are encoded.
uint32_t emitInstruction(CodeGen& cg, SpvOp op, uint32_t resultTypeId, const std::vector<uint32_t>& operands) {
  openBlockIfTerminated(cg);
  const uint32_t id = allocId(cg);
  std::vector<uint32_t> words = {resultTypeId, id};
  words.insert(words.end(), operands.begin(), operands.end());
  appendInstruction(cg, cg.blockWords, op, words);
  return id;
}

// Looking up the type may add declarations, but those go to their own section and leave the
// current block undisturbed.
ShaderValue emitValue(CodeGen& cg, SpvOp op, const ShaderType& resultType, const std::vector<uint32_t>& operands) {
  const uint32_t type = typeId(cg, resultType);
  return {emitInstruction(cg, op, type, operands), resultType};
}

// The caller allocates the label, so a branch can name a block before it is opened. The word is
// appended directly: going through emitPlain while the flag is still set would open a block, which
// calls this function again without end.
void emitLabel(CodeGen& cg, uint32_t label) {
  appendInstruction(cg, cg.blockWords, spvOpLabel, {label});
  cg.blockTerminated = false;
}

// elementType is the type of the part reached, not of base, and storageClass must be the one base
// points into. The index is an id as well, not a literal number.
uint32_t accessChain(CodeGen& cg, uint32_t storageClass, const ShaderType& elementType, uint32_t base, uint32_t index) {
  const uint32_t pointer = pointerTypeId(cg, storageClass, elementType);
  return emitInstruction(cg, spvOpAccessChain, pointer, {base, index});
}

void emitPlain(CodeGen& cg, SpvOp op, const std::vector<uint32_t>& operands) {
  openBlockIfTerminated(cg);
  appendInstruction(cg, cg.blockWords, op, operands);
}

// The flag is set last because emitPlain may itself open a block and clear it. A second return
// straight after a first thus lands in a block of its own.
void emitTerminator(CodeGen& cg, SpvOp op, const std::vector<uint32_t>& operands) {
  emitPlain(cg, op, operands);
  cg.blockTerminated = true;
}

// Variables are collected apart from the block's code because SPIR-V wants them at the start of a
// function's first block, even when the source declares them inside a loop. No initial value is
// given, so the content is undefined until something is stored.
uint32_t newFunctionVariable(CodeGen& cg, const ShaderType& type) {
  const uint32_t id = allocId(cg);
  const uint32_t pointer = pointerTypeId(cg, spvStorageFunction, type);
  appendInstruction(cg, cg.functionVariables, spvOpVariable, {pointer, id, spvStorageFunction});
  return id;
}

}  // namespace mirsel
