#include "json/json_document.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string>
#include <system_error>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "codec/qt_text.h"
#include "codec/text_ops.h"
#include "codec/unicode_units.h"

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

constexpr bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Bytes that interrupt a run inside a string value: the closing quote, the escape byte and the
// line ends that strings drop.
constexpr std::array<bool, 256> string_stops() {
  std::array<bool, 256> t{};
  t['"'] = t['\\'] = t['\r'] = t['\n'] = true;
  return t;
}
constexpr std::array<bool, 256> kStringStop = string_stops();

// Bytes that interrupt a run inside a bare value: its terminators and the blanks it drops.
constexpr std::array<bool, 256> bare_stops() {
  std::array<bool, 256> t{};
  t[','] = t[']'] = t['}'] = t[' '] = t['\t'] = t['\r'] = t['\n'] = true;
  return t;
}
constexpr std::array<bool, 256> kBareStop = bare_stops();

bool equals_upper(std::string_view t, std::string_view upper) {
  if (t.size() != upper.size()) return false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper[i]) return false;
  }
  return true;
}

void append_count(TextBuffer& buf, bool object, int count) {
  char tmp[32];
  tmp[0] = object ? '{' : '[';
  tmp[1] = ' ';
  auto r = std::to_chars(tmp + 2, tmp + 24, count);
  char* p = r.ptr;
  *p++ = ' ';
  *p++ = object ? '}' : ']';
  buf.append(tmp, static_cast<std::size_t>(p - tmp));
}

// One character of a \u escape (or of an escaped surrogate pair) in program text.
Text gbk_of_unit(char32_t cp) {
  if (cp < 0x80) return Text(1, static_cast<char>(cp));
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

// Large documents fill hundreds of megabytes in one pass; on systems that fault memory in by
// small pages that costs more than the reading, so big buffers ask for large pages.
void advise_huge_pages(const void* p, std::size_t n) {
#ifdef __linux__
  constexpr std::uintptr_t kHuge = 2u << 20;
  auto begin = (reinterpret_cast<std::uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
  auto end = (reinterpret_cast<std::uintptr_t>(p) + n) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)p;
  (void)n;
#endif
}

}  // namespace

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

JsonDocument::JsonDocument() { clear(); }

void JsonDocument::clear() {
  table_.slots_.clear();
  table_.texts_.clear();
  open_nodes_.clear();
  states_.clear();
  element_counts_.clear();
  member_counts_.clear();
  last_separator_count_ = 0;
  escape_ = false;
  depth_ = 0;
  buffer_start_ = 0;
}

JsonNode JsonDocument::node_at(int n) const {
  if (n < 1 || n > node_count()) return {};
  return table_.node(static_cast<std::size_t>(n - 1));
}

int JsonDocument::all_nodes(std::vector<JsonNode>& out) const {
  out.clear();
  out.reserve(table_.size());
  for (std::size_t i = 0; i < table_.size(); ++i) out.push_back(table_.node(i));
  return node_count();
}

int& JsonDocument::counter(std::vector<int>& counts, int depth) {
  if (depth < 0) depth = 0;
  if (static_cast<std::size_t>(depth) >= counts.size()) counts.resize(static_cast<std::size_t>(depth) + 16, 0);
  return counts[static_cast<std::size_t>(depth)];
}

void JsonDocument::set_value(NodeTable::Slot& slot, std::string_view text) {
  slot.value_off = table_.texts_.length();
  slot.value_len = static_cast<std::uint32_t>(text.size());
  table_.texts_.append(text);
}

void JsonDocument::set_value_from_buffer(NodeTable::Slot& slot) {
  slot.value_off = buffer_start_;
  slot.value_len = static_cast<std::uint32_t>(table_.texts_.length() - buffer_start_);
}

void JsonDocument::start_document(bool object) {
  // A new top-level container starts a document afresh, counters included.
  clear();
  NodeTable::Slot root;
  root.name_off = table_.texts_.length();
  root.name_len = 4;
  table_.texts_.append("JSON");
  root.depth = 1;
  root.kind = object ? kObject : kArray;
  set_value(root, object ? "{ 0 }" : "[ 0 ]");
  table_.slots_.push_back(root);
  open_nodes_.push_back(1);
  states_.push_back(object ? kInObject : kInArray);
  depth_ = 2;
  buffer_start_ = table_.texts_.length();
}

void JsonDocument::open_node(State s) {
  const unsigned char below = states_.empty() ? 0 : states_.back();
  states_.push_back(s);
  table_.slots_.emplace_back();
  NodeTable::Slot& slot = table_.slots_.back();
  slot.depth = depth_;
  slot.name_off = slot.value_off = table_.texts_.length();
  open_nodes_.push_back(static_cast<int>(table_.slots_.size()));
  auto name_as_element = [&] {
    int k = ++counter(element_counts_, depth_);
    char tmp[32];
    tmp[0] = '[';
    auto r = std::to_chars(tmp + 1, tmp + 30, k - 1);
    *r.ptr = ']';
    slot.name_off = table_.texts_.length();
    slot.name_len = static_cast<std::uint32_t>(r.ptr + 1 - tmp);
    table_.texts_.append(tmp, slot.name_len);
  };
  if (s == kInName && below == kInObject) ++counter(member_counts_, depth_);
  if (s == kValueStart && below == kInArray) name_as_element();
  if (s == kInObject) {
    if (below == kInArray) name_as_element();
    slot.kind = kObject;
    set_value(slot, "{ 0 }");
    ++depth_;
  }
  buffer_start_ = table_.texts_.length();
}

void JsonDocument::close_container(bool object) {
  NodeTable::Slot& slot = table_.slots_[static_cast<std::size_t>(current_node() - 1)];
  int& count = counter(object ? member_counts_ : element_counts_, depth_);
  slot.value_off = table_.texts_.length();
  append_count(table_.texts_, object, count);
  slot.value_len = static_cast<std::uint32_t>(table_.texts_.length() - slot.value_off);
  count = 0;
  --depth_;
  slot.kind = object ? kObject : kArray;
  slot.depth = depth_;
  pop();
}

void JsonDocument::on_object_close() { close_container(true); }

void JsonDocument::on_array(char c) {
  auto add_empty_element_if_due = [&] {
    if (table_.slots_.size() != last_separator_count_) return;
    open_node(kValueStart);
    NodeTable::Slot& slot = table_.slots_.back();
    slot.kind = kNull;
    slot.value_len = 0;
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
      last_separator_count_ = table_.slots_.size();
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
      NodeTable::Slot& slot = table_.slots_[static_cast<std::size_t>(current_node() - 1)];
      slot.kind = kNull;
      slot.value_off = table_.texts_.length();
      slot.value_len = 0;
      pop();
      if (c == '}') on_object_close();
      return;
    }
    case '[':
      states_.back() = kInArray;
      ++depth_;
      return;
    case '{':
      states_.back() = kInObject;
      ++depth_;
      return;
    case ' ':
    case '\t':
    case '\r':
    case '\n':
      return;
    case '"':
      buffer_start_ = table_.texts_.length();
      escape_ = false;
      states_.back() = kInString;
      return;
    default:
      buffer_start_ = table_.texts_.length();
      table_.texts_.append(c);
      states_.back() = kInBare;
  }
}

void JsonDocument::end_bare_value() {
  NodeTable::Slot& slot = table_.slots_[static_cast<std::size_t>(current_node() - 1)];
  set_value_from_buffer(slot);
  std::string_view t = table_.texts_.view(slot.value_off, slot.value_len);
  if (is_canonical_number(t)) {
    slot.kind = kNumber;
  } else if (equals_upper(t, "TRUE") || equals_upper(t, "FALSE")) {
    slot.kind = kBoolean;
  } else if (t.empty() || equals_upper(t, "NULL")) {
    slot.kind = kNull;
  } else {
    slot.kind = kBare;
  }
  pop();
}

void JsonDocument::feed_bytes(const char* p, std::size_t size) {
  const char* const end = p + size;
  TextBuffer& buf = table_.texts_;
  while (p < end) {
    if (states_.empty()) {
      // Everything before the first bracket (a call wrapper, say) is skipped.
      while (p < end && *p != '{' && *p != '[') ++p;
      if (p == end) return;
      start_document(*p == '{');
      ++p;
      continue;
    }
    const char c = *p;
    switch (states_.back()) {
      case kInObject:
        if (c == '"') {
          open_node(kInName);
        } else if (c == '}') {
          on_object_close();
        }
        ++p;
        break;
      case kInName: {
        const char* q = p;
        while (q < end && *q != '"' && *q != '\r' && *q != '\n') ++q;
        buf.append(p, static_cast<std::size_t>(q - p));
        p = q;
        if (p == end) break;
        if (*p == '"') {
          NodeTable::Slot& slot = table_.slots_[static_cast<std::size_t>(current_node() - 1)];
          slot.name_off = buffer_start_;
          slot.name_len = static_cast<std::uint32_t>(buf.length() - buffer_start_);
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
        break;
      case kInString: {
        while (p < end) {
          const char* q = p;
          while (q < end && !kStringStop[static_cast<unsigned char>(*q)]) ++q;
          if (q > p) {
            buf.append(p, static_cast<std::size_t>(q - p));
            escape_ = false;
            p = q;
          }
          if (p == end) break;
          const char b = *p++;
          if (b == '"') {
            if (!escape_) {
              NodeTable::Slot& slot = table_.slots_[static_cast<std::size_t>(current_node() - 1)];
              slot.kind = kString;
              set_value_from_buffer(slot);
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
        const char* q = p;
        while (q < end && !kBareStop[static_cast<unsigned char>(*q)]) ++q;
        buf.append(p, static_cast<std::size_t>(q - p));
        p = q;
        if (p == end) break;
        const char b = *p++;
        if (b == ',' || b == ']' || b == '}') {
          end_bare_value();
          if (b == '}') {
            on_object_close();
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
        break;
      default:
        ++p;
    }
  }
}

bool JsonDocument::parse_bytes(const char* data, std::size_t size) {
  clear();
  // Growing two large arrays step by step costs more than the reading itself: reserve for the
  // usual shapes (a node every few dozen bytes; names and values never longer than the input).
  table_.texts_.reserve(size + size / 8 + 64);
  table_.slots_.reserve(size / 10 + 16);
  if (size >= (8u << 20)) {
    advise_huge_pages(table_.texts_.data(), size);
    advise_huge_pages(table_.slots_.data(), table_.slots_.capacity() * sizeof(NodeTable::Slot));
  }
  feed_bytes(data, size);
  return node_count() > 1;
}

Text JsonDocument::indent_text(int n) {
  Text t = "\r\n";
  if (n > 0) t.append(static_cast<std::size_t>(n), '\t');
  return t;
}

Text JsonDocument::format(const Text& text) {
  Text out;
  out.reserve(text.size() * 2);
  int level = 0;
  bool in_string = false;
  bool escape = false;
  auto indent = [&](int n) {
    out += "\r\n";
    if (n > 0) out.append(static_cast<std::size_t>(n), '\t');
  };
  for (char c : text) {
    if (c == '"' && !escape) {
      in_string = !in_string;
      out += c;
      continue;
    }
    if (in_string) {
      escape = c == '\\' ? !escape : false;
      out += c;
      continue;
    }
    switch (c) {
      case '\r':
      case '\n':
      case ' ':
      case '\t':
        break;
      case '{':
      case '[':
        ++level;
        out += c;
        indent(level);
        break;
      case '}':
      case ']':
        --level;
        indent(level);
        out += c;
        break;
      case ':':
        out += ":\t";
        break;
      case ',':
        out += ',';
        indent(level);
        break;
      default:
        out += c;
    }
  }
  return out;
}

Text JsonDocument::unescape(const Text& text) {
  Text out;
  out.reserve(text.size());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    char c = text[i];
    if (c != '\\') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 >= n) break;  // an escape cut off by the end is dropped
    char e = text[i + 1];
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
        std::size_t k = 0;
        for (; k < 4 && i + k < n; ++k) {
          int h = hex_value(text[i + k]);
          if (h < 0) break;
          unit = unit * 16 + static_cast<unsigned>(h);
        }
        if (k == 4) {
          i += 4;
          // A character beyond the basic plane comes as two escapes, its high and low surrogate.
          if (unit >= 0xD800 && unit <= 0xDBFF && i + 6 <= n && text[i] == '\\' && text[i + 1] == 'u') {
            unsigned low = 0;
            std::size_t m = 0;
            for (; m < 4; ++m) {
              const int h = hex_value(text[i + 2 + m]);
              if (h < 0) break;
              low = low * 16 + static_cast<unsigned>(h);
            }
            if (m == 4 && low >= 0xDC00 && low <= 0xDFFF) {
              unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
              i += 6;
            }
          }
          // A zero unit would end the text early; it is left out.
          if (unit != 0) out += gbk_of_unit(unit);
        } else if (i + k >= n) {
          i = n;  // cut off by the end
        } else {
          out += "\\u";  // the digits and the offending byte follow as ordinary bytes
        }
        break;
      }
      default:
        out += e;
    }
  }
  return out;
}

const NodeTable::Slot* JsonDocument::find(const Text& path, int* number) const {
  *number = 0;
  const auto& list = table_.slots_;
  if (path.empty()) {
    if (list.empty()) return nullptr;
    *number = 1;
    return &list[0];
  }
  Text p;
  p.reserve(path.size() + 8);
  for (char c : path) {
    if (c == '[') p += '.';
    p += c;
  }
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= p.size(); ++i) {
    if (i == p.size() || p[i] == '.') {
      segments.emplace_back(p.data() + start, i - start);
      start = i + 1;
    }
  }
  if (!segments.empty() && segments.front().empty()) segments.erase(segments.begin());
  if (segments.empty()) return nullptr;
  const std::size_t last = segments.size();
  std::size_t i = 1;
  for (std::size_t n = 1; n < list.size(); ++n) {
    const long long level = static_cast<long long>(list[n].depth) - 1;
    if (level < 1 || level > static_cast<long long>(i)) continue;
    if (level < static_cast<long long>(i)) i = static_cast<std::size_t>(level);
    if (table_.name(n) != segments[i - 1]) continue;
    if (i == last) {
      *number = static_cast<int>(n + 1);
      return &list[n];
    }
    ++i;
  }
  return nullptr;
}

Text JsonDocument::get_property(const Text& path, int* kind, int* node, bool unwrap) const {
  int number = 0;
  const NodeTable::Slot* slot = find(path, &number);
  if (kind) *kind = slot ? slot->kind : 0;
  if (node) *node = number;
  if (!slot) return {};
  Text value(table_.texts_.view(slot->value_off, slot->value_len));
  if (!unwrap) return value;
  switch (slot->kind) {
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
