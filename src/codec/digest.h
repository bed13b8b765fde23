#pragma once
// MD4 and MD5 digests through OpenSSL (MD4 lives in its legacy provider).
#include <string_view>

#include "codec/types.h"

namespace codec {

enum class DigestAlgorithm { Md4, Md5 };

// The 16-byte digest as 32 upper-case hexadecimal digits; "" when the algorithm is not available.
Text digest_hex(DigestAlgorithm algorithm, const Bytes& data);
// The same over a text's bytes in place (the texts run to tens of megabytes).
Text digest_hex(DigestAlgorithm algorithm, std::string_view data);

}  // namespace codec
