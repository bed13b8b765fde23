// Decryption of any data text: the library-compatible Base64 reader, the "Salted__" header and the
// passphrase form, the modes over whatever length comes out, unpadding and the UTF-8 check.
#include <cstddef>
#include <cstdint>

#include "crypto/cipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int alg = data[0] % 3, mode = (data[0] / 3) % 6, padding = (data[0] / 18) % 6;
  const Text text(reinterpret_cast<const char*>(data + 1), size - 1);
  const crypto::Algorithm a = alg == 0 ? crypto::Algorithm::AES : alg == 1 ? crypto::Algorithm::DES
                                                                            : crypto::Algorithm::TripleDES;
  crypto::run_cipher(a, crypto::Direction::Decrypt, text, "0123456789abcdef", "fedcba9876543210", mode, padding,
                     false, false);
  // The same text as a hex key and IV, which go through the script-style hex reader.
  crypto::run_cipher(a, crypto::Direction::Encrypt, "x", text, text, mode, padding, true, true);
  // And as a passphrase, and as passphrase data (a "Salted__" header or its absence).
  crypto::run_passphrase_cipher(a, crypto::Direction::Decrypt, text, "pass", mode, padding);
  crypto::run_passphrase_cipher(a, crypto::Direction::Encrypt, "x", text, mode, padding);
  return 0;
}
