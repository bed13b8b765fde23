#pragma once
// Walking program text by character. A GBK lead byte (0x81-0xFE) takes its trail byte along, and
// that trail (0x40-0xFE) may look like ASCII punctuation or a letter ("誠" is D5 5C, "擺" is 94 5B);
// a GB18030 four-byte sequence (lead, 0x30-0x39, lead, 0x30-0x39) is one character too. Every scan
// for ASCII punctuation in program text steps with these functions so no trail byte is ever taken
// for the character it happens to equal.
#include <cstddef>
#include <cstring>
#include <string_view>

namespace codec {

constexpr bool is_gbk_lead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// Bytes of the character that starts at pos (1, 2 or 4); a lead byte without a valid trail, or cut
// off by the end of the text, counts as one byte so nothing after it is swallowed.
inline size_t char_length(std::string_view text, size_t pos) {
  const auto b = static_cast<unsigned char>(text[pos]);
  if (!is_gbk_lead(b) || pos + 1 >= text.size()) return 1;
  const auto t = static_cast<unsigned char>(text[pos + 1]);
  if (t >= 0x40 && t <= 0xFE && t != 0x7F) return 2;
  if (t >= 0x30 && t <= 0x39 && pos + 3 < text.size()) {
    const auto t2 = static_cast<unsigned char>(text[pos + 2]);
    const auto t3 = static_cast<unsigned char>(text[pos + 3]);
    if (is_gbk_lead(t2) && t3 >= 0x30 && t3 <= 0x39) return 4;
  }
  return 1;
}

// Moves boundary (a character start) forward by whole characters until it reaches or passes pos;
// true when pos itself is a character start.
inline bool walk_to(std::string_view text, size_t& boundary, size_t pos) {
  while (boundary < pos) boundary += char_length(text, boundary);
  return boundary == pos;
}

// True when the bytes [pos, pos + n) are whole characters; pos must be a character start.
inline bool whole_chars(std::string_view text, size_t pos, size_t n) {
  size_t k = pos;
  return walk_to(text, k, pos + n);
}

// The first position at or after from where the ASCII character ch stands as a character of its
// own; npos when there is none. from must be a character start.
inline size_t find_ascii(std::string_view text, char ch, size_t from = 0) {
  size_t boundary = from;
  while (from < text.size()) {
    const void* hit = std::memchr(text.data() + from, ch, text.size() - from);
    if (!hit) break;
    const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
    if (walk_to(text, boundary, at)) return at;
    from = boundary;
  }
  return std::string_view::npos;
}

// The last position where the ASCII character ch stands as a character of its own; npos when none.
inline size_t find_last_ascii(std::string_view text, char ch) {
  size_t last = std::string_view::npos;
  for (size_t at = find_ascii(text, ch); at != std::string_view::npos; at = find_ascii(text, ch, at + 1)) last = at;
  return last;
}

// The first position at or after from where needle stands as whole characters; npos when absent.
// from must be a character start; an empty needle is found at from.
inline size_t find_chars(std::string_view text, std::string_view needle, size_t from = 0) {
  if (needle.empty()) return from <= text.size() ? from : std::string_view::npos;
  size_t boundary = from;
  for (size_t at = text.find(needle, from); at != std::string_view::npos; at = text.find(needle, at + 1)) {
    if (walk_to(text, boundary, at) && whole_chars(text, at, needle.size())) return at;
  }
  return std::string_view::npos;
}

// Where a piece of about `piece` bytes that starts at `at` may end so that each piece reads as the
// whole text does: after a byte below 0x30, which is no byte of a longer character, the last within
// `piece` bytes, else the first past them, else the end. Big texts are converted a piece at a time.
inline size_t low_byte_piece_end(std::string_view text, size_t at, size_t piece) {
  if (text.size() - at <= piece) return text.size();
  for (size_t k = at + piece; k > at; --k) {
    if (static_cast<unsigned char>(text[k - 1]) < 0x30) return k;
  }
  for (size_t k = at + piece; k < text.size(); ++k) {
    if (static_cast<unsigned char>(text[k]) < 0x30) return k + 1;
  }
  return text.size();
}

}  // namespace codec
