#pragma once
// The work behind each button of the two crypto pages, shared by the panels and moheng-cli: the
// cipher search over modes, paddings and key forms, the precise operation, the RSA actions and the
// Hex/Base64 conversions of the check boxes.
#include <cstdint>
#include <functional>

#include "codec/types.h"
#include "crypto/cipher.h"
#include "crypto/crypt_api.h"
#include "crypto/result.h"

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

// How a key or IV text becomes bytes: its UTF-8 or GBK bytes, or read as hexadecimal or Base64.
enum class TextForm { Utf8, Gbk, Hex, Base64 };

// Everything that decides a cipher call besides the texts: what the search found and what the
// snippet must repeat. The defaults are the page's classic settings (key and IV as UTF-8 text,
// ciphertext in Base64).
struct CipherSettings {
  int mode = 0, padding = 0;
  TextForm key_form = TextForm::Utf8, iv_form = TextForm::Utf8;
  bool key_zero_padded = false;  // the key filled with zero bytes to the cipher's full length
  bool passphrase = false;       // the key text is a CryptoJS passphrase; the IV text is not used
  bool hex = false;              // the ciphertext is hexadecimal (encryption's result, decryption's data)
};
// The key or IV bytes a text stands for in a form, and a key filled with zero bytes to the
// algorithm's full length.
WordBytes text_in_form(const Text& text, TextForm form);
WordBytes zero_padded_key(Algorithm algorithm, const WordBytes& key);

// The settings beyond mode and padding as the search log and the settings box write them, for
// example "密钥=Hex IV=UTF8 密文=Base64", "密钥=UTF8+补零 IV=GBK 密文=Hex" or "口令 密文=Base64".
Text settings_text(const CipherSettings& settings);
// Reads such a text into `out` (mode and padding untouched); empty text is the classic settings.
// False, with the reason, for anything else.
bool parse_settings_text(const Text& text, CipherSettings& out, Text& why);

struct SearchOutcome {
  bool found = false;
  CipherSettings settings;  // what matched
  Text error;               // the cipher engine failed: the search ended there
};

// Tries the 36 combinations of modes (outer) and paddings (inner) with key and IV as UTF-8 text and
// Base64 ciphertext, and stops at the first result equal to `expected`. When none matches it goes on
// with the key and IV read as UTF-8, GBK, hex and Base64 text, the key zero-padded to the cipher's
// length, hexadecimal ciphertext, and the passphrase form. Every log line (GBK, without its line
// break) goes to `log`.
SearchOutcome cipher_search(Algorithm algorithm, Direction direction, const Text& data, const Text& key,
                            const Text& iv, const Text& expected, const std::function<void(const Text&)>& log);

struct PreciseRequest {
  Text item;  // the selected text of the mode list
  Text data, key, iv;
  bool decrypt = false, data_hex = false, key_hex = false, iv_hex = false, result_hex = false;
  bool passphrase = false;  // the key text is a passphrase; IV and the key's Hex box are not used
};
// The precise group's operation: the text its result box then shows, or why there is none.
CryptoResult precise_operation(const PreciseRequest& request);

// The RSA group: Base64 result, or its hexadecimal when the Base64 box is clear.
CryptoResult rsa_action(const CryptApi& api, const Text& plaintext, const Text& key, bool base64);
// The RSA2 group: hexadecimal result, or its Base64 when the Base64 box is checked. The exponent
// text is read as a decimal number (the default "10001" is ten thousand and one). Blanks and line
// breaks in either box are skipped, as a modulus pasted from a terminal carries them.
CryptoResult rsa2_action(const CryptApi& api, const Text& plaintext, const Text& exponent, const Text& modulus_hex,
                         bool base64);
// The exponent box's number; false with the reason when it does not fit 32 bits.
bool exponent_value(const Text& text, std::uint32_t& value, Text& why);

}  // namespace crypto
