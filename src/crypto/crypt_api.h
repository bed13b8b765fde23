#pragma once
// RSA public-key encryption service (filled in by the crypto workbench).
namespace crypto {
class CryptApi {
 public:
  CryptApi() = default;
};
}  // namespace crypto
