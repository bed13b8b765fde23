#pragma once
// The escape forms web pages and scripts carry: backslash-u and percent-u escapes (as JavaScript's
// escape/unescape write and read them) and HTML numeric entities.
#include <functional>

#include "codec/types.h"

namespace codec {

// Decodes "\u" escapes, "%u" escapes and "%" escapes; line breaks and single quotes survive.
Text js_unescape(const Text& text);
// What JavaScript's escape writes for the text itself (line breaks, backslashes and all), except that
// single quotes stay "'".
Text js_escape(const Text& text);
// Best-effort "%u"/"%" decoding without a script engine; js_unescape falls back to it.
Text percent_u_fallback_decode(const Text& text);
// "&#" and the decimal value of each UTF-16 unit, for every character; blank-only text gives "".
Text html_entity_encode(const Text& text);
// The characters whose decimal values follow each "&#"; text before the first entity is dropped.
Text html_entity_decode(const Text& text);

// What an ECMAScript engine returns for the script
//   function xx(){var x='LITERAL';return unescape(x);}   (or escape(x))
// run as xx: the literal's escapes are read by the string-literal rules, then unescape/escape runs;
// "" when the script would not compile. These are the engine steps of js_unescape and js_escape,
// computed natively; a test proves them equal to a real engine.
Text script_unescape(const Text& literal);
Text script_escape(const Text& literal);

// js_unescape and js_escape with another engine step (tests run them through a real script engine).
// The escape step gets a literal that spells every unit of the text as a \u escape.
using ScriptStep = std::function<Text(const Text& literal)>;
Text js_unescape_using(const Text& text, const ScriptStep& engine_unescape);
Text js_escape_using(const Text& text, const ScriptStep& engine_escape);

}  // namespace codec
