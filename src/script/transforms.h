#pragma once
// The tool-strip transforms of the current script: format, compress, eval pack and unpack, JSFuck
// decoding and the "处理假" repair. Each works on the workbench's editor and does nothing without one.
#include "codec/types.h"
#include "script/transforms_lib.h"
#include "script/workbench.h"

namespace script {

// The packer script the program carries (ASCII).
Text packer_library();
// Packs a script: minified, then base-62 word packed inside the eval(function(p,a,c,k,e,r){…}) decoder.
Text eval_pack_text(const Text& script, LibraryRun* run = nullptr);

bool format_script(Workbench& wb);
bool compress_script(Workbench& wb);
bool eval_pack(Workbench& wb);
// False when no eval-packed or eval-encoded code was found (the text is then only formatted) or a
// limit stopped it.
bool eval_unpack(Workbench& wb);
// False when nothing was decoded (V8 unavailable, the run stopped or timed out); the code then stays.
bool jsfuck_decode(Workbench& wb);
void handle_false(Workbench& wb);

// Where the packer's decoding loop stands in a (formatted) text, or npos.
size_t find_unpack_loop(const Text& text);
// The text with the packer wrapper's "eval" removed (and no other "eval").
Text strip_packer_eval(const Text& text);

}  // namespace script
