// The tool-strip transforms: pack/unpack, JSFuck through V8, handle-false.
#include <gtest/gtest.h>

#include "script/transforms.h"
#include "support.h"

using namespace script;
using script_test::Bench;
using script_test::g;

namespace {

TEST(Transforms, PackedScriptKeepsTheClassicDecoderAndEvaluatesBack) {
  const Text script = "function enc(a,b){return a+b+'x\\n'+\"q'\"}var t=enc(1,2);";
  const Text packed = run_library(packer_library(), "encode", script);
  ASSERT_EQ(packed.rfind("eval(function(p,a,c,k,e,r){", 0), 0u) << packed;
  ScriptEngine engine;
  EXPECT_EQ(engine.eval(strip_packer_eval(packed)), script);
}

TEST(Transforms, StripPackerEvalKeepsEvalInThePayload) {
  const Text t = "eval(function(p, a, c, k, e, r) {}('0 eval', 62, 2, 'x|eval'.split('|'), 0, {}))";
  EXPECT_EQ(strip_packer_eval(t), "(function(p, a, c, k, e, r) {}('0 eval', 62, 2, 'x|eval'.split('|'), 0, {}))");
}

TEST(Transforms, UnpackLoopIsFoundInTheFormattedLayout) {
  const Text formatted =
      "    while (c--)\n        if (k[c]) p = p.replace(new RegExp('\\\\b' + e(c) + '\\\\b', 'g'), k[c]);\n";
  EXPECT_NE(find_unpack_loop(formatted), Text::npos);
  EXPECT_EQ(find_unpack_loop("while (c--) if (k[c]) p = p;"), Text::npos);
}

}  // namespace
