#include "codec/qt_text.h"

#include "codec/unicode_units.h"

namespace codec {

QString to_qstring(const Text& gbk) {
  if (gbk.empty()) return {};
  const std::u16string u = units::from_gbk(gbk);
  return QString(reinterpret_cast<const QChar*>(u.data()), static_cast<qsizetype>(u.size()));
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
