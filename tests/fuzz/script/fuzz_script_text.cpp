// The script workbench's text handling on arbitrary bytes: .mhjs scrambling both ways, signature
// parsing and the seven call forms, the packer-loop search and eval stripping, editor line helpers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "script/call_codegen.h"
#include "script/code_buffer.h"
#include "script/script_io.h"
#include "script/transforms.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  if (script::mhjs_unscramble(script::mhjs_scramble(input)) != input) std::abort();

  for (int form = 0; form < script::kCallFormCount; ++form) {
    const Text code = script::build_call_code(form, input, "http://moheng.example/");
    if (code.empty()) std::abort();
  }

  const size_t loop = script::find_unpack_loop(input);
  if (loop != Text::npos && loop >= input.size()) std::abort();
  const Text stripped = script::strip_packer_eval(input);
  if (stripped.size() > input.size()) std::abort();

  script::TextBuffer buffer(input);
  const int lines = buffer.line_count();
  for (int line = -1; line <= lines && line < 64; ++line) {
    const int start = buffer.line_start(line);
    const int end = buffer.line_end(line);
    if (start > end || end > buffer.length()) std::abort();
    (void)buffer.line_text(line);
    (void)buffer.line_from_position(start);
  }
  const Text what = input.substr(0, input.size() % 5);
  const script::FindResult r = buffer.find(what, static_cast<int>(size % 7), buffer.length(), script::kFindWholeWord);
  if (r.end < r.start || r.end > buffer.length()) std::abort();
  return 0;
}
