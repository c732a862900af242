/*
 * Runs glslangValidator on shader texts written to scratch files and turns its exit status and
 * output into verdicts or layout numbers. Acceptance checks run one text alone, or many in one run
 * whose output is split at the printed file paths. For layouts, expectGlslangLayout writes the
 * members as a std140 block, reads the tool's reflection of it and compares that with the compiled
 * shader. The parsing depends on the wording of the tool's output, so a change there shows up as
 * failing tests.
 */
#include "glslang_oracle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace mirsel::glslangoracle {

namespace {

// The suffix becomes the scratch file's extension. The exit status goes to the caller, and the
// file is removed once the output is captured.
std::string runOnText(const std::vector<std::string>& options, const std::string& suffix, const std::string& text,
                      int* status) {
  const std::string path = testsupport::freshScratchPath("oracle." + suffix);
  testsupport::writeFile(path, text);
  std::vector<std::string> args = {"glslangValidator"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(path);
  std::string out;
  *status = testsupport::runTool(args, out);
  std::remove(path.c_str());
  return out;
}

// Reads the number after the first occurrence of the key, up to the first character that is no
// digit: "offset 16, type" gives 16. A missing key gives 0, which is how a member without an array
// stride gets its 0.
int intAfter(const std::string& line, const std::string& key) {
  const size_t at = line.find(key);
  if (at == std::string::npos) return 0;
  return std::stoi(line.substr(at + key.size()));
}

}  // namespace

Verdict glslangAccepts(const std::string& stage, const std::string& text) {
  int status = -1;
  Verdict v;
  v.log = runOnText({"-S", stage}, stage, text, &status);
  v.accepted = status == 0;
  return v;
}

std::vector<Verdict> glslangAcceptsEach(const std::vector<StageText>& texts) {
  // A single text needs no splitting, so it takes the plain run with its stage given by -S.
  if (texts.size() == 1) return {glslangAccepts(texts[0].stage, texts[0].text)};
  std::vector<Verdict> verdicts(texts.size());
  // With no texts the tool must not be started, as it would have no file to work on.
  if (texts.empty()) return verdicts;
  // Without -l the tool compiles and checks each file on its own, as a run of that file alone
  // would, and prints each file's name before that file's messages. The stage comes from the
  // file's extension.
  std::vector<std::string> paths, args = {"glslangValidator"};
  for (size_t i = 0; i < texts.size(); ++i) {
    // The index keeps texts of the same stage apart. The paths stay in the order of the texts,
    // which the reading loop below depends on.
    paths.push_back(testsupport::freshScratchPath("oracle" + std::to_string(i) + "." + texts[i].stage));
    testsupport::writeFile(paths.back(), texts[i].text);
    args.push_back(paths.back());
  }
  std::string out;
  const int status = testsupport::runTool(args, out);
  for (const std::string& path : paths) std::remove(path.c_str());
  // Each file counts as accepted until an error line or the final check says otherwise.
  for (Verdict& v : verdicts) v.accepted = true;
  std::istringstream in(out);
  std::string line;
  size_t current = texts.size();  // none until the first name
  bool anyError = false;
  while (std::getline(in, line)) {
    // Only the path that is due next can start a new section, so a message that happens to equal
    // another path does not move the reader.
    const size_t next = current == texts.size() ? 0 : current + 1;
    if (next < texts.size() && line == paths[next]) {
      current = next;
      continue;
    }
    if (current == texts.size()) continue;
    verdicts[current].log += line + "\n";
    // Tests whether the line starts with ERROR; the word further along in a message does not
    // count.
    if (line.rfind("ERROR", 0) == 0) {
      verdicts[current].accepted = false;
      anyError = true;
    }
  }
  // A run that stopped before a file's name (a crash), or failed naming no file's fault, accepts
  // the files it did not answer for.
  for (size_t i = 0; i < verdicts.size(); ++i)
    if (i > current || current == texts.size() || (status != 0 && !anyError)) {
      // If three texts ran and the output ended in the second one's section, current is 1 and the
      // third is refused here. The whole output becomes its log, as no part belongs to it.
      verdicts[i].accepted = false;
      verdicts[i].log = out;
    }
  return verdicts;
}

std::string withDepthExtension(const std::string& text) {
  if (text.find("layout(depth_") == std::string::npos) return text;
  std::string out = text;
  if (out.find("GL_ARB_conservative_depth") == std::string::npos) {
    // The insertion point is the end of the first line, so the text must begin with its #version
    // line and that line must end in a newline.
    const size_t eol = out.find('\n');
    out.insert(eol + 1, "#extension GL_ARB_conservative_depth : enable\n");
  }
  const size_t version = out.find("#version 330");
  // The 12 is the length of "#version 330", so whatever follows on that line, such as core, is
  // kept.
  if (version != std::string::npos) out.replace(version, 12, "#version 420");
  return out;
}

Reflection glslangReflect(const std::string& vertexText) {
  int status = -1;
  Reflection r;
  r.log = runOnText({"-S", "vert", "-l", "-q"}, "vert", vertexText, &status);
  // The block size is still -1 at this point, which makes the caller's size check fail and print
  // the log.
  if (status != 0) return r;
  std::istringstream in(r.log);
  std::string line, section;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    // A section heading ends in a colon and contains a space. Member lines have their colon after
    // the name and go on with numbers.
    if (line.back() == ':' && line.find(' ') != std::string::npos) {
      section = line;
      continue;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string name = line.substr(0, colon);
    if (section == "Uniform reflection:") {
      r.members[name] = ReflectedMember{intAfter(line, "offset "), intAfter(line, "arrayStride ")};
    } else if (section == "Uniform block reflection:") {
      r.blockSize = intAfter(line, ", size ");
    }
  }
  return r;
}

// Comparing a member with itself gives a single bool for scalars, vectors and matrices alike, so
// one form uses them all. For float a[3] it writes s += float(a[0] == a[0]).
std::string std140BlockText(const std::vector<UniformMember>& members, const std::string& constants) {
  std::string decl, use;
  for (const UniformMember& m : members) {
    const std::string dim = m.arrayLength ? "[" + std::to_string(m.arrayLength) + "]" : "";
    decl += "  " + m.typeName + " " + m.name + dim + ";\n";
    const std::string first = m.name + (m.arrayLength ? "[0]" : "");
    use += "  s += float(" + first + " == " + first + ");\n";
  }
  return "#version 330 core\n" + constants + "layout(std140) uniform MirselBlock {\n" + decl +
         "};\nvoid main() {\n  float s = 0.0;\n" + use + "  gl_Position = vec4(s);\n}\n";
}

void expectGlslangLayout(const CompiledShader& c, const std::string& constants) {
  const std::string text = std140BlockText(c.uniforms, constants);
  const Reflection r = glslangReflect(text);
  // A fatal check, because comparing members against an empty reflection would only bury the
  // cause.
  ASSERT_GT(r.blockSize, 0) << text << r.log;
  // glslang gives the block's size without the padding after its last member.
  EXPECT_EQ(c.blockSize, (r.blockSize + 15) / 16 * 16) << text;
  for (const UniformMember& m : c.uniforms) {
    // Has to stop the function when the name is missing, since at() below would throw.
    ASSERT_TRUE(r.members.count(m.name)) << m.name << "\n" << r.log;
    EXPECT_EQ(m.offset, r.members.at(m.name).offset) << m.name << "\n" << text;
    // Strides are compared for arrays alone. The tool reports 0 for other members, while the
    // compiled block gives a plain vec3 a stride of 12.
    if (m.arrayLength) {
      EXPECT_EQ(m.stride, r.members.at(m.name).arrayStride) << m.name;
      EXPECT_EQ(m.size, m.stride * m.arrayLength) << m.name;
    }
  }
}

}  // namespace mirsel::glslangoracle
