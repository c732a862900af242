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
#include <utility>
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

struct ShaderParam {
  std::string qualifier;  // empty, "in", "out" or "inout"
  std::string name;
  ShaderType type;
};

// One definition of a function of the shader; overloads share a name.
struct UserFunction {
  uint32_t id = 0;
  ShaderType returnType;
  std::vector<ShaderParam> params;
  std::vector<uint32_t> paramTypeIds;  // the declared parameters', then one per uniform received
  uint32_t functionTypeId = 0;
  int32_t line = 0;
  size_t paramCount = 0;
  std::vector<int32_t> uniforms;  // member indices of the uniforms it receives as values
};

struct LoopTargets {
  uint32_t merge = 0;
  uint32_t continueTarget = 0;
};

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
  std::map<std::string, std::vector<UserFunction>, std::less<>> userFunctions;
  // Inside the function being generated: uniform member index -> the value received for it.
  std::map<int32_t, uint32_t> uniformValues;
  std::vector<LoopTargets> loops;
  ShaderType returnType;
  // The function being generated, and every call made so far as (caller, callee) ids.
  uint32_t currentFunction = 0;
  std::vector<std::pair<uint32_t, uint32_t>> callEdges;
  // The uniform block's members: their types (with array length and stride) and names.
  std::vector<ShaderType> uniformTypes;
  std::vector<std::string> uniformNames;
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
// int to uint or float, uint to float, of one size: what an argument or an initialiser may become.
bool isImplicitConversion(const ShaderType& from, const ShaderType& to);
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
// Refuses a constant index that is not an element of the type: the access would read outside it.
void checkConstantIndex(const CodeGen& cg, const ShaderType& type, uint32_t indexId, int32_t line);

// ---- Globals reached, calls of the shader's own functions

void collectNames(const Expr& expr, std::set<std::string, std::less<>>& names);
void collectStatementNames(const std::vector<StmtRef>& statements, std::set<std::string, std::less<>>& names);
// Function name -> the ascending indices of the globals it uses directly or through its calls.
std::map<std::string, std::vector<int32_t>, std::less<>> globalsReached(
    const std::map<std::string, int32_t, std::less<>>& globalIndex, const std::vector<FuncDecl>& functions);
ShaderValue emitUserCall(CodeGen& cg, const Expr& call);
ShaderSymbol samplerArgument(CodeGen& cg, const Expr& argument);
// The member of the uniform block, loaded through the block variable.
ShaderValue loadUniformMember(CodeGen& cg, int32_t member);

// ---- Built-in functions

ShaderType unifyArgs(CodeGen& cg, std::vector<ShaderValue>& args, ScalarKind kind, int32_t line,
                     const std::string& name);
ShaderType unifyNumericArgs(CodeGen& cg, std::vector<ShaderValue>& args, int32_t line, const std::string& name);
ShaderValue emitExtInst(CodeGen& cg, uint32_t instruction, const ShaderType& resultType,
                        const std::vector<uint32_t>& operands);
uint32_t imageTypeId(CodeGen& cg, const ShaderType& samplerType);
ShaderValue emitBuiltinCall(CodeGen& cg, const Expr& call);
ShaderValue emitTextureCall(CodeGen& cg, const Expr& call);

// ---- Statements

void emitStatement(CodeGen& cg, const Stmt& stmt);
ShaderValue emitCondition(CodeGen& cg, const Expr& condition, const std::string& what);
void emitLocalDeclaration(CodeGen& cg, const Stmt& stmt);
// The length an array size names; below 1 is refused for the variable called name.
int32_t arrayLengthOf(const CodeGen& cg, const Expr& size, const std::string& name, int32_t line);

// ---- The stage

// The vertex outputs' locations, which the fragment inputs of the same names take.
using OutputLocations = std::map<std::string, int32_t, std::less<>>;
std::vector<uint32_t> compileStage(bool fragment, const ParsedStage& stage, const std::vector<GlobalDecl>& uniformGlobals,
                                   const std::vector<GlobalDecl>& samplerGlobals, const ConstTable& constants,
                                   uint8_t contractionMode, CompiledShader& result, OutputLocations& outputLocations);

}  // namespace mirsel
