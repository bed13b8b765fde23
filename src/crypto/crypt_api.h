#pragma once
// RSA public-key encryption (RSAES-PKCS1-v1_5) for the RSA test page: keys come as PEM text, PEM
// with escaped line breaks, bare Base64, or as a hexadecimal modulus and a numeric exponent.
#include <cstdint>

#include "codec/types.h"
#include "crypto/result.h"

namespace crypto {

// The key text rules of RSA(): "\n" (backslash and n) ends the text, a text without "BEGIN" gets
// the public-key header and footer, and every backslash-n pair becomes a line feed.
Text normalise_key_text(const Text& key);
// Key bytes of a PEM text: the body between "-----LABEL-----" and the matching END line (any
// label), or the whole text when it has no "-----" and decodes to bytes starting with 0x30.
Bytes pem_to_der(const Text& pem);
// Modulus (big-endian, one leading zero byte removed) and exponent of a SubjectPublicKeyInfo, an
// RSAPublicKey or a private key's public part. False, with the reason in `why` (GBK) when given,
// when the bytes do not read as one of those, the modulus is empty or the exponent is unusable.
bool read_public_key(const Bytes& der, Bytes& modulus, std::uint32_t& exponent, Text* why = nullptr);
// Why a public exponent cannot be used (below 3 or even: no RSA key has such an exponent, and
// encrypting under one gives a ciphertext nobody can read, or none at all), or empty text.
Text exponent_problem(std::uint32_t exponent);
// The SubjectPublicKeyInfo DER of a modulus and an exponent; empty when either is unusable.
Bytes build_public_key_der(const Bytes& modulus, std::uint32_t exponent);
// PKCS#1 v1.5 encryption under (modulus, exponent): k bytes, big-endian; empty bytes and the
// reason in `error` on any failure (plaintext longer than k - 11 bytes included).
Bytes rsa_encrypt(const Bytes& modulus, std::uint32_t exponent, const Bytes& plaintext, Text& error);

class CryptApi {
 public:
  CryptApi() = default;
  CryptApi(const CryptApi&) = delete;
  CryptApi& operator=(const CryptApi&) = delete;

  // Base64 of the ciphertext, or the reason there is none.
  CryptoResult RSA(const Bytes& plaintext, const Text& key) const;
  // Hexadecimal (upper case) of the ciphertext, or the reason there is none.
  CryptoResult RSA2(const Bytes& plaintext, std::uint32_t exponent, const Text& modulus_hex) const;
};

}  // namespace crypto
