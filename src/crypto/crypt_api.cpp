#include "crypto/crypt_api.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <memory>

#include "codec/codecs.h"
#include "codec/gbk_walk.h"

namespace crypto {
namespace {

const Text kHeader = "-----BEGIN PUBLIC KEY-----";
const Text kFooter = "-----END PUBLIC KEY-----";

// One DER element: tag, length and content as the key reader accepts them.
struct Element {
  unsigned char tag = 0;
  const unsigned char* content = nullptr;
  std::size_t length = 0;
};

bool read_element(const unsigned char*& p, std::size_t& left, Element& out) {
  if (left < 2) return false;
  const unsigned char tag = p[0];
  if (!(tag <= 0x06 || tag == 0x30)) return false;
  std::size_t len, header;
  if (p[1] <= 0x80) {
    len = p[1];
    header = 2;
  } else if (p[1] == 0x81) {
    if (left < 3) return false;
    len = p[2];
    header = 3;
  } else if (p[1] == 0x82) {
    if (left < 4) return false;
    len = (std::size_t(p[2]) << 8) | p[3];
    header = 4;
  } else {
    return false;
  }
  if (len > left - header) return false;
  out.tag = tag;
  out.content = p + header;
  out.length = len;
  p += header + len;
  left -= header + len;
  return true;
}

Bytes der_length(std::size_t n) {
  if (n < 128) return {static_cast<unsigned char>(n)};
  if (n < 256) return {0x81, static_cast<unsigned char>(n)};
  return {0x82, static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)};
}

Bytes der(unsigned char tag, const Bytes& content) {
  Bytes out{tag};
  Bytes len = der_length(content.size());
  out.insert(out.end(), len.begin(), len.end());
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

Bytes der_integer(Bytes value) {
  if (!value.empty() && value[0] >= 0x80) value.insert(value.begin(), 0x00);
  return der(0x02, value);
}

struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct BnFree {
  void operator()(BIGNUM* b) const { BN_free(b); }
};
struct BldFree {
  void operator()(OSSL_PARAM_BLD* b) const { OSSL_PARAM_BLD_free(b); }
};
struct ParamFree {
  void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
};

}  // namespace

Text normalise_key_text(const Text& key) {
  Text text = key;
  if (!codec::ends_with(text, "\\n")) text += "\\n";
  if (!codec::contains(text, "BEGIN")) text = kHeader + "\\n" + text + kFooter;
  text = codec::replace_all(text, "\\n", "\n");
  return text;
}

Bytes pem_to_der(const Text& pem) {
  Text body;
  const std::size_t first = codec::find_chars(pem, "-----");
  if (first != Text::npos) {
    const std::size_t second = codec::find_chars(pem, "-----", first + 5);
    if (second == Text::npos) return {};
    const Text label = pem.substr(first + 5, second - first - 5);
    const Text header = "-----" + label + "-----";
    Text footer = header;
    footer = codec::replace_all(footer, "BEGIN", "END");
    const std::size_t h = codec::find_chars(pem, header);
    if (h == Text::npos) return {};
    const std::size_t start = h + header.size();
    const std::size_t f = codec::find_chars(pem, footer, start);
    if (f == Text::npos) return {};
    body = pem.substr(start, f - start);
  } else {
    body = pem;
  }
  Text clean;
  clean.reserve(body.size());
  for (char c : body) {
    if (c != '\r' && c != '\n') clean += c;
  }
  Bytes bytes = codec::base64_decode(clean, false);
  if (first == Text::npos && (bytes.empty() || bytes[0] != 0x30)) return {};
  return bytes;
}

bool read_public_key(const Bytes& key, Bytes& modulus, std::uint32_t& exponent) {
  const unsigned char* p = key.data();
  std::size_t left = key.size();
  Element outer;
  if (!read_element(p, left, outer) || outer.length <= 4) return false;
  const unsigned char* q = outer.content;
  std::size_t qleft = outer.length;
  Element mod, exp;
  if (q[0] == 0x30) {
    // SubjectPublicKeyInfo: algorithm identifier (not checked), then the bit string that wraps
    // the RSAPublicKey sequence.
    Element algorithm, bits, inner;
    if (!read_element(q, qleft, algorithm) || !read_element(q, qleft, bits)) return false;
    const unsigned char* b = bits.content;
    std::size_t bleft = bits.length;
    if (bleft && b[0] == 0x00) {
      ++b;
      --bleft;
    }
    if (!read_element(b, bleft, inner)) return false;
    const unsigned char* r = inner.content;
    std::size_t rleft = inner.length;
    if (!read_element(r, rleft, mod) || !read_element(r, rleft, exp)) return false;
  } else if (q[0] == 0x02) {
    // RSAPublicKey, or a private key whose version 0 comes first: its public part is used.
    if (!read_element(q, qleft, mod)) return false;
    if (mod.length == 1 && mod.content[0] == 0x00 && !read_element(q, qleft, mod)) return false;
    if (!read_element(q, qleft, exp)) return false;
  } else {
    return false;
  }
  modulus.assign(mod.content, mod.content + mod.length);
  if (!modulus.empty() && modulus[0] == 0x00) modulus.erase(modulus.begin());
  std::uint32_t e = 0;
  for (std::size_t i = 0; i < exp.length; ++i) e = (e << 8) | exp.content[i];
  exponent = e;
  return !modulus.empty() && exponent != 0;
}

Bytes build_public_key_der(const Bytes& modulus, std::uint32_t exponent) {
  if (modulus.empty() || exponent == 0) return {};
  Bytes e;
  for (int shift = 24; shift >= 0; shift -= 8) {
    unsigned char b = static_cast<unsigned char>(exponent >> shift);
    if (b || !e.empty()) e.push_back(b);
  }
  Bytes seq = der_integer(modulus);
  Bytes ei = der_integer(e);
  seq.insert(seq.end(), ei.begin(), ei.end());
  Bytes rsa_key = der(0x30, seq);
  Bytes bits{0x00};
  bits.insert(bits.end(), rsa_key.begin(), rsa_key.end());
  const Bytes algorithm = der(0x30, {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01, 0x05, 0x00});
  Bytes spki = algorithm;
  Bytes bit_string = der(0x03, bits);
  spki.insert(spki.end(), bit_string.begin(), bit_string.end());
  // Two length bytes are the most the key reader takes.
  if (spki.size() > 0xFFFF) return {};
  return der(0x30, spki);
}

Bytes rsa_encrypt(const Bytes& modulus, std::uint32_t exponent, const Bytes& plaintext) {
  if (modulus.empty() || exponent == 0) return {};
  std::unique_ptr<BIGNUM, BnFree> n(BN_bin2bn(modulus.data(), static_cast<int>(modulus.size()), nullptr));
  std::unique_ptr<BIGNUM, BnFree> e(BN_new());
  if (!n || !e || !BN_set_word(e.get(), exponent)) return {};
  std::unique_ptr<OSSL_PARAM_BLD, BldFree> bld(OSSL_PARAM_BLD_new());
  if (!bld || !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) ||
      !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, e.get())) {
    return {};
  }
  std::unique_ptr<OSSL_PARAM, ParamFree> params(OSSL_PARAM_BLD_to_param(bld.get()));
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> from(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* raw = nullptr;
  if (!params || !from || EVP_PKEY_fromdata_init(from.get()) <= 0 ||
      EVP_PKEY_fromdata(from.get(), &raw, EVP_PKEY_PUBLIC_KEY, params.get()) <= 0) {
    return {};
  }
  std::unique_ptr<EVP_PKEY, PkeyFree> pkey(raw);
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, pkey.get(), nullptr));
  if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) <= 0 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0) {
    return {};
  }
  std::size_t out_len = 0;
  if (EVP_PKEY_encrypt(ctx.get(), nullptr, &out_len, plaintext.data(), plaintext.size()) <= 0) return {};
  Bytes out(out_len);
  if (EVP_PKEY_encrypt(ctx.get(), out.data(), &out_len, plaintext.data(), plaintext.size()) <= 0) return {};
  out.resize(out_len);
  return out;
}

Text CryptApi::RSA(const Bytes& plaintext, const Text& key) const {
  Bytes modulus;
  std::uint32_t exponent = 0;
  if (!read_public_key(pem_to_der(normalise_key_text(key)), modulus, exponent)) return {};
  Bytes out = rsa_encrypt(modulus, exponent, plaintext);
  return out.empty() ? Text() : codec::base64_encode(out);
}

Text CryptApi::RSA2(const Bytes& plaintext, std::uint32_t exponent, const Text& modulus_hex) const {
  Bytes der = build_public_key_der(codec::hex_to_bytes(modulus_hex), exponent);
  if (der.empty()) return {};
  // The key goes the same way as a pasted one: PEM text, then the PEM and DER readers.
  Text b64 = codec::base64_encode(der);
  Text pem = kHeader + "\n";
  for (std::size_t i = 0; i < b64.size(); i += 64) pem += b64.substr(i, 64) + "\n";
  pem += kFooter + "\n";
  Bytes modulus;
  std::uint32_t e = 0;
  if (!read_public_key(pem_to_der(pem), modulus, e)) return {};
  Bytes out = rsa_encrypt(modulus, e, plaintext);
  return out.empty() ? Text() : codec::bytes_to_hex(out);
}

}  // namespace crypto
