/*
 * Brings bytes in a declared charset to GBK text. charset_to_gbk lower-cases the name and drops a
 * byte-order mark only when it names that same charset. GBK-family names then pass through
 * unchanged, and UTF-8 goes to units::utf8_to_gbk. Every other name is decoded to UTF-16 by an ICU
 * converter, then written as GBK by units::to_gbk.
 */
#include "codec/charsets.h"

#include <unicode/ucnv.h>

#include <cstdint>
#include <memory>
#include <string>

#include "codec/codecs.h"
#include "codec/text_ops.h"
#include "codec/unicode_units.h"

namespace codec {
namespace {

struct CloseConverter {
  void operator()(UConverter* c) const { ucnv_close(c); }
};

}  // namespace

Text charset_of_bom(const Bytes& b) {
  if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return "UTF-8";
  if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) return "UTF-16LE";
  if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) return "UTF-16BE";
  return {};
}

std::optional<Text> charset_to_gbk(const Bytes& bytes, std::string_view charset) {
  const std::string name = ascii_lower(charset);
  if (name.empty()) return std::nullopt;
  const Text bom = charset_of_bom(bytes);
  size_t skip = 0;
  // "utf8" is compared as "utf-8"; for example, name "utf-16le" with leading FF FE skips 2 bytes,
  // but "utf-16" keeps them.
  if (!bom.empty() && ascii_lower(bom) == (name == "utf8" ? "utf-8" : name)) skip = bom == "UTF-8" ? 3 : 2;
  const std::string_view data(reinterpret_cast<const char*>(bytes.data()) + skip, bytes.size() - skip);
  if (name == "gbk" || name == "gb2312" || name == "gb18030" || name == "x-gbk" || name == "cp936" ||
      name == "windows-936" || name == "euc-cn") {
    return Text(data);
  }
  if (name == "utf-8" || name == "utf8") return units::utf8_to_gbk(data);
  // Pages that say Latin-1 are read as Windows-1252, as browsers do.
  const std::string icu_name = (name == "iso-8859-1" || name == "latin1" || name == "us-ascii") ? "windows-1252" : name;
  if (data.size() > 0x3FFFFFF0) return std::nullopt;  // ICU counts in 32-bit lengths
  UErrorCode err = U_ZERO_ERROR;
  // CloseConverter closes the converter on every return below.
  std::unique_ptr<UConverter, CloseConverter> conv(ucnv_open(icu_name.c_str(), &err));
  if (U_FAILURE(err) || !conv) return std::nullopt;
  // Sized at two units per input byte plus two; the resize after conversion trims it to the count
  // ICU returns.
  std::u16string units(data.size() * 2 + 2, u'\0');
  err = U_ZERO_ERROR;
  const int32_t n = ucnv_toUChars(conv.get(), reinterpret_cast<UChar*>(units.data()), static_cast<int32_t>(units.size()),
                                  data.data(), static_cast<int32_t>(data.size()), &err);
  if (U_FAILURE(err) || n < 0) return std::nullopt;
  units.resize(static_cast<size_t>(n));
  return units::to_gbk(units);
}

}  // namespace codec
