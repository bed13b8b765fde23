// Any text as a cURL command, with bash and with cmd quoting, and our quoting of it back through both.
#include <cstddef>
#include <cstdint>

#include "http/capture_formats.h"
#include "http/code_targets.h"
#include "http/shell_words.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Text text(reinterpret_cast<const char*>(data), size);
  for (bool cmd : {false, true}) {
    http::CaptureReading reading;
    http::read_curl("curl " + text, cmd, reading);
  }
  // Every text survives our own quoting: bash's always, cmd's where a cmd line can carry it.
  std::vector<Text> words;
  if (!http::bash_words("curl " + http::bash_quote(text), words) || words.size() != 2 || words[1] != text) {
    __builtin_trap();
  }
  if (http::cmd_line_can_carry(text)) {
    words.clear();
    if (!http::cmd_words("curl " + http::cmd_quote(text), words) || words.size() != 2 || words[1] != text) {
      __builtin_trap();
    }
  }
  return 0;
}
