// The escape decoders (and encoders) on any text; and for any Unicode text, unescaping what escape
// wrote gives the text back, as decoding the entities does.
#include <cstdlib>

#include "codec/escape_codecs.h"
#include "codec/unicode_units.h"
#include "unicode_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Text text(reinterpret_cast<const char*>(data), size);
  std::erase(text, '\0');
  (void)codec::percent_u_fallback_decode(text);
  (void)codec::html_entity_decode(text);
  (void)codec::js_unescape(text);
  (void)codec::js_escape(text);
  const Text entities = codec::html_entity_encode(text);
  if (entities.find('\0') != Text::npos) std::abort();

  std::u16string s = unicode_text(data, size);
  // A zero ends the engine's string, and "’" and "{$}" are the page's stand-ins for a quote and a
  // line break: none of them comes back as itself.
  std::erase(s, u'\0');
  std::erase(s, u'\u2019');
  const Text t = codec::units::to_gbk(s);
  if (t.find("{$}") == Text::npos && codec::js_unescape(codec::js_escape(t)) != t) std::abort();
  if (s.find_first_not_of(u' ') != std::u16string::npos && codec::html_entity_decode(codec::html_entity_encode(t)) != t)
    std::abort();
  return 0;
}
