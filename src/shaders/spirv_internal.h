// The numbers of the SPIR-V 1.0 instruction set and of the GLSL.std.450 extended instructions that
// the code generator writes, written out from those two documents. No platform header is used.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirsel {

// Each value is the lower half of an instruction's first word; the upper half holds the
// instruction's length in words, the first one included. OpTypeFloat with its result id and width
// takes three words, so it starts with 0x00030016. The numbers are a fixed binary format: none may
// be renumbered, and the gaps between them must stay.
enum SpvOp : uint16_t {
  spvOpExtInstImport = 11,
  spvOpExtInst = 12,
  spvOpMemoryModel = 14,
  spvOpEntryPoint = 15,
  spvOpExecutionMode = 16,
  spvOpCapability = 17,
  spvOpTypeVoid = 19,
  spvOpTypeBool = 20,
  spvOpTypeInt = 21,
  spvOpTypeFloat = 22,
  spvOpTypeVector = 23,
  spvOpTypeMatrix = 24,
  spvOpTypeImage = 25,
  spvOpTypeSampledImage = 27,
  spvOpTypeArray = 28,
  spvOpTypeStruct = 30,
  spvOpTypePointer = 32,
  spvOpTypeFunction = 33,
  spvOpConstantTrue = 41,
  spvOpConstantFalse = 42,
  spvOpConstant = 43,
  spvOpConstantComposite = 44,
  spvOpFunction = 54,
  spvOpFunctionParameter = 55,
  spvOpFunctionEnd = 56,
  spvOpFunctionCall = 57,
  spvOpVariable = 59,
  spvOpLoad = 61,
  spvOpStore = 62,
  spvOpAccessChain = 65,
  spvOpDecorate = 71,
  spvOpMemberDecorate = 72,
  spvOpVectorExtractDynamic = 77,
  spvOpVectorShuffle = 79,
  spvOpCompositeConstruct = 80,
  spvOpCompositeExtract = 81,
  spvOpTranspose = 84,
  spvOpImageSampleImplicitLod = 87,
  spvOpImageSampleExplicitLod = 88,
  spvOpImageFetch = 95,
  // Takes the plain image out of a sampled image, which a fetch or a size query needs as its
  // operand.
  spvOpImage = 100,
  spvOpImageQuerySizeLod = 103,
  spvOpConvertFToU = 109,
  spvOpConvertFToS = 110,
  spvOpConvertSToF = 111,
  spvOpConvertUToF = 112,
  spvOpBitcast = 124,
  spvOpSNegate = 126,
  spvOpFNegate = 127,
  spvOpIAdd = 128,
  spvOpFAdd = 129,
  spvOpISub = 130,
  spvOpFSub = 131,
  spvOpIMul = 132,
  spvOpFMul = 133,
  spvOpUDiv = 134,
  spvOpSDiv = 135,
  spvOpFDiv = 136,
  spvOpUMod = 137,
  // The remainder takes the sign of the dividend: -7 by 3 gives -1.
  spvOpSRem = 138,
  // The result takes the sign of the divisor instead: -1 by 3 gives 2.
  spvOpFMod = 141,
  spvOpVectorTimesScalar = 142,
  spvOpMatrixTimesScalar = 143,
  spvOpVectorTimesMatrix = 144,
  spvOpMatrixTimesVector = 145,
  spvOpMatrixTimesMatrix = 146,
  spvOpDot = 148,
  spvOpAny = 154,
  spvOpAll = 155,
  spvOpIsNan = 156,
  spvOpIsInf = 157,
  spvOpLogicalEqual = 164,
  spvOpLogicalNotEqual = 165,
  spvOpLogicalOr = 166,
  spvOpLogicalAnd = 167,
  spvOpLogicalNot = 168,
  spvOpSelect = 169,
  spvOpIEqual = 170,
  spvOpINotEqual = 171,
  spvOpUGreaterThan = 172,
  spvOpSGreaterThan = 173,
  spvOpUGreaterThanEqual = 174,
  spvOpSGreaterThanEqual = 175,
  spvOpULessThan = 176,
  spvOpSLessThan = 177,
  spvOpULessThanEqual = 178,
  spvOpSLessThanEqual = 179,
  spvOpFOrdEqual = 180,
  spvOpFOrdNotEqual = 182,
  // True when either operand is NaN, where spvOpFOrdNotEqual gives false, so x != x detects a NaN
  // only with this one.
  spvOpFUnordNotEqual = 183,
  spvOpFOrdLessThan = 184,
  spvOpFOrdGreaterThan = 186,
  spvOpFOrdLessThanEqual = 188,
  spvOpFOrdGreaterThanEqual = 190,
  spvOpShiftRightLogical = 194,
  // Fills the vacated bits with the sign: -8 shifted by 1 gives -4, where the logical shift gives
  // 0x7FFFFFFC in 32 bits.
  spvOpShiftRightArithmetic = 195,
  spvOpShiftLeftLogical = 196,
  spvOpBitwiseOr = 197,
  spvOpBitwiseXor = 198,
  spvOpBitwiseAnd = 199,
  spvOpNot = 200,
  spvOpDPdx = 207,
  spvOpDPdy = 208,
  spvOpFwidth = 209,
  spvOpLoopMerge = 246,
  // A merge instruction must stand directly before the branch that ends its block, with nothing
  // emitted between the two.
  spvOpSelectionMerge = 247,
  spvOpLabel = 248,
  spvOpBranch = 249,
  spvOpBranchConditional = 250,
  spvOpKill = 252,
  spvOpReturn = 253,
  spvOpReturnValue = 254,
  spvOpUnreachable = 255,
};

// Storage classes.
enum SpvStorage : uint32_t {
  spvStorageUniformConstant = 0,
  spvStorageInput = 1,
  spvStorageUniform = 2,
  spvStorageOutput = 3,
  spvStoragePrivate = 6,
  spvStorageFunction = 7,
};

enum SpvDecoration : uint32_t {
  spvDecorationBlock = 2,
  spvDecorationColMajor = 5,
  spvDecorationArrayStride = 6,
  spvDecorationMatrixStride = 7,
  spvDecorationBuiltIn = 11,
  spvDecorationFlat = 14,
  spvDecorationCentroid = 16,
  spvDecorationLocation = 30,
  spvDecorationBinding = 33,
  spvDecorationDescriptorSet = 34,
  spvDecorationOffset = 35,
  // Keeps a multiplication and the addition after it from being fused, which would round once
  // instead of twice and could change the last bits.
  spvDecorationNoContraction = 42,
};

enum SpvBuiltIn : uint32_t {
  spvBuiltInPosition = 0,
  spvBuiltInFragCoord = 15,
  spvBuiltInFrontFacing = 17,
  spvBuiltInFragDepth = 22,
  spvBuiltInVertexIndex = 42,
  spvBuiltInInstanceIndex = 43,
};

inline constexpr uint32_t spvMagic = 0x07230203u;
// Major version in bits 16 to 23, minor in bits 8 to 15.
inline constexpr uint32_t spvVersion10 = 0x00010000u;
inline constexpr uint32_t spvCapabilityShader = 1;
// A module that uses spvOpImageQuerySizeLod has to declare this.
inline constexpr uint32_t spvCapabilityImageQuery = 50;
inline constexpr uint32_t spvAddressingLogical = 0;
inline constexpr uint32_t spvMemoryModelGlsl450 = 1;
inline constexpr uint32_t spvExecutionModelVertex = 0;
inline constexpr uint32_t spvExecutionModelFragment = 4;
inline constexpr uint32_t spvSelectionControlNone = 0;
inline constexpr uint32_t spvFunctionControlNone = 0;
inline constexpr uint32_t spvLoopControlNone = 0;
inline constexpr uint32_t spvExecutionModeOriginUpperLeft = 7;
// Needed on a fragment entry point that writes spvBuiltInFragDepth; the two modes below only
// narrow what it may write.
inline constexpr uint32_t spvExecutionModeDepthReplacing = 12;
inline constexpr uint32_t spvExecutionModeDepthGreater = 14;
inline constexpr uint32_t spvExecutionModeDepthLess = 15;
// Image operands.
inline constexpr uint32_t spvImageOperandBias = 0x1;
// These are bits of one mask; the operands follow the mask in order from the lowest set bit.
inline constexpr uint32_t spvImageOperandLod = 0x2;
inline constexpr uint32_t spvImageOperandSample = 0x40;
// One instruction's word count sits in the upper half of its first word.
inline constexpr size_t spvMaxInstructionWords = 65535;

}  // namespace mirsel
