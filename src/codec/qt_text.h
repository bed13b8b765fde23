#pragma once
// The crossing between widget text (QString) and the program's GBK Text, through the one converter
// of unicode_units.h.
#include <QString>
#include <string_view>

#include "codec/types.h"

namespace codec {

// Program text (GBK, 0x80 = euro, four-byte GB18030 sequences) to a QString; bytes that are no
// character become U+FFFD.
QString to_qstring(const Text& gbk);
// A QString to program text, precomposed first; a character GBK cannot hold becomes its four-byte
// GB18030 sequence, a surrogate half without its partner "?".
Text from_qstring(const QString& s);

// Literals in our sources are UTF-8; the program's texts are GBK. gbk("…") converts a literal,
// utf8(text) goes the other way (for file names, which are UTF-8 on this system, and logs).
Text gbk(std::string_view utf8_text);
std::string utf8(const Text& gbk_text);

// Multi-line boxes hold "\n" between lines while the program's texts use CR LF, as the form's boxes
// did: text read from a multi-line box goes through from_multiline, text written to one through
// to_multiline (which keeps CR LF pairs as one line break).
Text from_multiline(const QString& s);
QString to_multiline(const Text& gbk);

}  // namespace codec
