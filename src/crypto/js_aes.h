#pragma once
// AES with CryptoJS 3.1.2's key schedule, which accepts keys of any length: the number of rounds is
// sigBytes / 4 + 6 (possibly fractional), missing schedule words count as zero. OpenSSL covers the
// standard 16, 24 and 32-byte keys; this class covers every other key a web page may use.
#include <cstdint>
#include <vector>

namespace crypto {

class JsAes {
 public:
  // key_words: the key's big-endian words; sig_bytes: CryptoJS's byte count of the key.
  JsAes(const std::vector<std::uint32_t>& key_words, double sig_bytes);
  void encrypt_block(std::uint32_t w[4]) const;
  void decrypt_block(std::uint32_t w[4]) const;

 private:
  void crypt(std::uint32_t w[4], const std::vector<std::uint32_t>& schedule, const std::uint32_t* t0,
             const std::uint32_t* t1, const std::uint32_t* t2, const std::uint32_t* t3,
             const std::uint32_t* sbox) const;
  std::vector<std::uint32_t> schedule_;
  std::vector<std::uint32_t> inverse_schedule_;
  double rounds_ = 0;
};

}  // namespace crypto
