#pragma once
// AES, DES and 3DES in six modes and six paddings, computed natively so that every result equals
// what the CryptoJS 3.1.2 cipher scripts give for the same arguments (websites ship that library,
// and users compare our output with theirs byte for byte).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "codec/types.h"
#include "crypto/result.h"

namespace crypto {

enum class Algorithm { AES, DES, TripleDES };
enum class Direction { Encrypt, Decrypt };

// Mode indexes: 0 CBC, 1 ECB, 2 CFB, 3 OFB, 4 CTR, 5 CTRGladman.
// Padding indexes: 0 Pkcs7, 1 NoPadding, 2 ZeroPadding, 3 Iso10126, 4 Iso97971, 5 AnsiX923.
inline constexpr int kModeCount = 6;
inline constexpr int kPaddingCount = 6;

using ByteView = std::span<const unsigned char>;

// One call of the cipher service. Encrypting gives the Base64 of the ciphertext; decrypting takes
// Base64 and gives the plaintext. A plaintext that is not UTF-8, or nothing left after unpadding,
// gives empty text; only a failure of the cipher engine itself sets `error`. Indexes outside 0..5
// act as 0.
CryptoResult run_cipher(Algorithm algorithm, Direction direction, const Text& data, const Text& key, const Text& iv,
                        int mode, int padding, bool key_is_hex, bool iv_is_hex);

// One call of the cipher service as run_cipher (key form) or run_passphrase_cipher (when
// `passphrase` is set) take it.
struct CipherCall {
  Algorithm algorithm = Algorithm::AES;
  Direction direction = Direction::Encrypt;
  int mode = 0, padding = 0;
  Text key, iv;
  bool key_is_hex = false, iv_is_hex = false;
  std::optional<Text> passphrase;
};

// A piece of a result text (GBK); `ascii` says it is plain ASCII, the same bytes in UTF-8.
using PieceSink = std::function<void(const Text& piece, bool ascii)>;

// The same call for data of any size (the command line): the same result, handed to `write` in
// pieces instead of held as one text beside the data. Encrypting writes the Base64 a slice at a
// time; decrypting works in the buffer of `data` and writes the plaintext once (nothing when it is
// empty). False, with the reason in `error`, when the call failed: before anything was written,
// except for a cipher engine failing part of the way through an encryption.
bool run_cipher_to(const CipherCall& call, Text data, Text& error, const PieceSink& write);

// The passphrase form, as `CryptoJS.AES.encrypt(text, "passphrase")` gives it: key and IV come from
// the passphrase's UTF-8 bytes and an 8-byte salt, and the Base64 holds "Salted__", the salt and
// the ciphertext. Encrypting draws a fresh salt; decrypting reads it from the data, and data
// without the "Salted__" header is refused with a reason.
CryptoResult run_passphrase_cipher(Algorithm algorithm, Direction direction, const Text& data, const Text& passphrase,
                                   int mode, int padding);
// Encryption under a given salt (the search reuses the salt of the result it has to match).
CryptoResult passphrase_encrypt(Algorithm algorithm, const Text& data, const Text& passphrase,
                                const unsigned char (&salt)[8], int mode, int padding);
// The salt of ciphertext bytes that start with "Salted__"; false when they do not.
bool salt_of(ByteView cipher, unsigned char (&salt)[8]);

// The "AES", "DES" and "3DES" words; false for anything else.
bool algorithm_from_word(const Text& word, Algorithm& out);
const char* algorithm_word(Algorithm algorithm);
// Key bytes the cipher reads in full: 16, 24 or 32 for AES (the next of them up to 32), 8 for DES,
// 24 for 3DES.
std::size_t standard_key_length(Algorithm algorithm, std::size_t have);

// A key or IV as CryptoJS holds it: whole 32-bit words (big-endian bytes here) and a byte count that
// may be fractional (an odd number of hex digits gives half a byte) and matters for the AES rounds.
struct WordBytes {
  Bytes bytes;             // words * 4 bytes
  double sig_bytes = 0;    // CryptoJS's sigBytes
  std::size_t words() const { return bytes.size() / 4; }
};
WordBytes key_material_utf8(ByteView bytes);
WordBytes key_material_from_text(const Text& text, bool is_hex);

// Key and IV that CryptoJS derives from a passphrase (its UTF-8 bytes) and a salt: OpenSSL's
// EVP_BytesToKey with MD5 and one round, as long as the algorithm's key and block. False, with the
// reason in `error`, when the digest fails.
bool derive_passphrase_key(Algorithm algorithm, ByteView passphrase, const unsigned char (&salt)[8], WordBytes& key,
                           WordBytes& iv, Text& error);

// The bytes of a data text as the library's Base64 reader takes them: it stops at the first "=",
// and characters outside the alphabet are not skipped but mixed into the bytes.
Bytes library_base64_bytes(const Text& data);

// Ciphertext bytes without a leading "Salted__" header and its salt (bytes without one stay as they
// are), and their decryption to text as run_cipher gives it.
Bytes without_salt_header(Bytes bytes);
CryptoResult decrypt_to_text(Algorithm algorithm, const WordBytes& key, const WordBytes& iv, int mode, int padding,
                             Bytes cipher);

// The byte-level engine under run_cipher: plaintext bytes in, ciphertext bytes out (encrypt), or
// ciphertext bytes in and plaintext bytes out (decrypt, in the buffer it is given, after unpadding;
// `ok` false when nothing is left). A failure of the engine gives empty bytes and its reason in
// `error`. Exposed for the benchmarks, the search and the tests.
Bytes encrypt_bytes(Algorithm algorithm, const WordBytes& key, const WordBytes& iv, int mode, int padding,
                    ByteView plaintext, Text& error);
Bytes decrypt_bytes(Algorithm algorithm, const WordBytes& key, const WordBytes& iv, int mode, int padding,
                    Bytes ciphertext, bool& ok, Text& error);

// Tests switch the OpenSSL bulk paths off to compare them with the block-by-block ones.
void set_force_generic_modes(bool on);

}  // namespace crypto
