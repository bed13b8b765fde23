#pragma once
// Host of the V8 plug-in: maps our own library (which drives a node child process) from the
// program's resources and calls its exports InitializeV8, UninitializeV8 and ExecJavaScriptV8.
#include <memory>

#include "codec/types.h"

namespace script {

// Scripts a run evaluates around the code and the call, in the same fresh context: the prelude
// before the code, the interlude after it, the epilogue after the call (its value as text becomes
// the run's notes, whether the call succeeded or not).
struct V8RunScripts {
  Text prelude;
  Text interlude;
  Text epilogue;
};
class StopSignal;

class V8Host {
 public:
  // Maps the plug-in carried in the program's resources.
  V8Host();
  // Maps the given library image instead (tests).
  explicit V8Host(const Bytes& image);
  ~V8Host();
  V8Host(const V8Host&) = delete;
  V8Host& operator=(const V8Host&) = delete;

  // False when the plug-in could not be mapped or no node is there to run it; start-up then
  // reports "V8引擎加载失败".
  bool loaded() const;
  // InitializeV8 with the program's path; the result is the context handle (0: failed).
  void initialize();
  // UninitializeV8 of the handle.
  void uninitialize();
  // True between a successful initialize and uninitialize.
  bool ready() const;

  // Time limit of one evaluation in milliseconds; a runaway script is ended and the child restarted.
  void set_time_limit_ms(int ms);
  // ExecJavaScriptV8 with a 1024-byte buffer, or 204800 bytes when extended; the result text (GBK)
  // up to the first NUL, or "" when V8 is not ready. *failed tells an error text (the script raised
  // an exception or could not run) from a value, whatever the value's text. A stop requested on
  // `stop` (from any thread) ends the run's node child; the run then fails saying it was stopped.
  // With scripts, they run around code and call, and *notes receives the epilogue's text.
  Text execute(const Text& code, const Text& call, bool extended, bool* failed = nullptr,
               const StopSignal* stop = nullptr, const V8RunScripts* scripts = nullptr, Text* notes = nullptr);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The plug-in image the program carries (empty when the resource is missing).
Bytes v8_plugin_image();

}  // namespace script
