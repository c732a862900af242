// The code generator's state for one stage and the operations its parts share: the SPIR-V module
// builder, conversions, names and references, operators, stores and constructors.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "shaders/glsl_internal.h"
#include "shaders/shadertypes_internal.h"
#include "shaders/spirv_internal.h"

namespace mirsel {

inline ShaderType shaderScalar(ScalarKind kind) {
  ShaderType t;
  t.kind = kind;
  return t;
}
inline ShaderType shaderVector(ScalarKind kind, int32_t rows) {
  ShaderType t;
  t.kind = kind;
  t.rows = rows;
  return t;
}

struct ShaderValue {
  uint32_t id = 0;
  ShaderType type;
};

struct ShaderSymbol {
  ShaderType type;
  uint32_t pointerId = 0;  // 0 when the name stands for a value, not storage
  uint32_t storageClass = 0;
  uint32_t valueId = 0;  // used when pointerId is 0
  int32_t memberIndex = -1;  // a member of the uniform block, else -1
  ShaderType readAs = shaderVector(scVoid, 0);  // rows 0 when absent
};

struct ShaderRef {
  bool isReference = false;
  uint32_t pointerId = 0;
  ShaderType type;  // of the storage pointed to
  uint32_t storageClass = 0;
  std::vector<uint32_t> components;  // selected vector components; empty for the whole object
};

using ShaderSymbolTable = std::map<std::string, ShaderSymbol, std::less<>>;

struct CodeGen {
  uint32_t nextId = 2;
  std::vector<uint32_t> annotations;
  std::vector<uint32_t> declarations;
  std::vector<uint32_t> functions;
  std::unordered_map<std::string, uint32_t> typeTable;
  std::unordered_map<std::string, uint32_t> constantTable;
  std::unordered_map<uint32_t, uint32_t> constantWords;
  std::unordered_map<uint32_t, ShaderType> constantTypes;
  // The scalar constituents a vector constant was declared with, so that a vector constant made of
  // constant vectors can be declared from their components.
  std::unordered_map<uint32_t, std::vector<uint32_t>> constantParts;
  uint32_t extInstSet = 1;
  bool imageQuery = false;
  bool fragment = false;
  uint8_t noContraction = 0;
  ConstTable constants;
  ShaderSymbolTable globals;
  std::vector<ShaderSymbolTable> scopes;  // innermost last
  std::set<std::string, std::less<>> userFunctions;
  std::vector<uint32_t> functionVariables;
  std::vector<uint32_t> blockWords;
  bool blockTerminated = false;
  std::vector<uint32_t> interfaceIds;
  ShaderSymbolTable builtins;
  uint32_t uniformBlockVar = 0;
  bool depthWritten = false;
  // The line of the expression being compiled, where a fault of the builder is reported.
  int32_t line = 0;
};

// ---- Module builder

uint32_t allocId(CodeGen& cg);
std::string typeKey(const ShaderType& type);
uint32_t typeId(CodeGen& cg, const ShaderType& type);
uint32_t pointerTypeId(CodeGen& cg, uint32_t storageClass, const ShaderType& type);
uint32_t functionTypeId(CodeGen& cg, const ShaderType& returnType, const std::vector<uint32_t>& paramTypeIds);
uint32_t scalarConstant(CodeGen& cg, const ShaderType& type, uint32_t word);
uint32_t intConstant(CodeGen& cg, int32_t value);
uint32_t uintConstant(CodeGen& cg, uint32_t value);
uint32_t floatConstant(CodeGen& cg, uint32_t bits);
uint32_t compositeConstant(CodeGen& cg, const ShaderType& type, const std::vector<uint32_t>& parts);
ShaderValue composite(CodeGen& cg, const ShaderType& type, const std::vector<uint32_t>& parts);
ShaderValue splat(CodeGen& cg, const ShaderValue& value, int32_t count);
ShaderValue zeroOf(CodeGen& cg, const ShaderType& type);
ShaderValue oneOf(CodeGen& cg, const ShaderType& type);
// Appends one instruction: (word count << 16 | opcode), then the operands.
void appendInstruction(CodeGen& cg, std::vector<uint32_t>& section, SpvOp op, const std::vector<uint32_t>& operands);
uint32_t emitInstruction(CodeGen& cg, SpvOp op, uint32_t resultTypeId, const std::vector<uint32_t>& operands);
ShaderValue emitValue(CodeGen& cg, SpvOp op, const ShaderType& resultType, const std::vector<uint32_t>& operands);
void emitLabel(CodeGen& cg, uint32_t label);
uint32_t accessChain(CodeGen& cg, uint32_t storageClass, const ShaderType& elementType, uint32_t base, uint32_t index);
std::optional<uint32_t> constantValue(const CodeGen& cg, uint32_t id);
bool isConstant(const CodeGen& cg, uint32_t id);
// Literal strings: four bytes a word, little end first, ending with at least one zero byte.
void appendStringWords(std::vector<uint32_t>& words, std::string_view text);

// Shape tests shared by the generator.
bool isScalarType(const ShaderType& t);
bool isVectorType(const ShaderType& t);
bool isMatrixType(const ShaderType& t);

// ---- Conversions and literals

ShaderValue convertKind(CodeGen& cg, const ShaderValue& value, ScalarKind target, int32_t line);
ShaderValue coerce(CodeGen& cg, const ShaderValue& value, const ShaderType& wanted, int32_t line,
                   const std::string& what);
ShaderValue numberLiteral(CodeGen& cg, const Expr& node);

// ---- Names and references

const ShaderSymbol* lookupSymbol(const CodeGen& cg, std::string_view name);
ShaderSymbol builtinVariable(CodeGen& cg, const std::string& name, int32_t line);
ShaderRef lvalueRef(CodeGen& cg, const Expr& expr);
std::vector<uint32_t> swizzleIndices(const Expr& field, int32_t size);
ShaderRef elementRef(CodeGen& cg, const ShaderRef& ref, uint32_t index);
ShaderValue loadRef(CodeGen& cg, const ShaderRef& ref, int32_t line);

// ---- Operators

ShaderValue emitBinary(CodeGen& cg, const std::string& op, const ShaderValue& left, const ShaderValue& right,
                       int32_t line);
ScalarKind arithmeticKind(const ShaderType& left, const ShaderType& right, const std::string& op, int32_t line);
ShaderValue emitArithmetic(CodeGen& cg, const std::string& op, const ShaderValue& left, const ShaderValue& right,
                           int32_t line);
std::optional<ShaderValue> foldBinaryConstant(CodeGen& cg, const std::string& op, const ShaderValue& left,
                                              const ShaderValue& right);
ShaderValue markNoContraction(CodeGen& cg, const ShaderValue& value);
ShaderValue emitComparison(CodeGen& cg, const std::string& op, const ShaderValue& left, const ShaderValue& right,
                           int32_t line);
ShaderValue emitBitwise(CodeGen& cg, const std::string& op, const ShaderValue& left, const ShaderValue& right,
                        int32_t line);

// ---- Conditional operator and short-circuit logic

bool isSideEffectFree(const CodeGen& cg, const Expr& expr);
ShaderValue emitSelectBranches(CodeGen& cg, const ShaderValue& condition, const Expr& ifTrue, const Expr& ifFalse,
                               int32_t line);
// c ? a : b, by OpSelect when both sides are free of side effects, else by branches.
ShaderValue emitConditional(CodeGen& cg, const Expr& select);
// "&&" and "||" whose right operand runs only when the left one does not decide.
ShaderValue emitShortCircuit(CodeGen& cg, const Expr& binary);

// ---- Assignments and stores

ShaderRef checkAssignTarget(CodeGen& cg, const Expr& target, const std::string& description);
ShaderType refValueType(const ShaderRef& ref);
void storeToRef(CodeGen& cg, const ShaderRef& ref, const ShaderValue& value);
uint32_t newFunctionVariable(CodeGen& cg, const ShaderType& type);
void emitPlain(CodeGen& cg, SpvOp op, const std::vector<uint32_t>& operands);
void emitTerminator(CodeGen& cg, SpvOp op, const std::vector<uint32_t>& operands);
ShaderValue extractElement(CodeGen& cg, const ShaderValue& value, uint32_t index);

// ---- Constructors

bool isConstructorName(std::string_view name);
ShaderValue emitConstructor(CodeGen& cg, const std::string& name, const std::vector<ShaderValue>& args, int32_t line);
std::vector<uint32_t> constructorComponents(CodeGen& cg, const std::vector<ShaderValue>& args, ScalarKind kind,
                                            int32_t line);

// ---- Expressions

ShaderValue genExpr(CodeGen& cg, const Expr& expr);

}  // namespace mirsel
