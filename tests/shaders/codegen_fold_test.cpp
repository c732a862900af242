// Constant folds of the binary operators against numpy's 32-bit integers and float32.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shaders/codegen_internal.h"
#include "support/testsupport.h"

namespace mirsel {

// Crosses edge-case operands with each operator, asks a Python oracle for every result in one
// batch, then folds the same pairs with foldBinaryConstant and compares bit patterns. The
// questions must all be gathered before the oracle runs, because its answers come back as one map
// keyed by question name. A pair the oracle marks as having no result must be left unfolded.
TEST(CodegenFold, AgreesWithNumpy) {
  const std::vector<uint32_t> ints = {0, 1, 2, 7, 33, 0xFFFFFFFFu, 0xFFFFFFF9u, 0x7FFFFFFFu, 0x80000000u, 0x12345678u};
  const std::vector<uint32_t> floats = {
      0x00000000u, 0x80000000u, 0x3F800000u, 0xBF800000u, 0x00000001u, 0x007FFFFFu, 0x00800000u,
      0x7F7FFFFFu, 0x7F800000u, 0xFF800000u, 0x7FC00000u, 0x3EAAAAABu, 0x4B800001u, 0x33800000u};
  struct Question {
    std::string name;
    ScalarKind kind;
    std::string op;
    uint32_t a, b;
  };
  // The name comes from the list's size at the moment of insertion, so names run q0, q1 and so on
  // without duplicates.
  std::vector<Question> questions;
  const auto ask = [&](ScalarKind kind, const std::vector<uint32_t>& values, std::vector<std::string> ops) {
    for (const std::string& op : ops) {
      for (uint32_t a : values) {
        for (uint32_t b : values) {
          questions.push_back({"q" + std::to_string(questions.size()), kind, op, a, b});
        }
      }
    }
  };
  // Both integer kinds share one list of bits: 0xFFFFFFF9 is -7 as an int and 4294967289 as a
  // uint.
  ask(scInt, ints, {"+", "-", "*", "/", "%", "<<", ">>", "&", "|", "^"});
  ask(scUint, ints, {"+", "-", "*", "/", "%", "<<", ">>", "&", "|", "^"});
  ask(scFloat, floats, {"+", "-", "*", "/"});
  std::string text;
  for (const Question& q : questions) {
    const char* kind = q.kind == scInt ? "int" : q.kind == scUint ? "uint" : "float";
    text += q.name + " " + kind + " " + q.op + " " + std::to_string(q.a) + " " + std::to_string(q.b) + "\n";
  }
  const auto answers = testsupport::askOracle(testsupport::dataPath("fold_oracle.py"), "fold", text, "folds");
  ASSERT_EQ(answers.size(), questions.size());
  CodeGen cg;
  for (const Question& q : questions) {
    const ShaderType t = shaderScalar(q.kind);
    const ShaderValue a{scalarConstant(cg, t, q.a), t};
    const ShaderValue b{scalarConstant(cg, t, q.b), t};
    const auto folded = foldBinaryConstant(cg, q.op, a, b);
    const double want = answers.at(q.name);
    const std::string what = std::to_string(q.a) + " " + q.op + " " + std::to_string(q.b);
    // A double holds each 32-bit pattern exactly, which leaves negative numbers free to mean that
    // no fold is expected.
    if (want < 0) {
      EXPECT_FALSE(folded.has_value()) << what;
      continue;
    }
    ASSERT_TRUE(folded.has_value()) << what;
    EXPECT_EQ(folded->type, t);
    const uint32_t got = *constantValue(cg, folded->id);
    const auto expected = static_cast<uint32_t>(want);
    // NaN has many bit patterns, so any NaN is accepted here; other results, signed zeros
    // included, must match bit for bit.
    if (q.kind == scFloat && std::isnan(std::bit_cast<float>(expected))) {
      EXPECT_TRUE(std::isnan(std::bit_cast<float>(got))) << what;
    } else {
      EXPECT_EQ(got, expected) << what << " (" << (q.kind == scInt ? "int" : q.kind == scUint ? "uint" : "float")
                               << ")";
    }
  }
  // The two the machine division traps on.
  const ShaderType i = shaderScalar(scInt);
  const ShaderValue minInt{intConstant(cg, INT32_MIN), i};
  const ShaderValue minusOne{intConstant(cg, -1), i};
  // The quotient 2147483648 does not fit an int and wraps to 0x80000000, with remainder 0.
  EXPECT_EQ(*constantValue(cg, foldBinaryConstant(cg, "/", minInt, minusOne)->id), 0x80000000u);
  EXPECT_EQ(*constantValue(cg, foldBinaryConstant(cg, "%", minInt, minusOne)->id), 0u);
}

}  // namespace mirsel
