#include "codec/qt_text.h"

#include <unicode/ucnv.h>
#include <unicode/unorm2.h>

#include <memory>
#include <mutex>

namespace codec {
namespace {

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// ICU converters are not thread-safe, so each thread keeps its own clone.
UConverter* gbk_converter() {
  thread_local ConverterPtr conv = [] {
    UErrorCode err = U_ZERO_ERROR;
    ConverterPtr c(ucnv_open("windows-936-2000", &err));
    if (U_FAILURE(err)) c.reset();
    return c;
  }();
  return conv.get();
}

}  // namespace

QString to_qstring(const Text& gbk) {
  if (gbk.empty()) return {};
  UConverter* conv = gbk_converter();
  if (!conv) return QString::fromLatin1(gbk.data(), static_cast<qsizetype>(gbk.size()));
  ucnv_reset(conv);
  QString out;
  out.resize(static_cast<qsizetype>(gbk.size()) + 1);
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = ucnv_toUChars(conv, reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                            gbk.data(), static_cast<int32_t>(gbk.size()), &err);
  if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING) return {};
  out.resize(n);
  return out;
}

Text from_qstring(const QString& s) {
  if (s.isEmpty()) return {};
  UConverter* conv = gbk_converter();
  // Composite characters are precomposed first, as the platform's converter does.
  UErrorCode err = U_ZERO_ERROR;
  const UNormalizer2* nfc = unorm2_getNFCInstance(&err);
  std::u16string composed(static_cast<size_t>(s.size()) * 2 + 4, u'\0');
  int32_t clen = 0;
  if (U_SUCCESS(err)) {
    clen = unorm2_normalize(nfc, reinterpret_cast<const UChar*>(s.utf16()), static_cast<int32_t>(s.size()),
                            composed.data(), static_cast<int32_t>(composed.size()), &err);
  }
  if (U_FAILURE(err)) {
    composed.assign(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
    clen = static_cast<int32_t>(composed.size());
  }
  if (!conv) return s.toLatin1().toStdString();
  ucnv_reset(conv);
  err = U_ZERO_ERROR;
  ucnv_setSubstChars(conv, "?", 1, &err);
  Text out(static_cast<size_t>(clen) * 2 + 2, '\0');
  err = U_ZERO_ERROR;
  int32_t n = ucnv_fromUChars(conv, out.data(), static_cast<int32_t>(out.size()), composed.data(), clen, &err);
  if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING) return {};
  out.resize(static_cast<size_t>(n));
  return out;
}

Text gbk(std::string_view utf8_text) {
  return from_qstring(QString::fromUtf8(utf8_text.data(), static_cast<qsizetype>(utf8_text.size())));
}

std::string utf8(const Text& gbk_text) { return to_qstring(gbk_text).toStdString(); }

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
