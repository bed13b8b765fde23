// RSA service: every key form the page accepts encrypts so that the matching private key (made
// here with OpenSSL) decrypts, plus the reader's rejections and the RSA2 modulus/exponent path.
#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>
#include <string>

#include "codec/codecs.h"
#include "codec/qt_text.h"
#include "crypto/crypt_api.h"
#include "crypto/crypto_actions.h"

namespace {

struct Key {
  EVP_PKEY* pkey = nullptr;
  ~Key() { EVP_PKEY_free(pkey); }
};

std::unique_ptr<Key> make_key(unsigned bits, unsigned exponent) {
  auto key = std::make_unique<Key>();
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
  BIGNUM* e = BN_new();
  BN_set_word(e, exponent);
  EXPECT_GT(EVP_PKEY_keygen_init(ctx), 0);
  EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, static_cast<int>(bits));
  EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx, e);
  EXPECT_GT(EVP_PKEY_generate(ctx, &key->pkey), 0);
  BN_free(e);
  EVP_PKEY_CTX_free(ctx);
  return key;
}

std::string bio_text(BIO* bio) {
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  std::string s(data, static_cast<size_t>(n));
  BIO_free(bio);
  return s;
}

std::string public_pem(const Key& k) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PUBKEY(bio, k.pkey);
  return bio_text(bio);
}

// PKCS#1 forms ("RSA PUBLIC KEY" and the traditional private key) through the encoder API.
std::string pkcs1_pem(const Key& k, bool private_key) {
  BIO* bio = BIO_new(BIO_s_mem());
  if (private_key) {
    PEM_write_bio_PrivateKey_traditional(bio, k.pkey, nullptr, nullptr, 0, nullptr, nullptr);
  } else {
    const RSA* rsa = EVP_PKEY_get0_RSA(k.pkey);
    PEM_write_bio_RSAPublicKey(bio, rsa);
  }
  return bio_text(bio);
}

Bytes modulus_of(const Key& k) {
  BIGNUM* n = nullptr;
  EVP_PKEY_get_bn_param(k.pkey, OSSL_PKEY_PARAM_RSA_N, &n);
  Bytes out(static_cast<size_t>(BN_num_bytes(n)));
  BN_bn2bin(n, out.data());
  BN_free(n);
  return out;
}

Bytes decrypt(const Key& k, const Bytes& c) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, k.pkey, nullptr);
  EVP_PKEY_decrypt_init(ctx);
  EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
  size_t n = 0;
  Bytes out;
  if (EVP_PKEY_decrypt(ctx, nullptr, &n, c.data(), c.size()) > 0) {
    out.resize(n);
    if (EVP_PKEY_decrypt(ctx, out.data(), &n, c.data(), c.size()) > 0) {
      out.resize(n);
    } else {
      out.clear();
    }
  }
  EVP_PKEY_CTX_free(ctx);
  return out;
}

std::string replace(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  return s;
}

// The Base64 body of a PEM text, on one line.
std::string pem_body(const std::string& pem) {
  std::string s;
  std::string::size_type a = pem.find('\n') + 1, b = pem.rfind("-----END");
  for (char c : pem.substr(a, b - a)) {
    if (c != '\n') s += c;
  }
  return s;
}

const Key& key1024() {
  static std::unique_ptr<Key> k = make_key(1024, 65537);
  return *k;
}

TEST(Rsa, EveryKeyFormDecryptsWithThePrivateKey) {
  const Key& k = key1024();
  const std::string pem = public_pem(k);
  const std::string one_line = replace(pem, "\n", "\\n");
  const struct {
    const char* name;
    std::string key;
  } forms[] = {
      {"PEM with line feeds", pem},
      {"PEM with CR LF", replace(pem, "\n", "\r\n")},
      {"PEM with escaped line breaks", one_line},
      {"escaped, without the last one", one_line.substr(0, one_line.size() - 2)},
      {"bare Base64", pem_body(pem)},
      {"RSA PUBLIC KEY", pkcs1_pem(k, false)},
      {"private key's public part", pkcs1_pem(k, true)},
  };
  crypto::CryptApi api;
  const Text plain = "hello \xD6\xD0";  // GBK bytes travel as they are
  for (const auto& f : forms) {
    Text b64 = api.RSA(codec::text_to_bytes(plain), f.key).text;
    ASSERT_FALSE(b64.empty()) << f.name;
    Bytes c = codec::base64_decode(b64, false);
    EXPECT_EQ(c.size(), 128u) << f.name;
    EXPECT_EQ(codec::bytes_to_text(decrypt(k, c)), plain) << f.name;
  }
}

TEST(Rsa, PaddingIsRandomAndLengthIsLimited) {
  const Key& k = key1024();
  crypto::CryptApi api;
  const std::string pem = public_pem(k);
  Text a = api.RSA(codec::text_to_bytes("same"), pem).text, b = api.RSA(codec::text_to_bytes("same"), pem).text;
  EXPECT_NE(a, b);
  EXPECT_EQ(a.size(), b.size());
  // k - 11 bytes is the most PKCS#1 v1.5 takes; one more is refused with the limit named.
  EXPECT_FALSE(api.RSA(Bytes(117, 'x'), pem).text.empty());
  const crypto::CryptoResult too_long = api.RSA(Bytes(118, 'x'), pem);
  EXPECT_TRUE(too_long.text.empty());
  EXPECT_NE(codec::utf8(too_long.error).find("117"), std::string::npos) << codec::utf8(too_long.error);
}

TEST(Rsa, Rsa2UsesTheExponentAsGivenAndDropsALeadingZero) {
  auto k = make_key(1024, 10001);
  crypto::CryptApi api;
  const Text mod = codec::bytes_to_hex(modulus_of(*k));
  const Bytes plain = codec::text_to_bytes("abc");
  Text hex = api.RSA2(plain, 10001, mod).text;
  ASSERT_EQ(hex.size(), 256u);
  EXPECT_EQ(decrypt(*k, codec::hex_to_bytes(hex)), plain);
  // The same modulus under 65537 does not decrypt with this key.
  EXPECT_NE(decrypt(*k, codec::hex_to_bytes(api.RSA2(plain, 65537, mod).text)), plain);
  // A leading "00" is dropped: the result keeps k bytes.
  Text with_zero = api.RSA2(plain, 10001, "00" + mod).text;
  EXPECT_EQ(with_zero.size(), 256u);
  EXPECT_EQ(decrypt(*k, codec::hex_to_bytes(with_zero)), plain);
  EXPECT_EQ(api.RSA2(Bytes(117, 'y'), 10001, mod).text.size(), 256u);
  EXPECT_TRUE(api.RSA2(Bytes(118, 'y'), 10001, mod).failed());
  EXPECT_TRUE(api.RSA2(plain, 0, mod).failed());
  EXPECT_TRUE(api.RSA2(plain, 65537, "").failed());
}

TEST(Rsa, ReaderRejectsWhatItCannotRead) {
  Bytes mod;
  uint32_t e = 0;
  const Bytes good = crypto::build_public_key_der(Bytes(64, 0xC5), 3);
  ASSERT_TRUE(crypto::read_public_key(good, mod, e));
  EXPECT_EQ(mod, Bytes(64, 0xC5));
  EXPECT_EQ(e, 3u);
  struct Case {
    const char* name;
    Bytes der;
  } bad[] = {
      {"empty", {}},
      {"unknown tag", {0x31, 0x06, 0x02, 0x01, 0x05, 0x02, 0x01, 0x03}},
      {"length byte 0x83", {0x30, 0x83, 0x00, 0x00, 0x06, 0x02, 0x01, 0x05, 0x02, 0x01, 0x03}},
      {"content too long", {0x30, 0x09, 0x02, 0x01, 0x05, 0x02, 0x01, 0x03}},
      {"content of 4 bytes", {0x30, 0x04, 0x02, 0x01, 0x05, 0x02}},
      {"exponent 0", {0x30, 0x06, 0x02, 0x01, 0x05, 0x02, 0x01, 0x00}},
      {"exponent 1", {0x30, 0x06, 0x02, 0x01, 0x05, 0x02, 0x01, 0x01}},
      {"empty modulus", {0x30, 0x06, 0x02, 0x01, 0x00, 0x02, 0x00, 0x02, 0x01, 0x03}},
      {"neither sequence nor integer", {0x30, 0x06, 0x04, 0x01, 0x05, 0x02, 0x01, 0x03}},
  };
  for (const Case& c : bad) EXPECT_FALSE(crypto::read_public_key(c.der, mod, e)) << c.name;
  // RSAPublicKey with a leading version number 0 reads the next integer as the modulus.
  Bytes priv = {0x30, 0x09, 0x02, 0x01, 0x00, 0x02, 0x01, 0x07, 0x02, 0x01, 0x03};
  ASSERT_TRUE(crypto::read_public_key(priv, mod, e));
  EXPECT_EQ(mod, Bytes{0x07});
  EXPECT_EQ(e, 3u);
}

TEST(Rsa, PemReaderTakesAnyLabelAndNeedsTheFooter) {
  const Bytes der = crypto::build_public_key_der(Bytes(16, 0xAB), 65537);
  const Text b64 = codec::base64_encode(der);
  EXPECT_EQ(crypto::pem_to_der("-----BEGIN ANYTHING-----\n" + b64 + "\n-----END ANYTHING-----\n"), der);
  EXPECT_TRUE(crypto::pem_to_der("-----BEGIN ANYTHING-----\n" + b64 + "\n-----END OTHER-----\n").empty());
  EXPECT_EQ(crypto::pem_to_der(b64), der);
  // Without a header the bytes must start like a DER sequence.
  EXPECT_TRUE(crypto::pem_to_der(codec::base64_encode(Bytes{0x02, 0x01, 0x05})).empty());
  EXPECT_EQ(crypto::normalise_key_text("abc"), "-----BEGIN PUBLIC KEY-----\nabc\n-----END PUBLIC KEY-----");
  EXPECT_EQ(crypto::normalise_key_text("x-----BEGIN y\\n"), "x-----BEGIN y\n");
}

// A public key's DER with any exponent bytes: SubjectPublicKeyInfo around RSAPublicKey.
Bytes spki_with_exponent(const Bytes& modulus, const Bytes& exponent) {
  auto tlv = [](unsigned char tag, const Bytes& content) {
    Bytes out{tag};
    if (content.size() < 128) {
      out.push_back(static_cast<unsigned char>(content.size()));
    } else {
      out.insert(out.end(), {0x82, static_cast<unsigned char>(content.size() >> 8),
                             static_cast<unsigned char>(content.size())});
    }
    out.insert(out.end(), content.begin(), content.end());
    return out;
  };
  Bytes mod{0x00};
  mod.insert(mod.end(), modulus.begin(), modulus.end());
  Bytes seq = tlv(0x02, mod), exp = tlv(0x02, exponent);
  seq.insert(seq.end(), exp.begin(), exp.end());
  Bytes bits{0x00};
  const Bytes rsa_key = tlv(0x30, seq);
  bits.insert(bits.end(), rsa_key.begin(), rsa_key.end());
  Bytes spki = tlv(0x30, {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01, 0x05, 0x00});
  const Bytes bit_string = tlv(0x03, bits);
  spki.insert(spki.end(), bit_string.begin(), bit_string.end());
  return tlv(0x30, spki);
}

// An exponent whose low 32 bits look harmless must not be used by its low bits (2^100 + 1 would act
// as 1 and leave the plaintext in clear), and exponents no RSA key has are refused with a reason.
TEST(Rsa, UnusableExponentsAreRefusedWithAReason) {
  const Bytes modulus = modulus_of(key1024());
  const struct {
    const char* name;
    Bytes exponent;
    const char* reason;  // nullptr: usable
  } cases[] = {
      {"2^100 + 1", [] { Bytes e(13, 0); e[0] = 0x10; e[12] = 0x01; return e; }(), "32位"},
      {"2^32 + 1", {0x01, 0x00, 0x00, 0x00, 0x01}, "32位"},
      {"1", {0x01}, "小于3"},
      {"2", {0x02}, "小于3"},
      {"even", {0x01, 0x00, 0x00}, "偶数"},
      {"65537 with leading zeros", {0x00, 0x00, 0x01, 0x00, 0x01}, nullptr},
      {"2^32 - 1", {0x00, 0xFF, 0xFF, 0xFF, 0xFF}, nullptr},
  };
  crypto::CryptApi api;
  for (const auto& c : cases) {
    const Text pem = "-----BEGIN PUBLIC KEY-----\n" + codec::base64_encode(spki_with_exponent(modulus, c.exponent)) +
                     "\n-----END PUBLIC KEY-----\n";
    const crypto::CryptoResult r = api.RSA(codec::text_to_bytes("in clear"), pem);
    if (c.reason) {
      EXPECT_TRUE(r.text.empty()) << c.name;
      EXPECT_NE(codec::utf8(r.error).find(c.reason), std::string::npos) << c.name << ": " << codec::utf8(r.error);
    } else {
      EXPECT_FALSE(r.failed()) << c.name << ": " << codec::utf8(r.error);
      EXPECT_EQ(codec::base64_decode(r.text, false).size(), 128u) << c.name;
    }
  }
  const crypto::CryptoResult e1 = api.RSA2(codec::text_to_bytes("x"), 1, codec::bytes_to_hex(modulus));
  EXPECT_TRUE(e1.text.empty());
  EXPECT_NE(codec::utf8(e1.error).find("小于3"), std::string::npos);
}

// The RSA2 boxes as users fill them: a modulus pasted from a terminal ends in a line break and may
// hold blanks; the exponent box is a decimal number that must fit 32 bits.
TEST(Rsa, Rsa2BoxesSkipBlanksAndRefuseWhatCannotBeAnExponent) {
  auto k = make_key(1024, 65537);
  const std::string mod = codec::bytes_to_hex(modulus_of(*k));
  const std::string spaced = mod.substr(0, 100) + " " + mod.substr(100, 100) + "\r\n" + mod.substr(200) + "\r\n";
  crypto::CryptApi api;
  const struct {
    const char* name;
    std::string exponent, modulus;
    const char* reason;  // nullptr: the key works
  } cases[] = {
      {"modulus with blanks and line breaks", "65537", spaced, nullptr},
      {"exponent with a line break", " 65537\r\n", mod, nullptr},
      {"exponent over 32 bits", "4294967297", mod, "32位"},
      {"exponent 1", "1", mod, "小于3"},
      {"no exponent at all", "abc", mod, "小于3"},
      {"modulus that is not hexadecimal", "65537", mod + "xyz", "十六进制"},
  };
  for (const auto& c : cases) {
    const crypto::CryptoResult r = crypto::rsa2_action(api, "abc", c.exponent, c.modulus, false);
    if (c.reason) {
      EXPECT_TRUE(r.text.empty()) << c.name;
      EXPECT_NE(codec::utf8(r.error).find(c.reason), std::string::npos) << c.name << ": " << codec::utf8(r.error);
    } else {
      ASSERT_FALSE(r.failed()) << c.name << ": " << codec::utf8(r.error);
      EXPECT_EQ(decrypt(*k, codec::hex_to_bytes(r.text)), codec::text_to_bytes("abc")) << c.name;
    }
  }
  std::uint32_t e = 0;
  Text why;
  ASSERT_TRUE(crypto::exponent_value("10001", e, why));
  EXPECT_EQ(e, 10001u);  // decimal, as the box's default reads
  ASSERT_TRUE(crypto::exponent_value("4294967295", e, why));
  EXPECT_EQ(e, 4294967295u);
}

// Key texts walk by character: a GBK character whose second byte is a backslash, followed by "n",
// is not an escaped line break.
TEST(Rsa, KeyTextRulesKeepGbkCharacters) {
  const Text cheng = "\xD5\x5C";  // 誠
  EXPECT_EQ(crypto::normalise_key_text(cheng + "n"),
            "-----BEGIN PUBLIC KEY-----\n" + cheng + "n\n-----END PUBLIC KEY-----");
  // GBK plaintext goes to RSA as its own bytes.
  const Key& k = key1024();
  crypto::CryptApi api;
  const Text plain = cheng + "\x94\x5B\x81\x7C";  // 誠擺亅
  const crypto::CryptoResult r = api.RSA(codec::text_to_bytes(plain), public_pem(k));
  ASSERT_FALSE(r.failed());
  EXPECT_EQ(codec::bytes_to_text(decrypt(k, codec::base64_decode(r.text, false))), plain);
}

}  // namespace
