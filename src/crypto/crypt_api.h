#pragma once
// RSA public-key encryption (RSAES-PKCS1-v1_5) for the RSA test page: keys come as PEM text, PEM
// with escaped line breaks, bare Base64, or as a hexadecimal modulus and a numeric exponent.
#include <cstdint>

#include "codec/types.h"

namespace crypto {

// The key text rules of RSA(): "\n" (backslash and n) ends the text, a text without "BEGIN" gets
// the public-key header and footer, and every backslash-n pair becomes a line feed.
Text normalise_key_text(const Text& key);
// Key bytes of a PEM text: the body between "-----LABEL-----" and the matching END line (any
// label), or the whole text when it has no "-----" and decodes to bytes starting with 0x30.
Bytes pem_to_der(const Text& pem);
// Modulus (big-endian, one leading zero byte removed) and exponent (low 32 bits) of a
// SubjectPublicKeyInfo, an RSAPublicKey or a private key's public part. False when the bytes do not
// read as one of those, the modulus is empty or the exponent is 0.
bool read_public_key(const Bytes& der, Bytes& modulus, std::uint32_t& exponent);
// The SubjectPublicKeyInfo DER of a modulus and an exponent; empty when either is unusable.
Bytes build_public_key_der(const Bytes& modulus, std::uint32_t exponent);
// PKCS#1 v1.5 encryption under (modulus, exponent): k bytes, big-endian; empty on any failure
// (plaintext longer than k - 11 bytes included).
Bytes rsa_encrypt(const Bytes& modulus, std::uint32_t exponent, const Bytes& plaintext);

class CryptApi {
 public:
  CryptApi() = default;
  CryptApi(const CryptApi&) = delete;
  CryptApi& operator=(const CryptApi&) = delete;

  // Base64 of the ciphertext, or empty text on any failure.
  Text RSA(const Bytes& plaintext, const Text& key) const;
  // Hexadecimal (upper case) of the ciphertext, or empty text on any failure.
  Text RSA2(const Bytes& plaintext, std::uint32_t exponent, const Text& modulus_hex) const;
};

}  // namespace crypto
