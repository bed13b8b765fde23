#pragma once
// The JSON document: reader, node list and path access (filled in by the JSON workbench).
namespace json {
class JsonDocument {
 public:
  JsonDocument() = default;
};
}  // namespace json
