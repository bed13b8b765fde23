#pragma once
// The request page's code generator: the same request as an Easy Language snippet calling the
// maker's module.
#include "codec/types.h"
#include "http/request_assembly.h"
#include "http/request_spec.h"

namespace http {

// The header block as a module expression: line breaks become "+#换行符+" between literals and the
// forged-address lines become a call of the module's own forging routine.
Text header_expression(const Text& headers, bool fake_ip, bool fake_ip2);
// Fills record from the page (without the upload step) and returns the snippet.
Text request_code(const RequestPage& page, RequestSpec& record, const Text& download_address);

}  // namespace http
