// The reader over arbitrary bytes: whole, and again fed in pieces whose sizes the input chooses;
// both must give the same nodes, and every node must be reachable through the node accessors.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "json/json_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::size_t step = 1 + data[0] % 13;
  const char* text = reinterpret_cast<const char*>(data + 1);
  const std::size_t n = size - 1;

  json::JsonDocument whole;
  whole.parse_bytes(text, n);
  json::JsonDocument pieces;
  for (std::size_t i = 0; i < n; i += step) pieces.feed_bytes(text + i, i + step <= n ? step : n - i);

  std::vector<json::JsonNode> a, b;
  whole.all_nodes(a);
  pieces.all_nodes(b);
  if (a != b) std::abort();
  for (int i = 1; i <= whole.node_count(); ++i) {
    const json::JsonNode node = whole.node_at(i);
    if (node.kind < 0 || node.kind > 6 || node.depth < 1) std::abort();
  }
  return 0;
}
