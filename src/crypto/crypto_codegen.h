#pragma once
// Easy Language snippets that repeat, with the maker's module, what the crypto pages just tested.
#include "codec/types.h"
#include "crypto/cipher.h"
#include "crypto/crypto_actions.h"
#include "crypto/result.h"

namespace crypto {

// The search group's two buttons. `settings` is the settings box the search filled (empty for the
// classic key and IV as UTF-8 text with Base64 ciphertext); `expected` is the result box, which
// holds the salt when an encryption used the passphrase form.
struct SearchSnippetRequest {
  bool decrypt = false;
  Algorithm algorithm = Algorithm::AES;  // the checked radio button (AES when none is)
  Text data, key, iv, expected;
  Text mode_name, padding_name;  // as the search wrote them
  Text settings;
};
CryptoResult search_snippet(const SearchSnippetRequest& request);

// The precise group's button, from the same fields as its operation. `result` is the result box:
// an encryption under a passphrase takes its salt from there.
CryptoResult precise_snippet(const PreciseRequest& request, const Text& result);

// The RSA groups; `address` is the module download address written into the remark.
Text rsa_snippet(bool base64_checked, const Text& address);
Text rsa2_snippet(bool base64_checked, const Text& address);

}  // namespace crypto
