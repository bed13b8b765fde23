#pragma once
// Layered deobfuscation: recognisers for the wrappers and encoders scripts are hidden in, each
// removing one layer. Nothing a layer hides is ever run: a packer's or string array's own decoder
// runs in a fresh system engine under the time limit, an encoder's final call is caught before it
// runs its payload, and escaped or URL-encoded text is decoded there without being evaluated.
#include <string>
#include <vector>

#include "codec/types.h"
#include "script/workbench.h"

namespace script {

// One layer removed: what it was (GBK, for the log) and the script without it (UTF-8).
struct DeobfuscationLayer {
  Text name;
  std::string text;
  int restored = 0;  // string literals put back (string arrays), else 0
};

// The eval(…) recogniser alone (packers and encoded payloads), as eval解密 uses it.
// A stop requested on `stop` ends the decoding engines' calls (here and below).
bool remove_eval_layer(const std::string& utf8, int time_limit_ms, DeobfuscationLayer& out,
                       const StopSignal* stop = nullptr);

// Runs the recognisers once, in order, on UTF-8 text; the first that applies gives the layer.
// `found` is false when none applied.
// String-array decoders run in V8 when v8 is ready (they may read their own source text, which
// only V8 gives back), else in a fresh system engine.
DeobfuscationLayer remove_layer(const std::string& utf8, int time_limit_ms, bool* found, V8Host* v8 = nullptr,
                                const StopSignal* stop = nullptr);

// Removes layers until the text stops changing (at most max_layers); each in order.
std::vector<DeobfuscationLayer> remove_layers(const std::string& utf8, int time_limit_ms, V8Host* v8 = nullptr,
                                              int max_layers = 32, const StopSignal* stop = nullptr);

// The one action: every layer comes off the current editor as one undoable step each, and the log
// names each. False when there was nothing to remove (the log says so).
bool deobfuscate(Workbench& wb);

}  // namespace script
