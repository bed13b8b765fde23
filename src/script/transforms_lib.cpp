#include "script/transforms_lib.h"

#include <QFile>

#include "script/script_engine.h"

namespace script {
namespace {

Text resource_text(const char* name) {
  QFile f(QStringLiteral(":/script/transforms/") + QString::fromLatin1(name));
  if (!f.open(QIODevice::ReadOnly)) return {};
  // The libraries are ASCII, so their bytes are already GBK text.
  return f.readAll().toStdString();
}

}  // namespace

const Text& beautify_minify_library() {
  static const Text library = resource_text("shim_head.js") + "\n" + resource_text("jsmin.js") + "\n" +
                              resource_text("beautify.js") + "\n" + resource_text("shim_tail.js");
  return library;
}

Text beautify(const Text& code) {
  ScriptEngine engine;
  engine.execute_statement(beautify_minify_library());
  return engine.run("js_beautify", code, "4");
}

Text minify(const Text& code) {
  ScriptEngine engine;
  engine.execute_statement(beautify_minify_library());
  return engine.run("ysjs", code);
}

Text run_library(const Text& library, const Text& name, const Text& argument) {
  ScriptEngine engine;
  if (!engine.execute_statement(library)) return "-1";
  return engine.run(name, argument);
}

}  // namespace script
