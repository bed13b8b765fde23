#pragma once
// The OpenSSL library context of the crypto workbench, kept apart from OpenSSL's process-wide one:
// single DES needs the legacy provider, and loading that into the shared context would change what
// the request engines' TLS may negotiate.
#include <openssl/types.h>

#include "codec/types.h"

namespace crypto {

// The context with the default provider and, where the system has it, the legacy one; nullptr when
// not even the default provider loads (every call then reports `context_problem()`).
OSSL_LIB_CTX* library_context();
// Why the context or its legacy provider is missing (GBK), or empty text.
const Text& context_problem();
const Text& legacy_problem();
// The user's message for a failed OpenSSL step: what failed and OpenSSL's own reason. Empties
// OpenSSL's error queue so that the next failure reports its own reason.
Text openssl_failure(const char* what_utf8);

}  // namespace crypto
