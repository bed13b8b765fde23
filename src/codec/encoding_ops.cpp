#include "codec/encoding_ops.h"

#include "codec/codecs.h"
#include "codec/digest.h"
#include "codec/escape_codecs.h"
#include "codec/qt_text.h"
#include "codec/text_ops.h"

namespace codec {
namespace {

constexpr std::string_view kCrLf = "\r\n";

// Where a button's lines go: into the one text the page shows, or piece by piece to a writer, so a
// caller that writes the result out never holds it whole.
class Lines {
 public:
  virtual ~Lines() = default;
  virtual void put(std::string_view piece) = 0;
  // A whole value that is not needed afterwards.
  virtual void put(Text&& piece) { put(std::string_view(piece)); }
  // The size of everything still to come, where it is known before it is built.
  virtual void expect(size_t) {}

  void line(const char* utf8_label, std::string_view value) {
    put(gbk(utf8_label));
    put(value);
    put(kCrLf);
  }
  void line(const char* utf8_label, Text&& value) {
    put(gbk(utf8_label));
    put(std::move(value));
    put(kCrLf);
  }
  void line(Text&& value) {
    put(std::move(value));
    put(kCrLf);
  }
  // The input converted between GBK and UTF-8: whole into the page's text, in pieces to a writer.
  virtual void converted_line(const char* utf8_label, const Text& input, bool to_utf8) {
    line(utf8_label, to_utf8 ? gbk_to_utf8(input) : utf8_to_gbk(input));
  }
  // A hexadecimal line worked from the input a piece at a time.
  void recoded_line(const char* utf8_label, const Text& input, HexRecoder::Direction direction) {
    HexRecoder recoder(input, direction);
    put(gbk(utf8_label));
    char piece[65536];
    while (const size_t n = recoder.write(piece, sizeof piece)) put(std::string_view(piece, n));
    put(kCrLf);
  }
};

class TextLines final : public Lines {
 public:
  void put(std::string_view piece) override { text_.append(piece); }
  void put(Text&& piece) override {
    // The first value becomes the text itself rather than a copy of it.
    if (text_.empty() && piece.capacity() > text_.capacity()) {
      text_ = std::move(piece);
    } else {
      text_.append(piece);
    }
  }
  void expect(size_t size) override { text_.reserve(text_.size() + size); }
  Text take() { return std::move(text_); }

 private:
  Text text_;
};

class SinkLines final : public Lines {
 public:
  explicit SinkLines(const std::function<void(std::string_view)>& sink) : sink_(sink) {}
  void put(std::string_view piece) override {
    if (!piece.empty()) sink_(piece);
  }
  void converted_line(const char* utf8_label, const Text& input, bool to_utf8) override {
    const std::function<void(std::string_view)> piece = [this](std::string_view p) { put(p); };
    put(gbk(utf8_label));
    if (to_utf8) {
      gbk_to_utf8_pieces(input, piece);
    } else {
      utf8_to_gbk_pieces(input, piece);
    }
    put(kCrLf);
  }

 private:
  const std::function<void(std::string_view)>& sink_;
};

// Characters 9 to 24: the middle half of a 32-digit digest.
Text middle(const Text& digest) { return digest.size() >= 24 ? digest.substr(8, 16) : Text(); }

// The two conversion lines of the UTF-8 buttons: the values run to tens of megabytes, so the page's
// text is sized once, and a writer gets both lines in pieces.
void conversion_lines(Lines& out, const char* utf8_label1, const Text& input, bool to_utf8, const char* utf8_label2,
                      HexRecoder::Direction direction) {
  // Chinese text grows by half at most either way; a text that grows more makes room as it goes.
  out.expect(64 + input.size() + input.size() / 2 + HexRecoder(input, direction).size_bound());
  out.converted_line(utf8_label1, input, to_utf8);
  out.recoded_line(utf8_label2, input, direction);
}

// The text's UTF-16 units, their bytes read as a text (so up to the first zero byte): shown in
// place rather than copied, and let go before the next line is made.
void units_line(Lines& out, const char* utf8_label, const Text& input) {
  const Bytes units = gbk_to_utf16(input, false);
  const std::string_view bytes(reinterpret_cast<const char*>(units.data()), units.size());
  out.line(utf8_label, bytes.substr(0, bytes.find('\0')));
}

void button_lines(Lines& out, EncodingButton button, const Text& t, bool fast, bool whole_bytes) {
  using Direction = HexRecoder::Direction;
  switch (button) {
    case EncodingButton::UrlEncode:
    case EncodingButton::UrlEncodeUtf8: {
      if (fast) {
        out.line("Ansi: ", bytes_to_text(gbk_to_utf8_bytes(t)));
        out.line("GB2312: ", gbk_to_utf8(t));
        return;
      }
      const bool utf8 = button == EncodingButton::UrlEncodeUtf8;
      out.line("不编码数字：", url_encode(t, true, utf8));
      out.line("编码数字：", url_encode(t, false, utf8));
      return;
    }
    case EncodingButton::UrlDecode:
    case EncodingButton::UrlDecodeUtf8:
      if (fast) {
        out.line("Ansi: ", utf8_bytes_to_gbk(std::string_view(t)));
        out.line("GB2312: ", utf8_to_gbk(t));
        return;
      }
      out.line(url_decode(t, button == EncodingButton::UrlDecodeUtf8));
      return;
    case EncodingButton::Base64Encode: {
      if (!fast) return out.line(base64_encode(std::string_view(t)));
      // Straight from the text into the one result: inputs here run to tens of megabytes.
      Text lines;
      append_base64_lines(t, lines);
      return out.line(std::move(lines));
    }
    case EncodingButton::Base64Decode: {
      // The box ends a decoded text at its first zero byte.
      const auto shown = [whole_bytes](std::string_view decoded) {
        if (!whole_bytes) decoded = decoded.substr(0, decoded.find('\0'));
        return decoded;
      };
      if (fast) {
        Text decoded;
        if (!append_base64_decoded(t, decoded)) decoded.clear();
        if (!whole_bytes) decoded.resize(shown(decoded).size());
        return out.line(std::move(decoded));
      }
      const Bytes all = base64_decode(t, false);
      size_t without_zeros = all.size();
      while (without_zeros > 0 && all[without_zeros - 1] == 0) --without_zeros;
      const std::string_view bytes(reinterpret_cast<const char*>(all.data()), all.size());
      out.line("不去空白字节集：", shown(bytes));
      out.line("去空白字节集：", shown(bytes.substr(0, without_zeros)));
      return;
    }
    case EncodingButton::Escape:
      return out.line(js_escape(t));
    case EncodingButton::Unescape:
      return out.line(js_unescape(t));
    case EncodingButton::UnicodeEncode:
      units_line(out, "编码_Ansi到Unicode：", t);
      out.line("编码_Ansi到Unicode_文本型：", html_entity_encode(t));
      out.recoded_line("编码_Utf8到Unicode：", t, Direction::Utf8ToUtf16);
      return;
    case EncodingButton::UnicodeDecode:
      out.line("编码_Unicode到Ansi：", utf16_to_gbk(std::string_view(t)));
      out.line("编码_Unicode到Ansi_文本型：", html_entity_decode(t));
      out.recoded_line("编码_Unicode到Utf8：", t, Direction::Utf16ToUtf8);
      return;
    case EncodingButton::Utf8Encode:
      return conversion_lines(out, "编码_gb2312到utf8：", t, true, "编码_Unicode到Utf8：", Direction::Utf16ToUtf8);
    case EncodingButton::Utf8Decode:
      return conversion_lines(out, "编码_utf8到gb2312：", t, false, "编码_Utf8到Unicode：", Direction::Utf8ToUtf16);
    case EncodingButton::Digest:
      return out.put(digest_lines(t));
  }
}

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
  const Text md4 = digest_hex(DigestAlgorithm::Md4, std::string_view(input));
  const Text md5_upper = digest_hex(DigestAlgorithm::Md5, std::string_view(input));
  const Text md5_lower = ascii_lower(md5_upper);
  TextLines out;
  out.line("MD4：", md4);
  out.line("MD5(32)：", md5_lower);
  out.line("MD5(16)：", middle(md5_lower));
  out.line("MD5(32)_中文：", md5_upper);
  out.line("MD5(16)_中文：", middle(md5_upper));
  return out.take();
}

Text encoding_output(EncodingButton button, const Text& input, bool fast, bool whole_bytes) {
  TextLines out;
  button_lines(out, button, input, fast, whole_bytes);
  return out.take();
}

void write_encoding_output(EncodingButton button, const Text& input, bool fast, bool whole_bytes,
                           const std::function<void(std::string_view)>& sink) {
  SinkLines out(sink);
  button_lines(out, button, input, fast, whole_bytes);
}

}  // namespace codec
