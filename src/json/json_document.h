#pragma once
// The JSON document: a forgiving reader that turns JSON text into a flat, ordered list of nodes (one
// per member and element, plus the root), a path look-up, a re-indenter and an unescaper. Every scan
// walks the text by GBK character, so a trail byte that equals "\", "[" or "}" is never read as one.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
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

// Containers nest at most this deep. No real document comes near it; a hostile one (a hundred
// thousand "[") would otherwise cost time and memory with the square of its depth once indented.
inline constexpr int kMaxNesting = 512;

struct JsonNode {
  Text name;
  Text value;
  int depth = 0;
  int kind = 0;
  bool operator==(const JsonNode&) const = default;
};

// A name or value of a node. Element names ("[3]") and container values ("{ 2 }") are not stored
// but made on demand, so this holds either a view into the table or a short text of its own; the
// view must not outlive the object, which the deleted rvalue accessors enforce.
class NodeText {
 public:
  explicit NodeText(std::string_view stored) : stored_(stored) {}
  NodeText(char open, std::uint64_t number, char close, bool spaced);

  std::string_view view() const& { return own_ ? std::string_view(buf_, own_) : stored_; }
  std::string_view view() const&& = delete;
  operator std::string_view() const& { return view(); }
  operator std::string_view() const&& = delete;
  Text text() const { return Text(own_ ? std::string_view(buf_, own_) : stored_); }
  std::size_t size() const { return own_ ? own_ : stored_.size(); }
  friend bool operator==(const NodeText& a, std::string_view b) { return a.view() == b; }

 private:
  std::string_view stored_;
  char buf_[28] = {};
  unsigned char own_ = 0;
};

// The nodes of a document, kept compactly (16 bytes a node plus its texts): every name and value
// lives in one buffer, a node records where, and generated texts are not stored at all. Shared
// between the document and the tree, which show the same nodes.
class NodeTable {
 public:
  NodeTable() = default;
  NodeTable(const NodeTable& other);
  NodeTable& operator=(const NodeTable& other);
  NodeTable(NodeTable&&) noexcept = default;
  NodeTable& operator=(NodeTable&&) noexcept = default;

  // Node numbers count from 1 in the document; these accessors take an index from 0.
  std::size_t size() const { return size_; }
  NodeText name(std::size_t i) const;
  NodeText value(std::size_t i) const;
  int depth(std::size_t i) const { return static_cast<int>(slot(i).bits >> kDepthShift); }
  int kind(std::size_t i) const { return static_cast<int>((slot(i).bits >> kKindShift) & 7); }
  bool name_equals(std::size_t i, std::string_view s) const;
  JsonNode node(std::size_t i) const;
  // Bytes held, for the memory figures of the benchmarks.
  std::size_t memory_bytes() const;

 private:
  friend class JsonDocument;
  // Bits of a slot's first word: text offset, kind, "the name is an element index", depth.
  static constexpr int kKindShift = 48;
  static constexpr std::uint64_t kElementName = std::uint64_t{1} << 51;
  static constexpr int kDepthShift = 52;
  static constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << 48) - 1;
  // Trivial on purpose: a fresh block is not written until its slots are used.
  struct Slot {
    std::uint64_t bits;
    std::uint32_t name_len;   // the element index when the name is generated
    std::uint32_t value_len;  // the member or element count of an object or array
    std::uint64_t offset() const { return bits & kOffsetMask; }
    void set_offset(std::uint64_t off) { bits = (bits & ~kOffsetMask) | (off & kOffsetMask); }
    void set_kind(int kind) {
      bits = (bits & ~(std::uint64_t{7} << kKindShift)) | (static_cast<std::uint64_t>(kind & 7) << kKindShift);
    }
    int kind() const { return static_cast<int>((bits >> kKindShift) & 7); }
    void set_depth(int depth) {
      bits = (bits & ((std::uint64_t{1} << kDepthShift) - 1)) | (static_cast<std::uint64_t>(depth) << kDepthShift);
    }
    std::uint64_t value_offset() const { return offset() + ((bits & kElementName) ? 0 : name_len); }
  };
  // Slots live in fixed blocks, so a growing table never copies itself (and never needs twice
  // its size for a moment, as a doubling array does).
  static constexpr std::size_t kBlockBits = 14;
  static constexpr std::size_t kBlockSize = std::size_t{1} << kBlockBits;

  Slot& slot(std::size_t i) { return blocks_[i >> kBlockBits][i & (kBlockSize - 1)]; }
  const Slot& slot(std::size_t i) const { return blocks_[i >> kBlockBits][i & (kBlockSize - 1)]; }
  Slot& push_back();
  void clear();

  std::vector<std::unique_ptr<Slot[]>> blocks_;
  std::size_t size_ = 0;
  TextBuffer texts_;
};

class JsonDocument {
 public:
  // Why reading stopped early.
  enum class Error { none, too_deep };

  JsonDocument();
  // A copy shares the node table until either side reads again.
  JsonDocument(const JsonDocument&) = default;
  JsonDocument& operator=(const JsonDocument&) = default;

  // Deep copy of every field of `other`.
  void copy(const JsonDocument& other) { *this = other; }
  // Empties the nodes, the stacks and the counters.
  void clear();

  // Re-indents JSON-like text by brackets, commas and colons, leaving strings untouched; nullopt
  // when brackets nest deeper than kMaxNesting.
  static std::optional<Text> format(std::string_view text);
  // CR LF followed by n TABs.
  static Text indent_text(int n);

  int node_count() const { return static_cast<int>(table_->size()); }
  // A copy of node n (from 1); an empty record when n is out of range.
  JsonNode node_at(int n) const;
  // Replaces `out` with a copy of every node; returns the count.
  int all_nodes(std::vector<JsonNode>& out) const;
  // The nodes without copying them.
  const NodeTable& nodes() const { return *table_; }
  // The same nodes for a holder that keeps them after this document reads something else.
  std::shared_ptr<const NodeTable> shared_nodes() const { return table_; }

  // The value at a path such as "a.b[0].c" ("" is the root). kind and node receive the node's kind
  // and number, 0 and 0 when no node answers. With unwrap, strings are unescaped, booleans become
  // "1"/"0", objects and arrays give their count and null gives "".
  Text get_property(const Text& path, int* kind = nullptr, int* node = nullptr, bool unwrap = false) const;
  // The member or element count of the object or array at path; 0 for other kinds or no node.
  int member_count(const Text& path) const;

  // Clears, then reads the text; true when the document holds more than one node and reading was
  // not stopped by an error.
  bool parse(std::string_view text) { return parse_bytes(text.data(), text.size()); }
  bool parse_bytes(const Bytes& bytes) {
    return parse_bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  bool parse_bytes(const char* data, std::size_t size);
  // The same in parts: start_reading (clears; size_hint is the text's length when known), then
  // feed_bytes for every part (parts may be cut anywhere), then parse's answer from read_result.
  void start_reading(std::size_t size_hint);
  bool read_result() const { return node_count() > 1 && error_ == Error::none; }
  // Continues reading where the last feed stopped (inside a string, a container, a character, ...).
  void feed_bytes(const Bytes& bytes) { feed_bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size()); }
  void feed_bytes(const char* data, std::size_t size);
  void feed_text(const Text& text) { feed_bytes(text.data(), text.size()); }
  // Why the last reading stopped early; none when it read everything.
  Error error() const { return error_; }

  // JSON string escapes to GBK text: \r \n \t \b \f, \uXXXX (a surrogate pair as one character),
  // and "\x" → x for any other character x.
  static Text unescape(std::string_view text);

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
  using Slot = NodeTable::Slot;

  NodeTable& writable_table();
  void start_document(bool object);
  void open_node(State s);
  Slot& current_slot() { return table_->slot(static_cast<std::size_t>(open_nodes_.back() - 1)); }
  void pop() {
    states_.pop_back();
    open_nodes_.pop_back();
  }
  bool deeper();
  void close_container(bool object);
  void end_bare_value();
  void set_value_from_buffer(Slot& slot);
  int& counter(std::vector<int>& counts, int depth);
  std::optional<std::size_t> find(const Text& path) const;
  void on_value_start(char c);
  void on_array(char c);
  void on_character(const char* p, std::size_t n);

  std::shared_ptr<NodeTable> table_;
  std::vector<int> open_nodes_;
  std::vector<unsigned char> states_;
  std::size_t last_separator_count_ = 0;
  std::vector<int> element_counts_;
  std::vector<int> member_counts_;
  int depth_ = 0;
  bool escape_ = false;
  // The last byte fed was a GBK lead byte whose trail may come with the next feed.
  bool lead_pending_ = false;
  Error error_ = Error::none;
  // Where the name or value being read began in the table's text buffer.
  std::size_t buffer_start_ = 0;
};

// The re-indenter of JsonDocument::format fed a piece at a time, so a document can be formatted as
// it is read and written; pieces must end between characters.
class Formatter {
 public:
  // Appends the piece re-indented to out; false (and stops) when brackets nest deeper than
  // kMaxNesting.
  bool feed(std::string_view piece, Text& out);

 private:
  int level_ = 0;
  bool in_string_ = false;
  bool escape_ = false;
};

// True when the brackets outside strings nest at most kMaxNesting deep, as the formatter counts
// them; the text is program text (gbk) or UTF-8, where strings and brackets stand the same.
bool nesting_within_limit(std::string_view text, bool gbk);

// Number recognition: true when `t` is exactly the decimal text of the number it converts to.
bool is_canonical_number(std::string_view t);

}  // namespace json
