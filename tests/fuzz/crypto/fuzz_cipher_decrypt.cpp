// Decryption of any bytes under every algorithm, mode and padding, and any key or IV length; and
// the round trip for the paddings that can always be undone.
#include <cstddef>
#include <cstdint>

#include "crypto/cipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int alg = data[0] % 3, mode = (data[0] / 3) % 6, padding = (data[0] / 18) % 6;
  const size_t key_len = data[1] % 41, iv_len = data[2] % 21;
  data += 3;
  size -= 3;
  const size_t k = key_len < size ? key_len : size;
  const crypto::WordBytes key = crypto::key_material_utf8(Bytes(data, data + k));
  const size_t v = iv_len < size - k ? iv_len : size - k;
  const crypto::WordBytes iv = crypto::key_material_utf8(Bytes(data + k, data + k + v));
  const Bytes body(data + k + v, data + size);
  const crypto::Algorithm a = alg == 0 ? crypto::Algorithm::AES : alg == 1 ? crypto::Algorithm::DES
                                                                            : crypto::Algorithm::TripleDES;
  bool ok = false;
  Text error;
  crypto::decrypt_bytes(a, key, iv, mode, padding, body, ok, error);
  const bool standard = a != crypto::Algorithm::AES || k == 16 || k == 24 || k == 32;
  if (standard && (padding == 0 || padding == 3 || padding == 5)) {
    const Bytes c = crypto::encrypt_bytes(a, key, iv, mode, padding, body, error);
    const Bytes p = crypto::decrypt_bytes(a, key, iv, mode, padding, c, ok, error);
    // The engine never fails on these inputs, and what it encrypts decrypts back.
    if (!error.empty() || (!body.empty() && p != body)) __builtin_trap();
  }
  return 0;
}
