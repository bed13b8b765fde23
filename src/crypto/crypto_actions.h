#pragma once
// The work behind each button of the two crypto pages, shared by the panels and moheng-cli: the
// cipher search over modes and paddings, the precise operation, the RSA actions and the
// Hex/Base64 conversions of the check boxes.
#include <cstdint>
#include <functional>

#include "codec/types.h"
#include "crypto/cipher.h"
#include "crypto/crypt_api.h"

namespace crypto {

// Names of the modes and paddings by index, as the search writes them and snippets use them.
extern const char* const kModeNames[kModeCount];
extern const char* const kPaddingNames[kPaddingCount];
// Index of a mode or padding name, ASCII case ignored; 0 for a name not in the list.
int mode_index(const Text& name);
int padding_index(const Text& name);

// The 18 items of the precise group's mode list ("AES/#Mode_CBC/#Pkcs7Padding", ...).
extern const char* const kPreciseItems[18];

// An item split at "/" into algorithm word, mode name and padding name (missing parts are empty).
struct PreciseItem {
  Text algorithm, mode, padding;
};
PreciseItem split_item(const Text& item);

// to-hex: the hexadecimal of the Base64 text's bytes; to-Base64: the Base64 of the hex text's bytes.
Text base64_to_hex(const Text& base64);
Text hex_to_base64(const Text& hex);

struct SearchOutcome {
  bool found = false;
  int mode = 0;
  int padding = 0;
};

// Tries the 36 combinations (modes outer, paddings inner) with key and IV as text, and stops at the
// first result equal to `expected`. Every log line (GBK, without its line break) goes to `log`.
SearchOutcome cipher_search(Algorithm algorithm, Direction direction, const Text& data, const Text& key,
                            const Text& iv, const Text& expected, const std::function<void(const Text&)>& log);

struct PreciseRequest {
  Text item;  // the selected text of the mode list
  Text data, key, iv;
  bool decrypt = false, data_hex = false, key_hex = false, iv_hex = false, result_hex = false;
};
// The precise group's operation: the text its result box then shows.
Text precise_operation(const PreciseRequest& request);

// The RSA group: Base64 result, or its hexadecimal when the Base64 box is clear.
Text rsa_action(const CryptApi& api, const Text& plaintext, const Text& key, bool base64);
// The RSA2 group: hexadecimal result, or its Base64 when the Base64 box is checked. The exponent
// text is read as a decimal number (the default "10001" is ten thousand and one).
Text rsa2_action(const CryptApi& api, const Text& plaintext, const Text& exponent, const Text& modulus_hex,
                 bool base64);
std::uint32_t exponent_value(const Text& text);

}  // namespace crypto
