#include "http/body_charset.h"

#include <algorithm>
#include <string_view>

#include "codec/charsets.h"
#include "codec/qt_text.h"
#include "codec/text_ops.h"

namespace http {

using codec::ascii_lower;
using codec::find_nocase;
using codec::split;

namespace {

// The value after "charset=" at pos: quotes dropped, ending at a quote, blank, ';', '>' or '/'.
Text charset_value(std::string_view text, size_t pos) {
  while (pos < text.size() && (text[pos] == '"' || text[pos] == '\'' || text[pos] == ' ')) ++pos;
  size_t end = pos;
  while (end < text.size() && text[end] != '"' && text[end] != '\'' && text[end] != ' ' && text[end] != ';' &&
         text[end] != '>' && text[end] != '/' && text[end] != '\r' && text[end] != '\n' && text[end] != ',') {
    ++end;
  }
  return Text(text.substr(pos, end - pos));
}

Text cut_at_zero(Text text) {
  const size_t zero = text.find('\0');
  if (zero != Text::npos) text.resize(zero);
  return text;
}

}  // namespace

Text header_charset(const Text& block) {
  Text found;
  for (const Text& line : split(block, "\r\n")) {
    if (ascii_lower(line.substr(0, 13)) != "content-type:") continue;
    const size_t at = find_nocase(line, "charset=");
    found = at == Text::npos ? Text() : charset_value(line, at + 8);
  }
  return found;
}

Text meta_charset(const Bytes& body) {
  const std::string_view head(reinterpret_cast<const char*>(body.data()), std::min<size_t>(body.size(), 1024));
  for (size_t tag = find_nocase(head, "<meta"); tag != std::string_view::npos; tag = find_nocase(head, "<meta", tag + 5)) {
    const size_t close = head.find('>', tag);
    const std::string_view element = head.substr(tag, close == std::string_view::npos ? head.npos : close - tag);
    const size_t at = find_nocase(element, "charset=");
    if (at == std::string_view::npos) continue;
    const Text value = charset_value(element, at + 8);
    if (!value.empty()) return value;
  }
  return {};
}

BodyCharset declared_body_charset(const Bytes& body, const Text& header_block) {
  BodyCharset charset;
  if (Text name = header_charset(header_block); !name.empty()) {
    charset = {name, CharsetSource::header};
  } else if (name = meta_charset(body); !name.empty()) {
    charset = {name, CharsetSource::meta};
  } else if (name = codec::charset_of_bom(body); !name.empty()) {
    charset = {name, CharsetSource::bom};
  }
  return charset;
}

std::string_view body_bytes_as_text(const Bytes& body) {
  const std::string_view all(reinterpret_cast<const char*>(body.data()), body.size());
  return all.substr(0, std::min(all.size(), all.find('\0')));
}

Text decode_body_text(const Bytes& body, const Text& header_block, BodyCharset* used) {
  BodyCharset charset = declared_body_charset(body, header_block);
  Text text;
  if (charset.source != CharsetSource::fallback) {
    if (auto decoded = codec::charset_to_gbk(body, charset.name)) text = std::move(*decoded);
    else charset.known = false;
  }
  if (used) *used = charset;
  if (charset.source == CharsetSource::fallback || !charset.known) return Text(body_bytes_as_text(body));
  return cut_at_zero(std::move(text));
}

Text charset_name(const BodyCharset& c) {
  if (!c.known) return "GBK";
  Text name = c.name;
  for (char& ch : name)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return name;
}

Text charset_description(const BodyCharset& c) {
  Text name = c.name;
  if (!c.known) return name + codec::gbk("（无法识别的字符集，按 GBK 显示）");
  name = charset_name(c);
  switch (c.source) {
    case CharsetSource::header: return name + codec::gbk("（Content-Type）");
    case CharsetSource::meta: return name + codec::gbk("（网页 meta 声明）");
    case CharsetSource::bom: return name + codec::gbk("（字节顺序标记）");
    case CharsetSource::forced: return name + codec::gbk("（已勾选）");
    case CharsetSource::fallback: break;
  }
  return codec::gbk("GBK（未声明，默认）");
}

}  // namespace http
