#include "script/default_scripts.h"

#include <QFile>

#include "codec/qt_text.h"
#include "codec/text_ops.h"

namespace script {
namespace {

struct Library {
  const char* name;      // UTF-8
  const char* resource;  // under :/moheng/script/libraries/
  const char* head;      // put before the library so that it works as inserted, in every engine
};

// js-md5 hangs md5 on window when there is one and on a throwaway object otherwise; the engines
// have no window without the browser environment, so the global object stands in for it.
const char kWindowHead[] =
    "// 没有 window 时（未勾选浏览器环境）以全局对象代替，md5 才会成为全局函数\r\n"
    "var window = typeof window === 'object' && window ? window : this;\r\n";

const Library kLibraries[] = {
    {"[内置] crypto-js 3.1.2 (MD5/SHA/HMAC/AES/DES/Base64)", "crypto-js.js", ""},
    {"[内置] jsencrypt (RSA公钥加密)", "jsencrypt.js", ""},
    {"[内置] js-md5", "js-md5.js", kWindowHead},
};

}  // namespace

std::vector<Text> carried_library_names() {
  std::vector<Text> names;
  for (const Library& l : kLibraries) names.push_back(codec::gbk(l.name));
  return names;
}

Text carried_library_text(const Text& name) {
  for (const Library& l : kLibraries) {
    if (codec::gbk(l.name) != name) continue;
    QFile f(QStringLiteral(":/moheng/script/libraries/") + QString::fromLatin1(l.resource));
    if (!f.open(QIODevice::ReadOnly)) return {};
    // The libraries are UTF-8 files; the editors take GBK text.
    return codec::gbk(l.head) + codec::gbk(f.readAll().toStdString());
  }
  return {};
}

std::vector<Text> parse_script_index(const Text& index) { return codec::split(index, "\r\n"); }

}  // namespace script
