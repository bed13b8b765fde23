#include "http/page_codecs.h"

#include <QByteArray>
#include <QString>

#include "codec/qt_text.h"

namespace http {

Text utf8_text_to_gbk(const Text& utf8_text) {
  return codec::from_qstring(QString::fromUtf8(utf8_text.data(), static_cast<qsizetype>(utf8_text.size())));
}

Text unescape_u(const Text& text) {
  // Decode through UTF-16 so surrogate pairs written as two escapes join into one character.
  const QString in = codec::to_qstring(text);
  QString out;
  out.reserve(in.size());
  for (qsizetype i = 0; i < in.size();) {
    if (in[i] == u'\\' && i + 5 < in.size() && (in[i + 1] == u'u' || in[i + 1] == u'U')) {
      bool ok = false;
      const ushort unit = in.mid(i + 2, 4).toUShort(&ok, 16);
      if (ok && in.mid(i + 2, 4).size() == 4) {
        out += QChar(unit);
        i += 6;
        continue;
      }
    }
    out += in[i++];
  }
  return codec::from_qstring(out);
}

Bytes base64_bytes(const Text& text) {
  const QByteArray decoded = QByteArray::fromBase64(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
  return Bytes(decoded.begin(), decoded.end());
}

}  // namespace http
