/*
 * Encrypts with an RSA public key under PKCS#1 v1.5 padding for CryptApi's two entry points. RSA
 * takes the key as text: normalise_key_text turns escaped "\n" into line breaks and wraps bare
 * Base64 in a PEM frame, pem_to_der decodes the body, and read_public_key picks the modulus and
 * exponent out with a small DER reader. RSA2 takes a hex modulus and an exponent, builds
 * SubjectPublicKeyInfo DER, wraps it as PEM and sends it back through the same readers.
 * rsa_encrypt then imports the numbers through the OpenSSL provider API; RSA gives Base64 and RSA2
 * gives hex, with every refusal reported as GBK text.
 */
#include "crypto/crypt_api.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <memory>
#include <string_view>

#include "codec/codecs.h"
#include "codec/gbk_walk.h"
#include "codec/qt_text.h"
#include "crypto/openssl_context.h"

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

// Reads one element at p, then moves p and left past it. Only tags up to 0x06 and 0x30 pass. A
// second byte up to 0x80 is the length itself, and 0x81 or 0x82 put one or two length bytes after
// it, so "30 82 01 0A" is a sequence of 266 bytes with a 4-byte header.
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
  // The size checks above make left at least header, so this subtraction cannot wrap.
  if (len > left - header) return false;
  out.tag = tag;
  out.content = p + header;
  out.length = len;
  p += header + len;
  left -= header + len;
  return true;
}

// The length form read_element accepts. For example 300 gives 82 01 2C; callers keep n at or below
// 0xFFFF.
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

// A leading zero keeps an INTEGER with its top bit set from reading as negative: C3 becomes 02 02
// 00 C3.
Bytes der_integer(Bytes value) {
  if (!value.empty() && value[0] >= 0x80) value.insert(value.begin(), 0x00);
  return der(0x02, value);
}

// Deleters for unique_ptr, so each early return in rsa_encrypt frees what it has already made.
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

// For example "MIIB..." gets a trailing escaped break, has no "BEGIN", and so becomes header,
// escaped break, body, escaped break, footer; every two-character "\n" then turns into a real line
// break.
Text normalise_key_text(const Text& key) {
  Text text = key;
  // Key texts are walked by character: a GBK character whose second byte is "\\" starts no escaped
  // line break.
  if (!codec::ends_with(text, "\\n")) text += "\\n";
  if (!codec::contains(text, "BEGIN")) text = kHeader + "\\n" + text + kFooter;
  text = codec::replace_all(text, "\\n", "\n");
  return text;
}

// Takes the label between the first two "-----" runs, such as "BEGIN RSA PUBLIC KEY", and returns
// the Base64 between that header and its END footer. Empty bytes mean the text could not be read,
// and read_public_key then refuses it.
Bytes pem_to_der(const Text& pem) {
  Text body;
  const std::size_t first = codec::find_chars(pem, "-----");
  if (first != std::string_view::npos) {
    const std::size_t second = codec::find_chars(pem, "-----", first + 5);
    if (second == std::string_view::npos) return {};
    const Text label = pem.substr(first + 5, second - first - 5);
    const Text header = "-----" + label + "-----";
    Text footer = header;
    footer = codec::replace_all(footer, "BEGIN", "END");
    const std::size_t h = codec::find_chars(pem, header);
    if (h == std::string_view::npos) return {};
    const std::size_t start = h + header.size();
    const std::size_t f = codec::find_chars(pem, footer, start);
    if (f == std::string_view::npos) return {};
    body = pem.substr(start, f - start);
  } else {
    body = pem;
  }
  Text clean;
  clean.reserve(body.size());
  // Only CR and LF are dropped; any other character stays in the text handed to the Base64
  // decoder.
  for (char c : body) {
    if (c != '\r' && c != '\n') clean += c;
  }
  Bytes bytes = codec::base64_decode(clean, false);
  // Text without PEM dashes counts as a key only when it decodes to bytes that start a DER
  // sequence.
  if (first == std::string_view::npos && (bytes.empty() || bytes[0] != 0x30)) return {};
  return bytes;
}

// Empty when the exponent can serve: 65537 passes, while 1 and 4 are refused.
Text exponent_problem(std::uint32_t exponent) {
  if (exponent < 3) return codec::gbk("公钥指数小于3，不是可用的RSA公钥");
  if (exponent % 2 == 0) return codec::gbk("公钥指数是偶数，不是可用的RSA公钥");
  return {};
}

// Fills modulus and exponent and returns true, or returns false with the reason in why when why is
// given. The modulus comes without its sign byte; the exponent has passed exponent_problem.
bool read_public_key(const Bytes& key, Bytes& modulus, std::uint32_t& exponent, Text* why) {
  auto refuse = [why](const char* reason) {
    if (why) *why = codec::gbk(reason);
    return false;
  };
  const char* unreadable = "公钥无法读取：需要PEM公钥（可带\\n转义的换行）或其Base64内容";
  const unsigned char* p = key.data();
  std::size_t left = key.size();
  Element outer;
  // The outer length must be over 4 before its first content byte is read to choose the layout.
  if (!read_element(p, left, outer) || outer.length <= 4) return refuse(unreadable);
  const unsigned char* q = outer.content;
  std::size_t qleft = outer.length;
  Element mod, exp;
  if (q[0] == 0x30) {
    // SubjectPublicKeyInfo: algorithm identifier (not checked), then the bit string that wraps
    // the RSAPublicKey sequence.
    Element algorithm, bits, inner;
    if (!read_element(q, qleft, algorithm) || !read_element(q, qleft, bits)) return refuse(unreadable);
    const unsigned char* b = bits.content;
    std::size_t bleft = bits.length;
    // The first byte of a bit string counts unused bits; it is skipped when it is zero.
    if (bleft && b[0] == 0x00) {
      ++b;
      --bleft;
    }
    if (!read_element(b, bleft, inner)) return refuse(unreadable);
    const unsigned char* r = inner.content;
    std::size_t rleft = inner.length;
    if (!read_element(r, rleft, mod) || !read_element(r, rleft, exp)) return refuse(unreadable);
  } else if (q[0] == 0x02) {
    // RSAPublicKey, or a private key whose version 0 comes first: its public part is used.
    if (!read_element(q, qleft, mod)) return refuse(unreadable);
    // A lone zero integer first is a private key's version, so the modulus is the element after
    // it.
    if (mod.length == 1 && mod.content[0] == 0x00 && !read_element(q, qleft, mod)) return refuse(unreadable);
    if (!read_element(q, qleft, exp)) return refuse(unreadable);
  } else {
    return refuse(unreadable);
  }
  modulus.assign(mod.content, mod.content + mod.length);
  // One leading zero is the INTEGER sign byte and not part of the modulus.
  if (!modulus.empty() && modulus[0] == 0x00) modulus.erase(modulus.begin());
  if (modulus.empty()) return refuse("公钥的模数为空");
  // Leading zero bytes carry no value; what is left must fit the 32 bits the key blob holds, or
  // the low bits alone would be used (an exponent of 2^100 + 1 would act as 1 and leave the
  // plaintext in clear).
  std::size_t first = 0;
  while (first < exp.length && exp.content[first] == 0x00) ++first;
  if (exp.length - first > 4) return refuse("公钥指数超过32位，不能使用");
  std::uint32_t e = 0;
  // For example 00 01 00 01 skips one zero and gives 65537. An empty exponent gives 0, which
  // exponent_problem refuses.
  for (std::size_t i = first; i < exp.length; ++i) e = (e << 8) | exp.content[i];
  if (Text problem = exponent_problem(e); !problem.empty()) {
    if (why) *why = problem;
    return false;
  }
  exponent = e;
  return true;
}

// Gives SubjectPublicKeyInfo DER, or empty bytes for an empty modulus, an exponent that
// exponent_problem refuses, or a key too long for two length bytes.
Bytes build_public_key_der(const Bytes& modulus, std::uint32_t exponent) {
  if (modulus.empty() || !exponent_problem(exponent).empty()) return {};
  Bytes e;
  for (int shift = 24; shift >= 0; shift -= 8) {
    unsigned char b = static_cast<unsigned char>(exponent >> shift);
    // Keeps only the bytes from the first nonzero one: 65537 gives 01 00 01.
    if (b || !e.empty()) e.push_back(b);
  }
  Bytes seq = der_integer(modulus);
  Bytes ei = der_integer(e);
  seq.insert(seq.end(), ei.begin(), ei.end());
  Bytes rsa_key = der(0x30, seq);
  // The zero byte is the unused-bits count of the bit string that wraps the RSAPublicKey sequence.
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

// Empty bytes mean failure, with the reason in error. A success is never empty because the modulus
// has at least 12 bytes.
Bytes rsa_encrypt(const Bytes& modulus, std::uint32_t exponent, const Bytes& plaintext, Text& error) {
  auto failure = [&error](const char* what) {
    error = openssl_failure(what);
    return Bytes();
  };
  if (modulus.empty()) {
    error = codec::gbk("公钥的模数为空");
    return {};
  }
  if (Text problem = exponent_problem(exponent); !problem.empty()) {
    error = problem;
    return {};
  }
  OSSL_LIB_CTX* lib = library_context();
  if (!lib) {
    error = context_problem();
    return {};
  }
  std::unique_ptr<BIGNUM, BnFree> n(BN_bin2bn(modulus.data(), static_cast<int>(modulus.size()), nullptr));
  std::unique_ptr<BIGNUM, BnFree> e(BN_new());
  if (!n || !e || !BN_set_word(e.get(), exponent)) return failure("RSA公钥数值准备");
  // PKCS#1 v1.5 needs 11 bytes of its own in every block.
  const std::size_t k = static_cast<std::size_t>(BN_num_bytes(n.get()));
  // For a 2048-bit modulus k is 256, so at most 245 plaintext bytes fit.
  if (k < 12 || plaintext.size() > k - 11) {
    error = codec::gbk(k < 12 ? "模数太短，无法加密" : "原文太长：这个密钥最多加密" + std::to_string(k - 11) + "字节");
    return {};
  }
  std::unique_ptr<OSSL_PARAM_BLD, BldFree> bld(OSSL_PARAM_BLD_new());
  if (!bld || !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) ||
      !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, e.get())) {
    return failure("RSA公钥参数准备");
  }
  std::unique_ptr<OSSL_PARAM, ParamFree> params(OSSL_PARAM_BLD_to_param(bld.get()));
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> from(EVP_PKEY_CTX_new_from_name(lib, "RSA", nullptr));
  // fromdata stores a key it allocated in raw, which pkey owns from the next line on.
  EVP_PKEY* raw = nullptr;
  if (!params || !from || EVP_PKEY_fromdata_init(from.get()) <= 0 ||
      EVP_PKEY_fromdata(from.get(), &raw, EVP_PKEY_PUBLIC_KEY, params.get()) <= 0) {
    return failure("RSA公钥导入");
  }
  std::unique_ptr<EVP_PKEY, PkeyFree> pkey(raw);
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_from_pkey(lib, pkey.get(), nullptr));
  if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) <= 0 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0) {
    return failure("RSA加密准备");
  }
  std::size_t out_len = 0;
  // The first call asks only for the output size; the second writes into a buffer of that size.
  if (EVP_PKEY_encrypt(ctx.get(), nullptr, &out_len, plaintext.data(), plaintext.size()) <= 0) {
    return failure("RSA加密");
  }
  Bytes out(out_len);
  if (EVP_PKEY_encrypt(ctx.get(), out.data(), &out_len, plaintext.data(), plaintext.size()) <= 0) {
    return failure("RSA加密");
  }
  // The second call may report a shorter length than the first did.
  out.resize(out_len);
  return out;
}

CryptoResult CryptApi::RSA(const Bytes& plaintext, const Text& key) const {
  Bytes modulus;
  std::uint32_t exponent = 0;
  Text why;
  // Unreadable text makes pem_to_der return empty bytes, which read_public_key refuses as
  // unreadable.
  if (!read_public_key(pem_to_der(normalise_key_text(key)), modulus, exponent, &why)) return CryptoResult::fail(why);
  Bytes out = rsa_encrypt(modulus, exponent, plaintext, why);
  if (out.empty()) return CryptoResult::fail(why);
  return {codec::base64_encode(out), {}};
}

CryptoResult CryptApi::RSA2(const Bytes& plaintext, std::uint32_t exponent, const Text& modulus_hex) const {
  const Bytes modulus = codec::hex_to_bytes(modulus_hex);
  if (Text problem = exponent_problem(exponent); !problem.empty()) return CryptoResult::fail(problem);
  Bytes der = build_public_key_der(modulus, exponent);
  // The exponent has already passed, so an empty modulus or one too long is the only thing left to
  // name.
  if (der.empty()) return CryptoResult::fail(codec::gbk(modulus.empty() ? "模数为空" : "模数太长，无法组成公钥"));
  // The key goes the same way as a pasted one: PEM text, then the PEM and DER readers.
  Text b64 = codec::base64_encode(der);
  Text pem = kHeader + "\n";
  // The Base64 goes in lines of 64 characters between the header and the footer, so pem_to_der
  // finds the same label in both.
  for (std::size_t i = 0; i < b64.size(); i += 64) pem += b64.substr(i, 64) + "\n";
  pem += kFooter + "\n";
  Bytes read_modulus;
  std::uint32_t e = 0;
  Text why;
  if (!read_public_key(pem_to_der(pem), read_modulus, e, &why)) return CryptoResult::fail(why);
  Bytes out = rsa_encrypt(read_modulus, e, plaintext, why);
  if (out.empty()) return CryptoResult::fail(why);
  return {codec::bytes_to_hex(out), {}};
}

}  // namespace crypto
