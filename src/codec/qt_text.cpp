#include "codec/qt_text.h"

#include "codec/unicode_units.h"

namespace codec {

QString to_qstring(const Text& gbk) {
  if (gbk.empty()) return {};
  // Converted straight into the string's own storage: a big text is not held twice on the way.
  QString s(static_cast<qsizetype>(gbk.size()), Qt::Uninitialized);
  const size_t n = units::from_gbk_into(gbk, reinterpret_cast<char16_t*>(s.data()));
  s.truncate(static_cast<qsizetype>(n));
  // Chinese text needs half the units it has bytes: give the rest back rather than keep it for life.
  if (n < gbk.size() / 4 * 3) s.squeeze();
  return s;
}

Text from_qstring(const QString& s) {
  if (s.isEmpty()) return {};
  return units::to_gbk(std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size())));
}

Text gbk(std::string_view utf8_text) { return units::utf8_to_gbk(utf8_text); }

std::string utf8(const Text& gbk_text) { return units::gbk_to_utf8(gbk_text); }

Text from_multiline(const QString& s) {
  QString t = s;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QChar(0x2029), QChar('\n'));
  t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return from_qstring(t);
}

QString to_multiline(const Text& gbk) {
  QString t = to_qstring(gbk);
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return t;
}

}  // namespace codec
