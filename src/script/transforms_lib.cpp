/*
 * Runs carried JavaScript libraries in a throwaway ScriptEngine. beautify, minify and run_library
 * all go through call_library, which loads the library text, calls one function by name, and
 * records in LibraryRun whether a time limit or a stop ended the load or the call.
 */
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
  // Built once, on first use; a resource that fails to open adds an empty text, and the newlines
  // still join the rest.
  static const Text library = resource_text("shim_head.js") + "\n" + resource_text("jsmin.js") + "\n" +
                              resource_text("beautify.js") + "\n" + resource_text("shim_tail.js");
  return library;
}

namespace {

// Loads the library and calls one of its functions, noting whether a limit stopped either step.
Text call_library(const Text& library, const Text& name, const Text& a1, const Text& a2, LibraryRun* run,
                  const Text& when_load_fails) {
  ScriptEngine engine;
  if (run) engine.set_time_limit_ms(run->time_limit_ms);
  if (run) engine.set_stop_signal(run->stop);
  const bool loaded = engine.execute_statement(library);
  if (run) run->stopped = engine.last_stop();
  // A load ended by a limit gives "" to every caller, so run_library's "-1" marks only a library
  // that failed to load for some other reason.
  if (!loaded && engine.last_stop() != StopReason::None) return {};
  if (!loaded && when_load_fails != "") return when_load_fails;
  const Text r = engine.run(name, a1, a2);
  if (run && engine.last_stop() != StopReason::None) run->stopped = engine.last_stop();
  return r;
}

}  // namespace

Text beautify(const Text& code, LibraryRun* run) {
  return call_library(beautify_minify_library(), "js_beautify", code, "4", run, "");
}

Text minify(const Text& code, LibraryRun* run) { return call_library(beautify_minify_library(), "ysjs", code, "", run, ""); }

Text run_library(const Text& library, const Text& name, const Text& argument, LibraryRun* run) {
  return call_library(library, name, argument, "", run, "-1");
}

}  // namespace script
