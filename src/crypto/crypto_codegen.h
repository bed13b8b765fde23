#pragma once
// Easy Language snippets that repeat, with the maker's module, what the crypto pages just tested.
#include "codec/types.h"
#include "crypto/cipher.h"

namespace crypto {

// The search group's two buttons: data, key and IV quoted; mode and padding names as the search
// wrote them. `algorithm` is the checked radio button (AES when none is).
Text search_snippet(bool decrypt, Algorithm algorithm, const Text& data, const Text& key, const Text& iv,
                    const Text& mode_name, const Text& padding_name);

struct PreciseSnippetRequest {
  Text item;  // the selected text of the mode list
  Text data, key, iv;
  bool decrypt = false, data_hex = false, key_hex = false, iv_hex = false, result_hex = false;
};
Text precise_snippet(const PreciseSnippetRequest& request);

// The RSA groups; `address` is the module download address written into the remark.
Text rsa_snippet(bool base64_checked, const Text& address);
Text rsa2_snippet(bool base64_checked, const Text& address);

}  // namespace crypto
