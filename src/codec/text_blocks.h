#pragma once
// Conversions of documents of any size between UTF-8 (the command line, the editor) and the
// program's GBK text, a block at a time: the converter's working copies stay a few megabytes
// however big the text, and ASCII, which is the same in both, is not converted at all.
#include <functional>
#include <string>
#include <string_view>

#include "codec/types.h"

namespace codec {

// True when every byte is below 0x80.
bool is_ascii(std::string_view bytes);

// UTF-8 to GBK text, as codec::gbk converts it.
Text gbk_from_utf8(std::string_view utf8);
// The same handed to `sink` in pieces of about 64 KiB that end between characters, so an operation
// can work through a document without a whole converted copy. With utf8 false the text is GBK
// already and is only cut.
void for_each_gbk_piece(std::string_view text, bool utf8, const std::function<void(std::string_view)>& sink);

// UTF-8 that arrives in parts cut anywhere (even inside a character), converted to GBK text as
// gbk_from_utf8 converts the whole: parts are gathered in a small buffer that is converted up to its
// last place between two ASCII characters, where a conversion may be cut. The sink gets pieces that
// end between characters.
class GbkFromUtf8Parts {
 public:
  explicit GbkFromUtf8Parts(std::function<void(std::string_view)> sink) : sink_(std::move(sink)) {}
  void push(std::string_view utf8);
  // Converts what is left; call once, after the last part.
  void finish();

 private:
  void convert_to_last_cut();

  std::function<void(std::string_view)> sink_;
  std::string pending_;
  std::size_t limit_ = 0;
};

// GBK text to UTF-8, as codec::utf8 converts it, handed to `sink` in pieces of about a megabyte
// that end between characters.
void utf8_from_gbk(std::string_view gbk, const std::function<void(std::string_view)>& sink);
// The same into one string.
std::string utf8_from_gbk(std::string_view gbk);

}  // namespace codec
