// The RSA key readers on any text: key-text rules, PEM body, DER elements, then encryption. A key
// the reader accepts always has a usable exponent.
#include <cstddef>
#include <cstdint>

#include "crypto/crypt_api.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Text text(reinterpret_cast<const char*>(data), size);
  Bytes modulus;
  uint32_t exponent = 0;
  crypto::read_public_key(Bytes(data, data + size), modulus, exponent);
  const Bytes der = crypto::pem_to_der(crypto::normalise_key_text(text));
  if (crypto::read_public_key(der, modulus, exponent) && modulus.size() <= 512) {
    if (!crypto::exponent_problem(exponent).empty()) __builtin_trap();
    Text error;
    crypto::rsa_encrypt(modulus, exponent, Bytes{'a', 'b'}, error);
    // What RSA2 builds must read back to the same key.
    const Bytes rebuilt = crypto::build_public_key_der(modulus, exponent);
    Bytes m2;
    uint32_t e2 = 0;
    if (!crypto::read_public_key(rebuilt, m2, e2) || e2 != exponent) __builtin_trap();
  }
  return 0;
}
