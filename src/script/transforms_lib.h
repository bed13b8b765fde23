#pragma once
// The script transforms that run carried JavaScript libraries in a fresh engine: the formatter and
// the minifier (also used by the JSON page's compress button).
#include "codec/types.h"
#include "script/script_engine.h"

namespace script {

// The limits a library call runs under, and whether one of them stopped it (the call then gave
// no result for that reason, not because the input was bad).
struct LibraryRun {
  int time_limit_ms = 10000;
  const StopSignal* stop = nullptr;  // a stop requested here interrupts the library
  StopReason stopped = StopReason::None;
};

// The beautify-and-minify library as one script text: jsmin, js-beautify and our entry functions.
const Text& beautify_minify_library();

// js_beautify(code, "4") in a fresh engine; "" when the call fails.
Text beautify(const Text& code, LibraryRun* run = nullptr);
// jsmin at level 2 in a fresh engine; "" when the call fails (jsmin rejects unterminated
// comments, strings and regular expressions).
Text minify(const Text& code, LibraryRun* run = nullptr);
// Runs `library` in a fresh engine and calls `name` with one argument; "-1" when the library
// itself does not load, "" when the call fails.
Text run_library(const Text& library, const Text& name, const Text& argument, LibraryRun* run = nullptr);

}  // namespace script
