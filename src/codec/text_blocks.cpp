#include "codec/text_blocks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "codec/gbk_walk.h"
#include "codec/qt_text.h"
#include "codec/big_buffer.h"

namespace codec {
namespace {

// Small enough that the converter's working copies stay in the cache and are reused from block to
// block, instead of being fresh (and cleared) memory each time.
constexpr std::size_t kBlock = std::size_t{64} << 10;

// A cut after about a block of UTF-8 between two ASCII characters: no character is cut there, and
// composing (which the conversion does) never reaches across, as an ASCII character composes with
// nothing. Without such a place in the next block, the rest goes at once.
std::size_t utf8_cut(std::string_view utf8) {
  if (utf8.size() <= kBlock) return utf8.size();
  for (std::size_t i = kBlock; i < utf8.size() && i < 2 * kBlock; ++i) {
    if (static_cast<unsigned char>(utf8[i - 1]) < 0x80 && static_cast<unsigned char>(utf8[i]) < 0x80) return i;
  }
  return utf8.size();
}

// A cut after about a block of GBK text between characters: after a byte below "0", which is never
// part of a character of two or four bytes; without one nearby, the character walk decides.
std::size_t gbk_cut(std::string_view gbk) {
  if (gbk.size() <= kBlock) return gbk.size();
  for (std::size_t i = kBlock; i > kBlock - 4096; --i) {
    if (static_cast<unsigned char>(gbk[i - 1]) < 0x30) return i;
  }
  std::size_t i = 0;
  while (i < kBlock) i += codec::char_length(gbk, i);
  return i;
}

}  // namespace

bool is_ascii(std::string_view bytes) {
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  std::uint64_t acc = 0;
  for (; end - p >= 8; p += 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    acc |= w;
  }
  for (; p < end; ++p) acc |= static_cast<unsigned char>(*p);
  return (acc & 0x8080808080808080ULL) == 0;
}

void for_each_gbk_piece(std::string_view text, bool utf8, const std::function<void(std::string_view)>& sink) {
  while (!text.empty()) {
    const std::size_t cut = utf8 ? utf8_cut(text) : gbk_cut(text);
    const std::string_view piece = text.substr(0, cut);
    if (!utf8 || is_ascii(piece)) {
      sink(piece);
    } else {
      sink(codec::gbk(piece));
    }
    text.remove_prefix(cut);
  }
}

void GbkFromUtf8Parts::push(std::string_view utf8) {
  if (limit_ == 0) {
    limit_ = kBlock;
    pending_.reserve(kBlock + kBlock / 2);
  }
  while (!utf8.empty()) {
    const std::size_t take = std::min(utf8.size(), limit_ - std::min(limit_, pending_.size()));
    pending_.append(utf8.data(), take);
    utf8.remove_prefix(take);
    if (pending_.size() >= limit_) convert_to_last_cut();
  }
}

void GbkFromUtf8Parts::convert_to_last_cut() {
  auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
  std::size_t cut = pending_.size() - 1;
  while (cut > 0 && !(ascii(pending_[cut - 1]) && ascii(pending_[cut]))) --cut;
  if (cut == 0) {
    // No place to cut yet (a long run of other characters): gather more first.
    limit_ *= 2;
    return;
  }
  for_each_gbk_piece(std::string_view(pending_).substr(0, cut), true, sink_);
  pending_.erase(0, cut);
  limit_ = kBlock;
}

void GbkFromUtf8Parts::finish() {
  for_each_gbk_piece(pending_, true, sink_);
  pending_.clear();
  limit_ = kBlock;
}

Text gbk_from_utf8(std::string_view utf8) {
  if (is_ascii(utf8)) return Text(utf8);
  Text out;
  reserve_large(out, utf8.size());
  for_each_gbk_piece(utf8, true, [&out](std::string_view piece) { out.append(piece); });
  return out;
}

void utf8_from_gbk(std::string_view gbk, const std::function<void(std::string_view)>& sink) {
  while (!gbk.empty()) {
    const std::size_t cut = gbk_cut(gbk);
    const std::string_view piece = gbk.substr(0, cut);
    if (is_ascii(piece)) {
      sink(piece);
    } else {
      sink(codec::utf8(Text(piece)));
    }
    gbk.remove_prefix(cut);
  }
}

std::string utf8_from_gbk(std::string_view gbk) {
  std::string out;
  if (is_ascii(gbk)) return std::string(gbk);
  reserve_large(out, gbk.size() + gbk.size() / 2);
  utf8_from_gbk(gbk, [&out](std::string_view piece) { out.append(piece); });
  return out;
}

}  // namespace codec
