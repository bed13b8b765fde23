#pragma once
// The JSON document: a forgiving byte-level reader that turns JSON text into a flat, ordered list of
// nodes (one per member and element, plus the root), a path look-up, a re-indenter and an unescaper.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "codec/types.h"
#include "json/text_buffer.h"

namespace json {

// Node kinds.
enum NodeKind : int {
  kBare = 0,
  kNumber = 1,
  kString = 2,
  kBoolean = 3,
  kObject = 4,
  kArray = 5,
  kNull = 6,
};

struct JsonNode {
  Text name;
  Text value;
  int depth = 0;
  int kind = 0;
  bool operator==(const JsonNode&) const = default;
};

// The nodes of a document, kept compactly: every name and value lives in one buffer and a node
// records where. Cheap to copy as a whole, which is what the tree does on every load.
class NodeTable {
 public:
  struct Slot {
    std::uint64_t name_off = 0;
    std::uint64_t value_off = 0;
    std::uint32_t name_len = 0;
    std::uint32_t value_len = 0;
    std::int32_t depth = 0;
    std::int32_t kind = 0;
  };

  // Node numbers count from 1 in the document; these accessors take an index from 0.
  std::size_t size() const { return slots_.size(); }
  std::string_view name(std::size_t i) const { return texts_.view(slots_[i].name_off, slots_[i].name_len); }
  std::string_view value(std::size_t i) const { return texts_.view(slots_[i].value_off, slots_[i].value_len); }
  int depth(std::size_t i) const { return slots_[i].depth; }
  int kind(std::size_t i) const { return slots_[i].kind; }
  JsonNode node(std::size_t i) const {
    return JsonNode{Text(name(i)), Text(value(i)), depth(i), kind(i)};
  }

 private:
  friend class JsonDocument;
  std::vector<Slot> slots_;
  TextBuffer texts_;
};

class JsonDocument {
 public:
  JsonDocument();
  JsonDocument(const JsonDocument&) = default;
  JsonDocument& operator=(const JsonDocument&) = default;

  // Deep copy of every field of `other`.
  void copy(const JsonDocument& other) { *this = other; }
  // Empties the nodes, the stacks and the counters.
  void clear();

  // Re-indents JSON-like text by brackets, commas and colons, leaving strings untouched.
  static Text format(const Text& text);
  // CR LF followed by n TABs.
  static Text indent_text(int n);

  int node_count() const { return static_cast<int>(table_.size()); }
  // A copy of node n (from 1); an empty record when n is out of range.
  JsonNode node_at(int n) const;
  // Replaces `out` with a copy of every node; returns the count.
  int all_nodes(std::vector<JsonNode>& out) const;
  // The nodes without copying them.
  const NodeTable& nodes() const { return table_; }

  // The value at a path such as "a.b[0].c" ("" is the root). kind and node receive the node's kind
  // and number, 0 and 0 when no node answers. With unwrap, strings are unescaped, booleans become
  // "1"/"0", objects and arrays give their count and null gives "".
  Text get_property(const Text& path, int* kind = nullptr, int* node = nullptr, bool unwrap = false) const;
  // The member or element count of the object or array at path; 0 for other kinds or no node.
  int member_count(const Text& path) const;

  // Clears, then reads the text; true when the document holds more than one node.
  bool parse(const Text& text) { return parse_bytes(text.data(), text.size()); }
  bool parse_bytes(const Bytes& bytes) {
    return parse_bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  bool parse_bytes(const char* data, std::size_t size);
  // Continues reading where the last feed stopped (inside a string, a container, ...).
  void feed_bytes(const Bytes& bytes) { feed_bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size()); }
  void feed_bytes(const char* data, std::size_t size);
  void feed_text(const Text& text) { feed_bytes(text.data(), text.size()); }

  // JSON string escapes to GBK text: \r \n \t \b \f, \uXXXX, and "\x" → x for any other x.
  static Text unescape(const Text& text);

 private:
  // Reader states.
  enum State : unsigned char {
    kInObject = 1,
    kInArray = 2,
    kInName = 3,
    kAfterName = 4,
    kValueStart = 5,
    kInString = 6,
    kInBare = 7,
  };

  void start_document(bool object);
  void open_node(State s);
  int current_node() const { return open_nodes_.back(); }
  void pop() {
    states_.pop_back();
    open_nodes_.pop_back();
  }
  void close_container(bool object);
  void end_bare_value();
  void set_value(NodeTable::Slot& slot, std::string_view text);
  void set_value_from_buffer(NodeTable::Slot& slot);
  int& counter(std::vector<int>& counts, int depth);
  const NodeTable::Slot* find(const Text& path, int* number) const;
  void on_value_start(char c);
  void on_array(char c);
  void on_object_close();

  NodeTable table_;
  std::vector<int> open_nodes_;
  std::vector<unsigned char> states_;
  std::size_t last_separator_count_ = 0;
  std::vector<int> element_counts_;
  std::vector<int> member_counts_;
  int depth_ = 0;
  bool escape_ = false;
  // Where the name or value being read began in the table's text buffer.
  std::size_t buffer_start_ = 0;
};

// Number recognition: true when `t` is exactly the decimal text of the number it converts to.
bool is_canonical_number(std::string_view t);

}  // namespace json
