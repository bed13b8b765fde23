#pragma once
// AES, DES and 3DES in six modes and six paddings, computed natively so that every result equals
// what the CryptoJS 3.1.2 cipher scripts give for the same arguments (websites ship that library,
// and users compare our output with theirs byte for byte).
#include <cstddef>
#include <cstdint>

#include "codec/types.h"

namespace crypto {

enum class Algorithm { AES, DES, TripleDES };
enum class Direction { Encrypt, Decrypt };

// Mode indexes: 0 CBC, 1 ECB, 2 CFB, 3 OFB, 4 CTR, 5 CTRGladman.
// Padding indexes: 0 Pkcs7, 1 NoPadding, 2 ZeroPadding, 3 Iso10126, 4 Iso97971, 5 AnsiX923.
inline constexpr int kModeCount = 6;
inline constexpr int kPaddingCount = 6;

// One call of the cipher service. Encrypting gives the Base64 of the ciphertext; decrypting takes
// Base64 and gives the plaintext. Any failure (plaintext that is not UTF-8, nothing left after
// unpadding) gives empty text. Indexes outside 0..5 act as 0.
Text run_cipher(Algorithm algorithm, Direction direction, const Text& data, const Text& key, const Text& iv,
                int mode, int padding, bool key_is_hex, bool iv_is_hex);

// The "AES", "DES" and "3DES" words; false for anything else.
bool algorithm_from_word(const Text& word, Algorithm& out);
const char* algorithm_word(Algorithm algorithm);

// A key or IV as CryptoJS holds it: whole 32-bit words (big-endian bytes here) and a byte count that
// may be fractional (an odd number of hex digits gives half a byte) and matters for the AES rounds.
struct WordBytes {
  Bytes bytes;             // words * 4 bytes
  double sig_bytes = 0;    // CryptoJS's sigBytes
  std::size_t words() const { return bytes.size() / 4; }
};
WordBytes key_material_utf8(const Bytes& utf8);
WordBytes key_material_from_text(const Text& text, bool is_hex);

// The byte-level engine under run_cipher: plaintext bytes in, ciphertext bytes out (encrypt), or
// ciphertext bytes in and plaintext bytes out (decrypt, after unpadding; `ok` false when nothing is
// left). Exposed for the benchmarks and the tests.
Bytes encrypt_bytes(Algorithm algorithm, const WordBytes& key, const WordBytes& iv, int mode, int padding,
                    const Bytes& plaintext);
Bytes decrypt_bytes(Algorithm algorithm, const WordBytes& key, const WordBytes& iv, int mode, int padding,
                    const Bytes& ciphertext, bool& ok);

// Tests switch the OpenSSL bulk paths off to compare them with the block-by-block ones.
void set_force_generic_modes(bool on);

}  // namespace crypto
