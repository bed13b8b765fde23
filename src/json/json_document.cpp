#include "json/json_document.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string>
#include <system_error>

#include "codec/gbk_walk.h"
#include "codec/qt_text.h"
#include "codec/text_ops.h"
#include "codec/unicode_units.h"
#include "codec/big_buffer.h"

namespace json {

Text TextBuffer::text(long long start, long long count) const {
  const long long len = static_cast<long long>(data_.size());
  if (start < 0) start += len;
  if (start < 0) start = 0;
  if (start >= len) return {};
  if (count < 0 || count > len - start) count = len - start;
  return data_.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count));
}

namespace {

constexpr bool is_lead(char c) { return codec::is_gbk_lead(static_cast<unsigned char>(c)); }
// A byte that completes a two-byte GBK character after a lead byte.
constexpr bool is_trail(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x40 && b <= 0xFE && b != 0x7F;
}

constexpr void mark_leads(std::array<bool, 256>& t) {
  for (int b = 0x81; b <= 0xFE; ++b) t[static_cast<std::size_t>(b)] = true;
}

// Bytes that interrupt a run inside a string value: the closing quote, the escape byte, the line
// ends that strings drop, and GBK lead bytes, whose trail may look like a backslash.
constexpr std::array<bool, 256> string_stops() {
  std::array<bool, 256> t{};
  t['"'] = t['\\'] = t['\r'] = t['\n'] = true;
  mark_leads(t);
  return t;
}
constexpr std::array<bool, 256> kStringStop = string_stops();

// Bytes that interrupt a run inside a bare value: its terminators, the blanks it drops and lead
// bytes (a trail byte may look like "]" or "}").
constexpr std::array<bool, 256> bare_stops() {
  std::array<bool, 256> t{};
  t[','] = t[']'] = t['}'] = t[' '] = t['\t'] = t['\r'] = t['\n'] = true;
  mark_leads(t);
  return t;
}
constexpr std::array<bool, 256> kBareStop = bare_stops();

// Bytes the formatter acts on outside strings (and lead bytes, whose characters it copies whole).
constexpr std::array<bool, 256> format_stops() {
  std::array<bool, 256> t{};
  for (char c : {'"', '\r', '\n', ' ', '\t', '{', '[', '}', ']', ':', ','}) t[static_cast<unsigned char>(c)] = true;
  mark_leads(t);
  return t;
}
constexpr std::array<bool, 256> kFormatStop = format_stops();

// Scans a run of bytes up to the first stop byte that stands as a character of its own; GBK
// characters inside the run are stepped over whole. `pending` is set when the run ends on a lead
// byte whose trail has not arrived yet.
const char* scan_run(const char* p, const char* end, const std::array<bool, 256>& stops, bool& pending) {
  for (;;) {
    while (p < end && !stops[static_cast<unsigned char>(*p)]) ++p;
    if (p == end || !is_lead(*p)) return p;
    if (p + 1 == end) {
      pending = true;
      return end;
    }
    p += is_trail(p[1]) ? 2 : 1;
  }
}

bool equals_upper(std::string_view t, std::string_view upper) {
  if (t.size() != upper.size()) return false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper[i]) return false;
  }
  return true;
}

// One character for a code point, in program text (outside GBK: its four-byte sequence).
Text gbk_of_code_point(char32_t cp) {
  if (cp < 0x80) return Text(1, static_cast<char>(cp));
  if (cp >= 0xD800 && cp <= 0xDFFF) return "?";
  std::u16string units;
  if (cp >= 0x10000) {
    units = {static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)), static_cast<char16_t>(0xDC00 + (cp & 0x3FF))};
  } else {
    units = {static_cast<char16_t>(cp)};
  }
  return codec::units::to_gbk(units);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four hexadecimal digits at text[i..]; the number of digits read before the first other byte.
std::size_t read_unit(std::string_view text, std::size_t i, unsigned& unit) {
  unit = 0;
  std::size_t k = 0;
  for (; k < 4 && i + k < text.size(); ++k) {
    const int h = hex_value(text[i + k]);
    if (h < 0) break;
    unit = unit * 16 + static_cast<unsigned>(h);
  }
  return k;
}

}  // namespace

NodeText::NodeText(char open, std::uint64_t number, char close, bool spaced) {
  char* p = buf_;
  *p++ = open;
  if (spaced) *p++ = ' ';
  p = std::to_chars(p, buf_ + sizeof buf_ - 3, number).ptr;
  if (spaced) *p++ = ' ';
  *p++ = close;
  own_ = static_cast<unsigned char>(p - buf_);
}

NodeTable::NodeTable(const NodeTable& other)
    : bases_(other.bases_),
      long_values_(other.long_values_),
      far_offsets_(other.far_offsets_),
      name_numbers_(other.name_numbers_),
      size_(other.size_),
      texts_(other.texts_) {
  shared_names_.resize(name_numbers_.size());
  for (const auto& [name, number] : name_numbers_) shared_names_[number] = &name;
  blocks_.reserve(other.blocks_.size());
  for (std::size_t b = 0; b < other.blocks_.size(); ++b) {
    blocks_.push_back(std::make_unique_for_overwrite<Slot[]>(kBlockSize));
    const std::size_t first = b * kBlockSize;
    const std::size_t used = size_ > first ? std::min(kBlockSize, size_ - first) : 0;
    std::memcpy(blocks_.back().get(), other.blocks_[b].get(), used * sizeof(Slot));
  }
}

NodeTable& NodeTable::operator=(const NodeTable& other) {
  if (this != &other) *this = NodeTable(other);
  return *this;
}

NodeTable::Slot& NodeTable::push_back() {
  if ((size_ & (kBlockSize - 1)) == 0) {
    if ((size_ >> kBlockBits) == blocks_.size()) blocks_.push_back(std::make_unique_for_overwrite<Slot[]>(kBlockSize));
    // Texts only grow, so every offset set in this block is at or after this one.
    bases_.resize(size_ >> kBlockBits);
    bases_.push_back(texts_.length());
  }
  Slot& s = slot(size_++);
  s = Slot{};
  return s;
}

void NodeTable::clear() {
  // The first block stays: small documents are read over and over by the same page.
  if (blocks_.size() > 1) blocks_.resize(1);
  size_ = 0;
  bases_.clear();
  name_numbers_.clear();
  shared_names_.clear();
  long_values_.clear();
  far_offsets_.clear();
  texts_.clear();
}

std::uint64_t NodeTable::offset(std::size_t i) const {
  const std::uint32_t off = slot(i).offset;
  if (off == kFarOffset) return far_offsets_.at(i);
  return bases_[i >> kBlockBits] + off;
}

void NodeTable::set_offset(std::size_t i, std::uint64_t offset) {
  const std::uint64_t delta = offset - bases_[i >> kBlockBits];
  if (delta < kFarOffset) {
    slot(i).offset = static_cast<std::uint32_t>(delta);
  } else {
    slot(i).offset = kFarOffset;
    far_offsets_[i] = offset;
  }
}

void NodeTable::finish_name(std::size_t i, std::size_t start) {
  Slot& s = slot(i);
  const std::string_view name = texts_.view(start, texts_.length() - start);
  s.name_len = static_cast<std::uint32_t>(name.size());
  if (name.size() > kSharedNameLongest) return;
  std::uint32_t number = 0;
  if (auto it = name_numbers_.find(name); it != name_numbers_.end()) {
    number = it->second;
  } else if (shared_names_.size() < kSharedNamesMost) {
    number = static_cast<std::uint32_t>(shared_names_.size());
    auto added = name_numbers_.emplace(std::string(name), number).first;
    shared_names_.push_back(&added->first);
  } else {
    return;  // a document of ever new names keeps them with their values
  }
  s.name_len = number;
  s.bits |= kSharedName;
  texts_.truncate(start);
}

std::uint64_t NodeTable::value_len(std::size_t i) const {
  const std::uint32_t len = slot(i).bits & kLongValue;
  return len == kLongValue ? long_values_.at(i) : len;
}

void NodeTable::set_value_len(std::size_t i, std::uint64_t length) {
  Slot& s = slot(i);
  if (length < kLongValue) {
    if ((s.bits & kLongValue) == kLongValue) long_values_.erase(i);
    s.bits = (s.bits & ~kLongValue) | static_cast<std::uint32_t>(length);
  } else {
    s.bits |= kLongValue;
    long_values_[i] = length;
  }
}

NodeText NodeTable::name(std::size_t i) const {
  const Slot& s = slot(i);
  if (s.bits & kElementName) return NodeText('[', s.name_len, ']', false);
  if (s.bits & kSharedName) return NodeText(*shared_names_[s.name_len]);
  return NodeText(texts_.view(offset(i), s.name_len));
}

NodeText NodeTable::value(std::size_t i) const {
  const int k = slot(i).kind();
  if (k == kObject) return NodeText('{', value_len(i), '}', true);
  if (k == kArray) return NodeText('[', value_len(i), ']', true);
  return NodeText(texts_.view(value_offset(i), value_len(i)));
}

bool NodeTable::name_equals(std::size_t i, std::string_view s) const {
  const NodeText n = name(i);
  return n.view() == s;
}

JsonNode NodeTable::node(std::size_t i) const {
  return JsonNode{name(i).text(), value(i).text(), depth(i), kind(i)};
}

std::size_t NodeTable::memory_bytes() const {
  // The rare entries kept aside are counted at about what a hash node costs.
  const std::size_t aside = (long_values_.size() + far_offsets_.size()) * 32 + name_numbers_.size() * 64;
  return blocks_.size() * kBlockSize * sizeof(Slot) + bases_.capacity() * sizeof(std::uint64_t) + aside +
         texts_.length();
}

bool is_canonical_number(std::string_view t) {
  std::size_t i = 0;
  const std::size_t n = t.size();
  if (i < n && t[i] == '-') ++i;
  if (i >= n) return false;
  std::size_t int_start = i;
  if (t[i] == '0') {
    ++i;
  } else if (t[i] >= '1' && t[i] <= '9') {
    while (i < n && t[i] >= '0' && t[i] <= '9') ++i;
  } else {
    return false;
  }
  std::size_t int_digits = i - int_start;
  std::size_t frac_digits = 0;
  if (i < n && t[i] == '.') {
    ++i;
    std::size_t frac_start = i;
    while (i < n && t[i] >= '0' && t[i] <= '9') ++i;
    frac_digits = i - frac_start;
    // "1." and "1.50" are not how a number is written back.
    if (frac_digits == 0 || t[i - 1] == '0') return false;
  }
  if (i != n) return false;
  bool is_zero = int_digits == 1 && t[int_start] == '0' && frac_digits == 0;
  if (is_zero) return t[0] != '-';  // "-0" reads back as "0"
  // Up to 15 significant digits always survive the trip through a double.
  std::size_t significant = int_digits + frac_digits;
  if (t[int_start] == '0') {
    significant = frac_digits;
    std::size_t k = int_start + 2;
    while (k < n && t[k] == '0') {
      --significant;
      ++k;
    }
  }
  if (significant <= 15) return true;
  double d = 0;
  auto r = std::from_chars(t.data(), t.data() + n, d);
  if (r.ec != std::errc() || r.ptr != t.data() + n) return false;
  char out[1200];
  auto w = std::to_chars(out, out + sizeof out, d, std::chars_format::fixed);
  if (w.ec != std::errc()) return false;
  return std::string_view(out, static_cast<std::size_t>(w.ptr - out)) == t;
}

JsonDocument::JsonDocument() : table_(std::make_shared<NodeTable>()) { clear(); }

NodeTable& JsonDocument::writable_table() {
  // Someone (the tree, a copy of this document) still shows the old nodes: read into new ones.
  if (table_.use_count() > 1) table_ = std::make_shared<NodeTable>(*table_);
  return *table_;
}

void JsonDocument::clear() {
  if (table_.use_count() > 1) {
    table_ = std::make_shared<NodeTable>();
  } else {
    table_->clear();
  }
  open_nodes_.clear();
  states_.clear();
  element_counts_.clear();
  member_counts_.clear();
  last_separator_count_ = 0;
  escape_ = false;
  lead_pending_ = false;
  error_ = Error::none;
  depth_ = 0;
  buffer_start_ = 0;
}

JsonNode JsonDocument::node_at(int n) const {
  if (n < 1 || n > node_count()) return {};
  return table_->node(static_cast<std::size_t>(n - 1));
}

int JsonDocument::all_nodes(std::vector<JsonNode>& out) const {
  out.clear();
  out.reserve(table_->size());
  for (std::size_t i = 0; i < table_->size(); ++i) out.push_back(table_->node(i));
  return node_count();
}

int& JsonDocument::counter(std::vector<int>& counts, int depth) {
  if (depth < 0) depth = 0;
  if (static_cast<std::size_t>(depth) >= counts.size()) counts.resize(static_cast<std::size_t>(depth) + 16, 0);
  return counts[static_cast<std::size_t>(depth)];
}

bool JsonDocument::deeper() {
  // depth_ - 1 containers are open; one more must stay within the limit.
  if (depth_ - 1 >= kMaxNesting) {
    error_ = Error::too_deep;
    return false;
  }
  ++depth_;
  return true;
}

void JsonDocument::set_value_from_buffer() {
  // The value was collected right after the name, where the slot's texts continue.
  table_->set_value_len(current_index(), table_->texts_.length() - buffer_start_);
}

void JsonDocument::start_document(bool object) {
  // A new top-level container starts a document afresh, counters included.
  clear();
  NodeTable& table = *table_;
  Slot& root = table.push_back();
  table.set_offset(0, table.texts_.length());
  root.name_len = 4;
  table.texts_.append("JSON");
  root.set_depth(1);
  root.set_kind(object ? kObject : kArray);
  open_nodes_.push_back(1);
  states_.push_back(object ? kInObject : kInArray);
  depth_ = 2;
  buffer_start_ = table.texts_.length();
}

void JsonDocument::open_node(State s) {
  NodeTable& table = *table_;
  const unsigned char below = states_.empty() ? 0 : states_.back();
  if (s == kInObject && !deeper()) return;
  states_.push_back(s);
  Slot& slot = table.push_back();
  slot.set_depth(s == kInObject ? depth_ - 1 : depth_);
  table.set_offset(table.size() - 1, table.texts_.length());
  open_nodes_.push_back(static_cast<int>(table.size()));
  if (s == kInName && below == kInObject) ++counter(member_counts_, depth_);
  const bool element = (s == kValueStart || s == kInObject) && below == kInArray;
  if (element) {
    const int depth = s == kInObject ? depth_ - 1 : depth_;
    slot.bits |= NodeTable::kElementName;
    slot.name_len = static_cast<std::uint32_t>(++counter(element_counts_, depth) - 1);
  }
  if (s == kInObject) slot.set_kind(kObject);
  buffer_start_ = table.texts_.length();
}

void JsonDocument::close_container(bool object) {
  Slot& slot = current_slot();
  int& count = counter(object ? member_counts_ : element_counts_, depth_);
  table_->set_value_len(current_index(), static_cast<std::uint64_t>(count));
  count = 0;
  --depth_;
  slot.set_kind(object ? kObject : kArray);
  slot.set_depth(depth_);
  pop();
}

void JsonDocument::on_array(char c) {
  auto add_empty_element_if_due = [&] {
    if (table_->size() != last_separator_count_) return;
    open_node(kValueStart);
    current_slot().set_kind(kNull);
    pop();
  };
  switch (c) {
    case ' ':
    case '\t':
    case '\r':
    case '\n':
      return;
    case ',':
      add_empty_element_if_due();
      last_separator_count_ = table_->size();
      return;
    case ']':
      add_empty_element_if_due();
      close_container(false);
      return;
    case '{':
      open_node(kInObject);
      return;
    default:
      open_node(kValueStart);
      on_value_start(c);
  }
}

void JsonDocument::on_value_start(char c) {
  switch (c) {
    case ',':
    case ']':
    case '}': {
      current_slot().set_kind(kNull);
      table_->set_value_len(current_index(), 0);
      pop();
      if (c == '}') close_container(true);
      return;
    }
    case '[':
      if (deeper()) states_.back() = kInArray;
      return;
    case '{':
      if (deeper()) states_.back() = kInObject;
      return;
    case ' ':
    case '\t':
    case '\r':
    case '\n':
      return;
    case '"':
      buffer_start_ = table_->texts_.length();
      escape_ = false;
      states_.back() = kInString;
      return;
    default:
      buffer_start_ = table_->texts_.length();
      table_->texts_.append(c);
      states_.back() = kInBare;
  }
}

void JsonDocument::on_character(const char* p, std::size_t n) {
  // A GBK character is never punctuation: it is kept where text is collected and starts a bare
  // value where a value is due.
  switch (states_.back()) {
    case kInArray:
      open_node(kValueStart);
      [[fallthrough]];
    case kValueStart:
      buffer_start_ = table_->texts_.length();
      states_.back() = kInBare;
      [[fallthrough]];
    case kInName:
    case kInBare:
      table_->texts_.append(p, n);
      return;
    case kInString:
      table_->texts_.append(p, n);
      escape_ = false;
      return;
    default:
      return;
  }
}

void JsonDocument::end_bare_value() {
  set_value_from_buffer();
  Slot& slot = current_slot();
  std::string_view t = table_->texts_.view(buffer_start_, table_->value_len(current_index()));
  if (is_canonical_number(t)) {
    slot.set_kind(kNumber);
  } else if (equals_upper(t, "TRUE") || equals_upper(t, "FALSE")) {
    slot.set_kind(kBoolean);
  } else if (t.empty() || equals_upper(t, "NULL")) {
    slot.set_kind(kNull);
  } else {
    slot.set_kind(kBare);
  }
  pop();
}

void JsonDocument::feed_bytes(const char* p, std::size_t size) {
  if (error_ != Error::none) return;
  NodeTable& table = writable_table();
  TextBuffer& buf = table.texts_;
  const char* const end = p + size;
  if (lead_pending_ && p < end) {
    // The trail of a character split between two feeds.
    lead_pending_ = false;
    if (is_trail(*p)) {
      if (!states_.empty()) on_character(p, 1);
      ++p;
    }
  }
  while (p < end) {
    if (states_.empty()) {
      // Everything before the first bracket (a call wrapper, say) is skipped, character by character.
      while (p < end && *p != '{' && *p != '[') {
        if (!is_lead(*p)) {
          ++p;
        } else if (p + 1 == end) {
          lead_pending_ = true;
          ++p;
        } else {
          p += is_trail(p[1]) ? 2 : 1;
        }
      }
      if (p == end) return;
      start_document(*p == '{');
      ++p;
      continue;
    }
    const char c = *p;
    if (is_lead(c)) {
      std::size_t n = 1;
      if (p + 1 == end) {
        lead_pending_ = true;
      } else if (is_trail(p[1])) {
        n = 2;
      }
      on_character(p, n);
      p += n;
      continue;
    }
    switch (states_.back()) {
      case kInObject:
        if (c == '"') {
          open_node(kInName);
        } else if (c == '}') {
          close_container(true);
        }
        ++p;
        break;
      case kInName: {
        // A trail byte is never a quote or a line end, so the name needs no character walk.
        const char* q = p;
        while (q < end && *q != '"' && *q != '\r' && *q != '\n') ++q;
        buf.append(p, static_cast<std::size_t>(q - p));
        p = q;
        if (p == end) break;
        if (*p == '"') {
          table_->finish_name(current_index(), buffer_start_);
          states_.back() = kAfterName;
        }
        ++p;
        break;
      }
      case kAfterName:
        if (c == ':') states_.back() = kValueStart;
        ++p;
        break;
      case kValueStart:
        on_value_start(c);
        ++p;
        if (error_ != Error::none) return;
        break;
      case kInString: {
        while (p < end) {
          const char* q = scan_run(p, end, kStringStop, lead_pending_);
          if (q > p) {
            buf.append(p, static_cast<std::size_t>(q - p));
            escape_ = false;
            p = q;
          }
          if (p == end) break;
          const char b = *p++;
          if (b == '"') {
            if (!escape_) {
              current_slot().set_kind(kString);
              set_value_from_buffer();
              pop();
              break;
            }
            buf.append(b);
            escape_ = false;
          } else if (b == '\\') {
            buf.append(b);
            escape_ = !escape_;
          }
          // CR and LF are dropped from strings.
        }
        break;
      }
      case kInBare: {
        const char* q = scan_run(p, end, kBareStop, lead_pending_);
        buf.append(p, static_cast<std::size_t>(q - p));
        p = q;
        if (p == end) break;
        const char b = *p++;
        if (b == ',' || b == ']' || b == '}') {
          end_bare_value();
          if (b == '}') {
            close_container(true);
          } else if (b == ']') {
            on_array(']');
          } else if (!states_.empty() && states_.back() == kInArray) {
            on_array(',');
          }
        }
        break;
      }
      case kInArray:
        on_array(c);
        ++p;
        if (error_ != Error::none) return;
        break;
      default:
        ++p;
    }
  }
}

void JsonDocument::start_reading(std::size_t size_hint) {
  clear();
  // Names and values are never longer than the text they come from, so the buffer is reserved
  // once; pages it never writes cost nothing.
  table_->texts_.reserve(size_hint + 64);
  codec::advise_large_pages(table_->texts_.data(), size_hint + 64);
}

bool JsonDocument::parse_bytes(const char* data, std::size_t size) {
  start_reading(size);
  feed_bytes(data, size);
  return read_result();
}

Text JsonDocument::indent_text(int n) {
  Text t = "\r\n";
  if (n > 0) t.append(static_cast<std::size_t>(n), '\t');
  return t;
}

bool Formatter::feed(std::string_view text, Text& out) {
  // The deepest indentation ever written, made once; every line end copies a prefix of it.
  static const std::string kIndent = "\r\n" + std::string(static_cast<std::size_t>(kMaxNesting), '\t');
  auto indent = [&](int n) { out.append(kIndent, 0, 2 + static_cast<std::size_t>(n > 0 ? n : 0)); };
  const char* const begin = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = begin[i];
    if (in_string_) {
      // Copy the run up to the next quote, backslash or GBK character at once.
      std::size_t j = i;
      while (j < n && !kStringStop[static_cast<unsigned char>(begin[j])]) ++j;
      if (j > i) {
        out.append(begin + i, j - i);
        escape_ = false;
        i = j;
        continue;
      }
      if (is_lead(c)) {
        const std::size_t len = codec::char_length(text, i);
        out.append(begin + i, len);
        escape_ = false;
        i += len;
        continue;
      }
      out += c;
      ++i;
      if (c == '\\') {
        escape_ = !escape_;
      } else if (c == '"' && !escape_) {
        in_string_ = false;
      } else {
        escape_ = false;  // an escaped quote, or a line end kept inside the string
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string_ = true;
        out += c;
        break;
      case '\r':
      case '\n':
      case ' ':
      case '\t':
        break;
      case '{':
      case '[':
        if (++level_ > kMaxNesting) return false;
        out += c;
        indent(level_);
        break;
      case '}':
      case ']':
        --level_;
        indent(level_);
        out += c;
        break;
      case ':':
        out += ":\t";
        break;
      case ',':
        out += ',';
        indent(level_);
        break;
      default: {
        if (is_lead(c)) {
          const std::size_t len = codec::char_length(text, i);
          out.append(begin + i, len);
          i += len;
          continue;
        }
        // A number or a bare word: copied up to the next byte that means something here.
        std::size_t j = i + 1;
        while (j < n && !kFormatStop[static_cast<unsigned char>(begin[j])]) ++j;
        out.append(begin + i, j - i);
        i = j;
        continue;
      }
    }
    ++i;
  }
  return true;
}

std::optional<Text> JsonDocument::format(std::string_view text) {
  Text out;
  codec::reserve_large(out, text.size() + text.size() / 2 + 64);
  Formatter formatter;
  if (!formatter.feed(text, out)) return std::nullopt;
  return out;
}

bool nesting_within_limit(std::string_view text, bool gbk) {
  // The formatter's view of strings and brackets, without its output. In UTF-8 no byte of a
  // character of several bytes is ASCII, so there every byte stands alone.
  int level = 0;
  bool in_string = false;
  bool escape = false;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (gbk && is_lead(c)) {
      i += codec::char_length(text, i);
      escape = false;
      continue;
    }
    ++i;
    if (in_string) {
      if (c == '\\') {
        escape = !escape;
      } else {
        if (c == '"' && !escape) in_string = false;
        escape = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      if (++level > kMaxNesting) return false;
    } else if (c == '}' || c == ']') {
      --level;
    }
  }
  return true;
}

Text JsonDocument::unescape(std::string_view text) {
  Text out;
  out.reserve(text.size());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = text[i];
    if (c != '\\') {
      const std::size_t len = is_lead(c) ? codec::char_length(text, i) : 1;
      out.append(text.data() + i, len);
      i += len;
      continue;
    }
    if (i + 1 >= n) break;  // an escape cut off by the end is dropped
    const char e = text[i + 1];
    i += 2;
    switch (e) {
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'u': {
        unsigned unit = 0;
        const std::size_t k = read_unit(text, i, unit);
        if (k == 4) {
          i += 4;
          char32_t cp = unit;
          // A high surrogate followed by an escaped low one is one character outside the BMP.
          unsigned low = 0;
          if (unit >= 0xD800 && unit <= 0xDBFF && i + 6 <= n && text[i] == '\\' && text[i + 1] == 'u' &&
              read_unit(text, i + 2, low) == 4 && low >= 0xDC00 && low <= 0xDFFF) {
            cp = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            i += 6;
          }
          // A zero unit would end the text early; it is left out.
          if (cp != 0) out += gbk_of_code_point(cp);
        } else if (i + k >= n) {
          i = n;  // cut off by the end
        } else {
          out += "\\u";  // the digits and the offending character follow as ordinary text
        }
        break;
      }
      default: {
        // Any other character stands for itself, a GBK character whole.
        const std::size_t at = i - 1;
        const std::size_t len = is_lead(e) ? codec::char_length(text, at) : 1;
        out.append(text.data() + at, len);
        i = at + len;
      }
    }
  }
  return out;
}

std::optional<std::size_t> JsonDocument::find(const Text& path) const {
  const NodeTable& table = *table_;
  if (path.empty()) {
    if (table.size() == 0) return std::nullopt;
    return 0;
  }
  Text p;
  p.reserve(path.size() + 8);
  for (std::size_t i = 0; i < path.size();) {
    const std::size_t len = codec::char_length(path, i);
    if (len == 1 && path[i] == '[') p += '.';
    p.append(path, i, len);
    i += len;
  }
  // "." is below every trail byte, so splitting at it needs no character walk.
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= p.size(); ++i) {
    if (i == p.size() || p[i] == '.') {
      segments.emplace_back(p.data() + start, i - start);
      start = i + 1;
    }
  }
  if (!segments.empty() && segments.front().empty()) segments.erase(segments.begin());
  if (segments.empty()) return std::nullopt;
  const std::size_t last = segments.size();
  std::size_t i = 1;
  for (std::size_t n = 1; n < table.size(); ++n) {
    const long long level = static_cast<long long>(table.depth(n)) - 1;
    if (level < 1 || level > static_cast<long long>(i)) continue;
    if (level < static_cast<long long>(i)) i = static_cast<std::size_t>(level);
    if (!table.name_equals(n, segments[i - 1])) continue;
    if (i == last) return n;
    ++i;
  }
  return std::nullopt;
}

Text JsonDocument::get_property(const Text& path, int* kind, int* node, bool unwrap) const {
  const std::optional<std::size_t> found = find(path);
  if (kind) *kind = found ? table_->kind(*found) : 0;
  if (node) *node = found ? static_cast<int>(*found + 1) : 0;
  if (!found) return {};
  const int k = table_->kind(*found);
  Text value = table_->value(*found).text();
  if (!unwrap) return value;
  switch (k) {
    case kString:
      return unescape(value);
    case kBoolean:
      return equals_upper(value, "TRUE") ? "1" : "0";
    case kObject:
    case kArray:
      return value.size() >= 4 ? value.substr(2, value.size() - 4) : Text();
    case kNull:
      return {};
    default:
      return value;
  }
}

int JsonDocument::member_count(const Text& path) const {
  int kind = 0;
  Text value = get_property(path, &kind, nullptr, false);
  if (kind != kObject && kind != kArray) return 0;
  if (value.size() < 4) return 0;
  return static_cast<int>(codec::leading_number(std::string_view(value).substr(2)));
}

}  // namespace json
