// Path look-up: the first line is the path, the rest the document. An answer must name a node
// whose record the look-up agrees with.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "json/json_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Text all(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = all.find('\n');
  const Text path = cut == Text::npos ? all : all.substr(0, cut);
  const Text document = cut == Text::npos ? Text() : all.substr(cut + 1);
  json::JsonDocument doc;
  doc.parse(document);
  int kind = -1, number = -1;
  const Text raw = doc.get_property(path, &kind, &number, false);
  (void)doc.get_property(path, nullptr, nullptr, true);
  (void)doc.member_count(path);
  if (number < 0 || number > doc.node_count()) std::abort();
  if (number == 0 && (kind != 0 || !raw.empty())) std::abort();
  if (number > 0) {
    const json::JsonNode node = doc.node_at(number);
    if (node.kind != kind || node.value != raw) std::abort();
  }
  return 0;
}
