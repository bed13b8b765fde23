#include "codec/encoding_ops.h"

#include "codec/codecs.h"
#include "codec/digest.h"
#include "codec/escape_codecs.h"
#include "codec/qt_text.h"
#include "codec/text_ops.h"

namespace codec {
namespace {

Text line(const char* utf8_label, const Text& value) { return gbk(utf8_label) + value + "\r\n"; }
Text line(const Text& value) { return value + "\r\n"; }

// Two labelled lines built in one text of the right size: the values run to tens of megabytes, and
// joining lines pairwise would copy each of them twice more.
Text two_lines(const char* utf8_label1, const Text& value1, const char* utf8_label2, const Text& value2) {
  const Text label1 = gbk(utf8_label1);
  const Text label2 = gbk(utf8_label2);
  Text out;
  out.reserve(label1.size() + value1.size() + label2.size() + value2.size() + 4);
  out.append(label1).append(value1).append("\r\n").append(label2).append(value2).append("\r\n");
  return out;
}

// Characters 9 to 24: the middle half of a 32-digit digest.
Text middle(const Text& digest) { return digest.size() >= 24 ? digest.substr(8, 16) : Text(); }

}  // namespace

const std::vector<EncodingButtonInfo>& encoding_buttons() {
  static const std::vector<EncodingButtonInfo> buttons = {
      {EncodingButton::UrlEncode, "URL编码", "URL编码", "url-encode"},
      {EncodingButton::UrlDecode, "URL解码", "URL解码", "url-decode"},
      {EncodingButton::UrlEncodeUtf8, "URL编码_UTF8", "URL编码_UTF8", "url-encode-utf8"},
      {EncodingButton::UrlDecodeUtf8, "URL解码_UTF8", "URL解码_UTF8", "url-decode-utf8"},
      {EncodingButton::Base64Encode, "Base64编码", "Base64编码", "base64-encode"},
      {EncodingButton::Base64Decode, "Base64解码", "Base64解码", "base64-decode"},
      {EncodingButton::Escape, "Usc2编码", "Usc2编码", "escape"},
      {EncodingButton::Unescape, "Usc2解码", "Usc2解码", "unescape"},
      {EncodingButton::UnicodeEncode, "Unicode编码", "Unicode编码", "unicode-encode"},
      {EncodingButton::UnicodeDecode, "Usc2解码1", "Unicode解码", "unicode-decode"},
      {EncodingButton::Utf8Encode, "UTF8编码", "UTF8编码", "utf8-encode"},
      {EncodingButton::Utf8Decode, "UTF8解码", "UTF8解码", "utf8-decode"},
      {EncodingButton::Digest, "MD4_MD5_SHA1", "MD4_MD5_SHA1", "digest"},
  };
  return buttons;
}

Text digest_lines(const Text& input) {
  const Bytes data = text_to_bytes(input);
  const Text md4 = digest_hex(DigestAlgorithm::Md4, data);
  const Text md5_upper = digest_hex(DigestAlgorithm::Md5, data);
  const Text md5_lower = ascii_lower(md5_upper);
  return line("MD4：", md4) + line("MD5(32)：", md5_lower) + line("MD5(16)：", middle(md5_lower)) +
         line("MD5(32)_中文：", md5_upper) + line("MD5(16)_中文：", middle(md5_upper));
}

Text encoding_output(EncodingButton button, const Text& t, bool fast, bool whole_bytes) {
  switch (button) {
    case EncodingButton::UrlEncode:
    case EncodingButton::UrlEncodeUtf8: {
      if (fast) return line("Ansi: ", bytes_to_text(gbk_to_utf8_bytes(t))) + line("GB2312: ", gbk_to_utf8(t));
      const bool utf8 = button == EncodingButton::UrlEncodeUtf8;
      return line("不编码数字：", url_encode(t, true, utf8)) + line("编码数字：", url_encode(t, false, utf8));
    }
    case EncodingButton::UrlDecode:
    case EncodingButton::UrlDecodeUtf8:
      if (fast) return line("Ansi: ", utf8_bytes_to_gbk(text_to_bytes(t))) + line("GB2312: ", utf8_to_gbk(t));
      return line(url_decode(t, button == EncodingButton::UrlDecodeUtf8));
    case EncodingButton::Base64Encode: {
      if (!fast) return line(base64_encode(text_to_bytes(t)));
      // Straight from the text into the one result: inputs here run to tens of megabytes.
      Text out;
      append_base64_lines(t, out);
      out += "\r\n";
      return out;
    }
    case EncodingButton::Base64Decode: {
      const auto shown = [whole_bytes](Text decoded) {
        if (!whole_bytes) {
          if (const size_t z = decoded.find('\0'); z != Text::npos) decoded.resize(z);
        }
        return decoded;
      };
      if (fast) {
        Text out;
        if (!append_base64_decoded(t, out)) out.clear();
        out = shown(std::move(out));
        out += "\r\n";
        return out;
      }
      const Bytes all = base64_decode(t, false);
      size_t without_zeros = all.size();
      while (without_zeros > 0 && all[without_zeros - 1] == 0) --without_zeros;
      const auto first = [&](size_t n) { return shown(Text(reinterpret_cast<const char*>(all.data()), n)); };
      return line("不去空白字节集：", first(all.size())) + line("去空白字节集：", first(without_zeros));
    }
    case EncodingButton::Escape:
      return line(js_escape(t));
    case EncodingButton::Unescape:
      return line(js_unescape(t));
    case EncodingButton::UnicodeEncode:
      return line("编码_Ansi到Unicode：", bytes_to_text(gbk_to_utf16(t, false))) +
             line("编码_Ansi到Unicode_文本型：", html_entity_encode(t)) +
             line("编码_Utf8到Unicode：", bytes_to_hex(utf8_to_utf16(hex_to_bytes(t))));
    case EncodingButton::UnicodeDecode:
      return line("编码_Unicode到Ansi：", utf16_to_gbk(text_to_bytes(t))) +
             line("编码_Unicode到Ansi_文本型：", html_entity_decode(t)) +
             line("编码_Unicode到Utf8：", bytes_to_hex(utf16_to_utf8(hex_to_bytes(t))));
    case EncodingButton::Utf8Encode:
      return two_lines("编码_gb2312到utf8：", gbk_to_utf8(t), "编码_Unicode到Utf8：",
                       bytes_to_hex(utf16_to_utf8(hex_to_bytes(t))));
    case EncodingButton::Utf8Decode:
      return two_lines("编码_utf8到gb2312：", utf8_to_gbk(t), "编码_Utf8到Unicode：",
                       bytes_to_hex(utf8_to_utf16(hex_to_bytes(t))));
    case EncodingButton::Digest:
      return digest_lines(t);
  }
  return {};
}

}  // namespace codec
