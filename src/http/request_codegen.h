#pragma once
// The request page's code generator: the same request as an Easy Language snippet calling the
// maker's module.
#include "codec/types.h"
#include "http/request_assembly.h"
#include "http/request_spec.h"

namespace http {

// Text as an Easy Language text expression: a literal in double quotes, with each double quote and
// line break written as the language's constant between literals, so any text gives code that compiles.
Text el_literal(const Text& text);
// The typed header block as a module expression: line breaks become "+#换行符+" between literals,
// and a ticked forged-address box adds a call of the module's own forging routine after the lines.
Text header_expression(const Text& typed_headers, bool fake_ip, bool fake_ip2);
// Fills record from the page (without the upload step) and returns the snippet.
Text request_code(const RequestPage& page, RequestSpec& record, const Text& download_address);

}  // namespace http
