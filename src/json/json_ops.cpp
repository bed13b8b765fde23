/*
 * Text helpers for the JSON page, all working on GBK bytes: removing backslashes, turning a
 * rebuilt tree path into what the path box shows, and building the access-code snippet. Bytes are
 * classified by codec's walk (find_ascii, char_length), so a trail byte of a two- or four-byte
 * character is never taken for ASCII.
 */
#include "json/json_ops.h"

#include "codec/gbk_walk.h"
#include "codec/qt_text.h"

namespace json {

Text strip_escapes(std::string_view text) {
  Text out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // Runs without a backslash are copied whole; a backslash found there may still be the trail
    // of a GBK character, which the walk from the run's start tells apart.
    const std::size_t hit = codec::find_ascii(text, '\\', i);
    // When no backslash is left, the last run reaches the end. Otherwise the run stops at the
    // backslash and the next search starts one past it, so each backslash is dropped and nothing
    // else: a\"b becomes a"b, and two backslashes in a row both go.
    const std::size_t stop = hit == std::string_view::npos ? text.size() : hit;
    out.append(text.data() + i, stop - i);
    i = stop + 1;
  }
  return out;
}

Text clean_json_log(const Text& text) {
  Text out;
  out.reserve(text.size());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t len = codec::char_length(text, i);
    // A four-byte character is copied as it is, and the loop steps past its other three bytes.
    if (len == 4) {
      out.append(text, i, 4);
      i += 3;
      continue;
    }
    if (len == 2) {
      const auto t = static_cast<unsigned char>(text[i + 1]);
      char ascii = 0;
      if (b == 0xA1 && t == 0xA1) {
        ascii = ' ';  // the full-width blank
      } else if (b == 0xA3 && t >= 0xA1 && t <= 0xFE && t != 0xA4 && t != 0xFE) {
        ascii = static_cast<char>(t - 0x80);  // row 3 is full-width ASCII, bar the yen and macron signs
      }
      // Example: A3 C1 becomes 'A', while A3 BA becomes ':' and is dropped like an ASCII colon.
      // Any other two-byte character keeps both of its bytes.
      if (ascii) {
        if (ascii != ':') out += ascii;
      } else {
        out += text[i];
        out += text[i + 1];
      }
      ++i;
      continue;
    }
    if (text[i] != ':') out += text[i];
  }
  // Trimming happens after conversion, so a full-width blank at either end goes too. Text made
  // only of blanks gives an empty result.
  std::size_t begin = out.find_first_not_of(' ');
  if (begin == Text::npos) return {};
  std::size_t end = out.find_last_not_of(' ');
  return out.substr(begin, end - begin + 1);
}

Text access_snippet(bool advanced) {
  // The two texts differ only in the class the local variable is declared with and one blank
  // inside the debug message.
  const char* text = advanced
                         ? ".版本 2\r\n\r\n.子程序 Json_读属性, 文本型\r\n.参数 Json文本, 文本型\r\n.参数 key, "
                           "文本型\r\n.局部变量 Json, 类_JsonEx\r\n.局部变量 属性值, 文本型\r\n\r\n.如果真 (Json.解析 "
                           "(Json文本) ＝ 假)\r\n    输出调试文本 (“解析失败，请确认Json格式是否正确！”)\r\n    返回 "
                           "(Json文本)\r\n.如果真结束\r\n属性值 ＝ Json.取通用属性 (key)\r\nJson.清除 ()\r\n返回 (属性值)\r\n"
                         : ".版本 2\r\n\r\n.子程序 Json_读属性, 文本型\r\n.参数 Json文本, 文本型\r\n.参数 key, "
                           "文本型\r\n.局部变量 Json, 类_Json\r\n.局部变量 属性值, 文本型\r\n\r\n.如果真 (Json.解析 "
                           "(Json文本) ＝ 假)\r\n    输出调试文本 (“解析失败，请确认Json格式是否正确！” )\r\n    返回 "
                           "(Json文本)\r\n.如果真结束\r\n属性值 ＝ Json.取通用属性 (key)\r\nJson.清除 ()\r\n返回 (属性值)\r\n";
  return codec::gbk(text);
}

}  // namespace json
