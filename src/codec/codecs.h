#pragma once
// The text and byte codecs every page converts through: GBK, UTF-8 and UTF-16, URL percent-coding,
// Base64 and hexadecimal (the small text helpers are in text_ops.h, included here). All are pure
// functions that report failure by an empty result.
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "codec/text_ops.h"
#include "codec/types.h"

namespace codec {

// ---- text and bytes
Bytes text_to_bytes(const Text& text);   // the text's bytes, no terminator
Text bytes_to_text(const Bytes& bytes);  // the bytes up to the first zero byte

// ---- GBK, UTF-16LE, UTF-8
// UTF-16LE units of the text read as GBK, then one zero unit unless drop_terminator; "" gives empty bytes.
Bytes gbk_to_utf16(const Text& text, bool drop_terminator);
// The units up to the first zero unit, precomposed, in GBK; a character GBK cannot hold is written as
// its four-byte GB18030 sequence (U+FFFD and surrogate halves as "?").
Text utf16_to_gbk(const Bytes& utf16);
Text utf16_to_gbk(std::string_view utf16);  // the same on a text's bytes in place
// UTF-8 of all units; from the first zero unit on every byte is zero (the length stays).
Bytes utf16_to_utf8(const Bytes& utf16);
// UTF-16LE units of the bytes up to the first zero byte, read as UTF-8, then one zero unit.
Bytes utf8_to_utf16(const Bytes& utf8);
// The same characters as UTF-8 text.
Text gbk_to_utf8(const Text& text);
// utf16_to_utf8(gbk_to_utf16(text, false)): a non-empty text gives its UTF-8 bytes and one zero byte.
Bytes gbk_to_utf8_bytes(const Text& text);
// UTF-8 text to GBK, up to the first zero; invalid sequences become "?".
Text utf8_to_gbk(const Text& utf8_text);
// gbk_to_utf8 and utf8_to_gbk handed to sink a piece at a time, cut where the conversion starts
// afresh: the same bytes as the whole conversion, for callers that write them out and need not hold
// them whole. A GBK piece ends after a byte below 0x30.
void gbk_to_utf8_pieces(std::string_view text, const std::function<void(std::string_view)>& sink);
void utf8_to_gbk_pieces(std::string_view utf8_text, const std::function<void(std::string_view)>& sink);
// All bytes read as UTF-8, written in GBK, cut at the first zero byte.
Text utf8_bytes_to_gbk(const Bytes& utf8);
Text utf8_bytes_to_gbk(std::string_view utf8);  // the same on a text's bytes in place

// ---- URL percent-coding
// keep_alnum keeps "-", ".", digits and ASCII letters; everything else (and, without keep_alnum,
// every byte) becomes "%" and two upper-case hex digits. as_utf8 encodes the UTF-8 form of the text.
Text url_encode(const Text& text, bool keep_alnum, bool as_utf8);
// "%" and the next two characters become one byte ("+" stays); a resulting zero byte adds nothing.
Text url_decode(const Text& text, bool as_utf8);

// ---- Base64
Text base64_encode(const Bytes& bytes);  // standard alphabet, "=" padding, no line breaks
Text base64_encode(std::string_view bytes);  // the same on a text's bytes in place
// Blanks (also the GBK full-width blank) and CR LF pairs are removed; a foreign character ends its
// group; a last group that stops early drops 5 - slot bytes. strip_zeros drops trailing zero bytes.
Bytes base64_decode(const Text& text, bool strip_zeros);
Bytes strip_trailing_zero_bytes(const Bytes& bytes);
// The fast pair: lines of 64 characters, each (the last too) ending in CR LF, then one zero byte.
Bytes base64_encode_fast(const Bytes& bytes);
// Skips blanks, tabs, CR and LF; any other character outside the alphabet (or a misplaced "=")
// gives empty bytes.
Bytes base64_decode_fast(const Bytes& text);
// The same pair on text in place, appending to out without a copy of the input: the lines of the
// encoder without the zero byte; the decoder appends nothing and returns false where the text is
// refused.
void append_base64_lines(std::string_view bytes, Text& out);
bool append_base64_decoded(std::string_view text, Text& out);
// The fast decoder a piece at a time, for text too big to hold: feed each piece, then finish. Once
// either returns false the text is refused, and what it appended must be dropped.
class Base64FastDecoder {
 public:
  bool feed(std::string_view text, Text& out);
  bool finish(Text& out);

 private:
  uint32_t acc_ = 0;     // bits of the group being gathered
  size_t have_ = 0;      // its characters so far
  size_t count_ = 0;     // alphabet characters seen
  size_t padding_ = 0;   // "=" seen
  bool failed_ = false;
};

// ---- hexadecimal
Bytes hex_to_bytes(const Text& text);  // two characters a byte, one at the end of an odd-length text
int hex_value(std::string_view text);  // value of a run of hex digits; a non-digit counts as -1
int hex_digit(char32_t c);             // 0-15 for a hex digit (either case), else -1
Text bytes_to_hex(const Bytes& bytes);  // two upper-case digits a byte
Text byte_to_hex(int n);               // upper-case digits, an even count of them

// The hexadecimal lines of the UTF-8 and Unicode buttons: a text read as hexadecimal, its bytes
// converted between UTF-16LE and UTF-8, the result written as hexadecimal. The same digits as
//   Utf16ToUtf8: bytes_to_hex(utf16_to_utf8(hex_to_bytes(hex)))
//   Utf8ToUtf16: bytes_to_hex(utf8_to_utf16(hex_to_bytes(hex)))
// for every text, odd lengths and non-digits included, but worked a character at a time from the
// digits: the buffers between cost far more than the conversion on texts of tens of megabytes, and
// the digits come out a piece at a time, so they can go straight to the output.
class HexRecoder {
 public:
  enum class Direction { Utf16ToUtf8, Utf8ToUtf16 };
  static constexpr size_t kMinRoom = 16;

  HexRecoder(std::string_view hex, Direction direction);
  // Writes the next digits to out (room >= kMinRoom) and returns how many; 0 once all were written.
  size_t write(char* out, size_t room);
  // No result is longer than this.
  size_t size_bound() const;

 private:
  size_t write_utf8(char* out, size_t room);
  size_t write_utf16(char* out, size_t room);

  std::string_view hex_;
  Direction direction_;
  size_t bytes_;          // bytes the digits stand for
  size_t at_ = 0;         // the next UTF-16 unit, or the next UTF-8 byte
  bool zeroed_ = false;   // UTF-16 to UTF-8: a zero unit was met, every byte from it on is zero
  bool finished_ = false;
};
// The whole result appended to out.
void append_recoded_hex(std::string_view hex, HexRecoder::Direction direction, Text& out);

}  // namespace codec
