// The escape decoders (and encoders) on any text.
#include <cstdlib>

#include "codec/escape_codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Text text(reinterpret_cast<const char*>(data), size);
  std::erase(text, '\0');
  (void)codec::percent_u_fallback_decode(text);
  (void)codec::html_entity_decode(text);
  (void)codec::js_unescape(text);
  (void)codec::js_escape(text);
  const Text entities = codec::html_entity_encode(text);
  if (entities.find('\0') != Text::npos) std::abort();
  return 0;
}
