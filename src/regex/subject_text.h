#pragma once
// Fast GBK <-> UTF-8 conversion for the engine's subjects: big test texts are mostly ASCII, so runs of
// ASCII are copied as they are and only double-byte characters go through a table built once from the
// program's GBK converter (so both paths agree character for character).
#include <string>
#include <string_view>

#include "codec/types.h"

namespace regex {

// GBK bytes to UTF-8; bytes that are not GBK become U+FFFD.
std::string subject_to_utf8(const Text& gbk);
// The same into `out`, reusing its memory: fresh pages for a big subject cost more than converting it.
void subject_to_utf8(const Text& gbk, std::string& out);
// UTF-8 (as the engine returns slices of the subject) back to GBK.
Text utf8_to_text(std::string_view utf8);

}  // namespace regex
