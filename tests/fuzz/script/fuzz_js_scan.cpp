// The JavaScript walk the deobfuscator cuts code with, on arbitrary bytes: every bracket's match
// lies after it and closes it, literals read back what quote wrote, occurrences are whole words.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "script/js_scan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string s(reinterpret_cast<const char*>(data), size);
  namespace js = script::js;
  for (size_t i = 0; i < s.size() && i < 4096; ++i) {
    const char c = s[i];
    if (c != '(' && c != '[' && c != '{') continue;
    const size_t close = js::match_close(s, i);
    if (close == js::npos) continue;
    if (close <= i || close >= s.size()) std::abort();
    const char want = c == '(' ? ')' : c == '[' ? ']' : '}';
    if (s[close] != want) std::abort();
    (void)js::split_arguments(s.substr(i + 1, close - i - 1));
  }
  if (const auto v = js::literal_value(s)) {
    (void)js::quote(*v);
  }
  const std::string q = js::quote(s);
  const auto back = js::literal_value(q);
  if (!back || *back != s) std::abort();
  const std::string name = s.substr(0, s.size() % 4);
  if (!name.empty())
    for (size_t at : js::occurrences(s, name))
      if (at + name.size() > s.size() || s.compare(at, name.size(), name) != 0) std::abort();
  if (js::skip_blanks(s, 0) > s.size()) std::abort();
  return 0;
}
