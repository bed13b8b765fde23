// Our cipher service against the real CryptoJS 3.1.2 package run in node: a table of cases plus
// seeded random ones over every algorithm, mode and padding, compared byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "codec/qt_text.h"
#include "crypto/cipher.h"

namespace {

using crypto::Algorithm;
using crypto::Direction;

struct Case {
  std::string op;        // enc, dec, rawenc, penc, pdec (key: the passphrase)
  Algorithm alg;
  std::string data;      // UTF-8 text (rawenc: the plaintext bytes)
  std::string key, iv;   // UTF-8 texts
  int mode, padding;
  bool hexkey, hexiv;
};

std::string hex_of(const std::string& s) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

std::string unhex(const std::string& h) {
  std::string out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  return out;
}

std::string describe(const Case& c) {
  std::ostringstream o;
  o << c.op << " " << crypto::algorithm_word(c.alg) << " mode=" << c.mode << " pad=" << c.padding << " data=["
    << c.data << "] key=[" << c.key << "]" << (c.hexkey ? "hex" : "") << " iv=[" << c.iv << "]"
    << (c.hexiv ? "hex" : "");
  return o.str();
}

// Runs the node driver over a batch; one answer per case: nullopt-like "ERR"/"EMPTY" become "",
// otherwise the result as GBK text, cut at a zero byte as the host's conversion does.
std::vector<std::string> run_node(const std::vector<Case>& cases, std::vector<std::string>* raw = nullptr) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("moheng_cryptojs_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path in = dir / "in.txt", out = dir / "out.txt";
  {
    std::ofstream f(in, std::ios::binary);
    for (const Case& c : cases) {
      f << c.op << '\t' << crypto::algorithm_word(c.alg) << '\t'
        << (c.op == "rawenc" ? hex_of(c.data) : hex_of(c.data)) << '\t' << hex_of(c.key) << '\t' << hex_of(c.iv)
        << '\t' << c.mode << '\t' << c.padding << '\t' << (c.hexkey ? "1" : "0") << '\t' << (c.hexiv ? "1" : "0")
        << '\n';
    }
  }
  std::string cmd = std::string(MOHENG_NODE) + " " + MOHENG_DRIVER + " " + MOHENG_NODE_MODULES + " " + in.string() +
                    " " + out.string();
  int rc = std::system(cmd.c_str());
  EXPECT_EQ(rc, 0) << cmd;
  std::ifstream f(out, std::ios::binary);
  std::vector<std::string> results;
  std::string line;
  while (std::getline(f, line)) {
    if (raw) raw->push_back(line);
    if (line.rfind("OK\t", 0) == 0) {
      std::string u = unhex(line.substr(3));
      u = u.substr(0, u.find('\0'));
      results.push_back(codec::gbk(u));
    } else {
      results.push_back("");
    }
  }
  fs::remove_all(dir);
  EXPECT_EQ(results.size(), cases.size());
  results.resize(cases.size());
  return results;
}

Text ours(const Case& c) {
  return crypto::run_cipher(c.alg, c.op == "enc" ? Direction::Encrypt : Direction::Decrypt, codec::gbk(c.data),
                            codec::gbk(c.key), codec::gbk(c.iv), c.mode, c.padding, c.hexkey, c.hexiv).text;
}

class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}
  int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(int percent) { return uniform(1, 100) <= percent; }

  // Text of about `bytes` UTF-8 bytes with letters, Chinese, quotes, backslashes and line breaks.
  std::string text(int bytes) {
    // 誠, 擺 and 亅 have "\\", "[" and "|" as their second GBK byte.
    static const std::vector<std::string> pieces = {"a", "Z", "7", " ", "'", "\\", "\r", "\n", "\"", "中", "密钥", "€",
                                                    "{", "=", "+", "/", "é", "~", "誠", "擺", "亅"};
    std::string s;
    while (static_cast<int>(s.size()) < bytes) {
      const std::string& p = pieces[uniform(0, static_cast<int>(pieces.size()) - 1)];
      if (static_cast<int>(s.size() + p.size()) > bytes) {
        s += 'x';
      } else {
        s += p;
      }
    }
    return s;
  }
  std::string hex(int digits) {
    static const char* d = "0123456789abcdefABCDEF";
    std::string s;
    for (int i = 0; i < digits; ++i) s += d[uniform(0, 21)];
    return s;
  }
  std::string bytes(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(uniform(0, 255));
    return s;
  }
  // Key text (or hex) of a standard length for the algorithm, sometimes of another length.
  void key(Algorithm a, bool other_lengths, std::string& key, bool& hex) {
    std::vector<int> lengths;
    switch (a) {
      case Algorithm::AES: lengths = {16, 24, 32}; break;
      case Algorithm::DES: lengths = {8}; break;
      case Algorithm::TripleDES: lengths = {16, 24}; break;
    }
    int n = lengths[uniform(0, static_cast<int>(lengths.size()) - 1)];
    if (other_lengths) n = uniform(0, 40);
    hex = chance(40);
    if (hex) {
      key = this->hex(n * 2 + (other_lengths && chance(30) ? 1 : 0));
    } else {
      key = ascii(n);
    }
  }
  std::string ascii(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(uniform(0x21, 0x7e));
    return s;
  }
  void iv(Algorithm a, std::string& iv, bool& hex) {
    const int bs = a == Algorithm::AES ? 16 : 8;
    int kind = uniform(0, 2);
    int n = kind == 0 ? uniform(0, bs - 1) : kind == 1 ? bs : uniform(bs + 1, bs + 10);
    hex = chance(40);
    iv = hex ? this->hex(2 * n) : ascii(n);
  }

 private:
  std::mt19937 rng_;
};

const Algorithm kAlgorithms[] = {Algorithm::AES, Algorithm::DES, Algorithm::TripleDES};

// Everything the suite compares, computed once: node runs twice (encrypt, then decrypt).
struct Suite {
  std::vector<Case> enc, dec, raw, pass;
  std::vector<std::string> enc_node, dec_node, raw_node, pass_node;
};

Suite& suite() {
  static Suite s = [] {
    Suite s;
    // MOHENG_CIPHER_SEED runs the comparison on other random cases.
    const char* seed = std::getenv("MOHENG_CIPHER_SEED");
    Generator g(seed ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) : 20261213u);
    // Encryption: every combination, standard key lengths, several data lengths.
    for (Algorithm a : kAlgorithms) {
      for (int mode = 0; mode < 6; ++mode) {
        for (int pad = 0; pad < 6; ++pad) {
          for (int rep = 0; rep < 5; ++rep) {
            Case c{"enc", a, g.text(rep == 0 ? 0 : g.uniform(1, 70)), "", "", mode, pad, false, false};
            g.key(a, false, c.key, c.hexkey);
            g.iv(a, c.iv, c.hexiv);
            s.enc.push_back(c);
          }
          // Keys of other lengths (and odd hex digit counts): AES follows the library's key schedule,
          // DES and 3DES read the bytes they need, zero-filled.
          {
            for (int rep = 0; rep < (a == Algorithm::AES ? 3 : 1); ++rep) {
              Case c{"enc", a, g.text(g.uniform(0, 70)), "", "", mode, pad, false, false};
              g.key(a, true, c.key, c.hexkey);
              g.iv(a, c.iv, c.hexiv);
              s.enc.push_back(c);
            }
          }
        }
      }
      // Indexes out of range act as 0.
      for (auto [m, p] : {std::pair{6, 0}, {-1, 2}, {0, -1}, {3, 6}, {99, 99}}) {
        Case c{"enc", a, g.text(20), "", "", m, p, false, false};
        g.key(a, false, c.key, c.hexkey);
        g.iv(a, c.iv, c.hexiv);
        s.enc.push_back(c);
      }
    }
    // Keys and IVs that are not clean hex: blanks, signs, odd lengths, letters past f.
    for (const char* k : {"0g1h2i3j4k5l6m7n", " 1-2+3 4x5y6z7", "0x112233445566778899aabbccddeeff", "12345",
                          "ＡＢ中文00112233", ""}) {
      for (int mode : {0, 4, 5}) {
        s.enc.push_back(Case{"enc", Algorithm::AES, "hello", k, k, mode, 0, true, true});
        s.enc.push_back(Case{"enc", Algorithm::DES, "hello", k, k, mode, 0, true, true});
      }
    }
    // CTR and CTRGladman counters that wrap, and IVs of one or two words.
    for (const char* iv : {"ffffffffffffffffffffffffffffffff", "00000000000000ffffffffffffffffff", "ffffffff",
                           "ffffffffffffffff", "fffffffffeffffff", ""}) {
      for (int mode : {4, 5}) {
        for (Algorithm a : kAlgorithms) {
          s.enc.push_back(Case{"enc", a, g.text(70), "0123456789abcdef0123456789abcdef", iv, mode, 1, true, true});
        }
      }
    }
    s.enc_node = run_node(s.enc);

    // Raw plaintexts, encrypted by the library: invalid UTF-8, zero bytes, padding bytes of any value.
    const std::vector<std::string> raw_plain = {
        std::string("\xC0\x80", 2), std::string("\xED\xA0\x80", 3), std::string("\xF4\x90\x80\x80", 4),
        std::string("ab\0cd", 5), std::string("\xE4\xB8", 2), std::string("\xF0\x9F\x98\x80", 4), "plain",
        std::string(16, '\0'), std::string("\x01\x02\x03\xff", 4), std::string("x\0\0\0", 4)};
    for (Algorithm a : kAlgorithms) {
      for (int mode = 0; mode < 6; ++mode) {
        for (int pad = 0; pad < 6; ++pad) {
          if (pad == 3) continue;
          Case c{"rawenc", a, raw_plain[g.uniform(0, static_cast<int>(raw_plain.size()) - 1)], "", "", mode, pad,
                 false, false};
          if (g.chance(30)) c.data = g.bytes(g.uniform(1, 40));
          g.key(a, false, c.key, c.hexkey);
          g.iv(a, c.iv, c.hexiv);
          s.raw.push_back(c);
        }
      }
    }
    std::vector<std::string> raw_lines;
    run_node(s.raw, &raw_lines);
    for (const std::string& l : raw_lines) s.raw_node.push_back(l.rfind("OK\t", 0) == 0 ? unhex(l.substr(3)) : "");

    // Decryption: the right parameters, a wrong key, a wrong padding or mode, the raw ciphertexts,
    // and Base64 texts with foreign characters, "=" in the middle and the "Salted__" header.
    for (std::size_t i = 0; i < s.enc.size(); ++i) {
      Case c = s.enc[i];
      c.op = "dec";
      c.data = s.enc_node[i];
      s.dec.push_back(c);
      Case wrong = c;
      if (g.chance(50)) {
        wrong.key = c.key + "x";
      } else {
        wrong.padding = g.uniform(0, 5);
        wrong.mode = g.uniform(0, 5);
      }
      s.dec.push_back(wrong);
    }
    for (std::size_t i = 0; i < s.raw.size(); ++i) {
      Case c = s.raw[i];
      c.op = "dec";
      c.data = s.raw_node[i];
      s.dec.push_back(c);
      for (int pad = 0; pad < 6; ++pad) {
        c.padding = pad;
        s.dec.push_back(c);
      }
    }
    const std::vector<std::string> base64_pieces = {"A", "b", "9", "+", "/", "=", "-", " ", "中", "\r\n", "_", "QUJD",
                                                    "U2FsdGVkX1", "=="};
    for (int rep = 0; rep < 300; ++rep) {
      Algorithm a = kAlgorithms[g.uniform(0, 2)];
      std::string data;
      if (g.chance(20)) data = "U2FsdGVkX1";
      int n = g.uniform(0, 40);
      for (int k = 0; k < n; ++k) {
        data += g.chance(75) ? std::string(1, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[g.uniform(0, 63)])
                             : base64_pieces[g.uniform(0, static_cast<int>(base64_pieces.size()) - 1)];
      }
      Case c{"dec", a, data, "", "", g.uniform(0, 5), g.uniform(0, 5), false, false};
      g.key(a, a == Algorithm::AES && g.chance(30), c.key, c.hexkey);
      g.iv(a, c.iv, c.hexiv);
      s.dec.push_back(c);
    }
    s.dec_node = run_node(s.dec);

    // The passphrase form: every combination, passphrases of letters, Chinese and nothing at all.
    const std::vector<std::string> passphrases = {"secret", "口令 with spaces", "", "p@ss\\'\"word"};
    for (Algorithm a : kAlgorithms) {
      for (int mode = 0; mode < 6; ++mode) {
        for (int pad = 0; pad < 6; ++pad) {
          const std::string& pass = passphrases[g.uniform(0, static_cast<int>(passphrases.size()) - 1)];
          s.pass.push_back(Case{"penc", a, g.text(g.uniform(1, 70)), pass, "", mode, pad, false, false});
        }
      }
    }
    // The library's raw output holds bytes, not text: keep the Base64 as it came.
    std::vector<std::string> pass_lines;
    run_node(s.pass, &pass_lines);
    for (const std::string& l : pass_lines) s.pass_node.push_back(l.rfind("OK\t", 0) == 0 ? unhex(l.substr(3)) : "");
    return s;
  }();
  return s;
}

TEST(CipherDifferential, EncryptionMatchesLibrary) {
  Suite& s = suite();
  int compared = 0, failures = 0;
  for (bool generic : {false, true}) {
    crypto::set_force_generic_modes(generic);
    for (std::size_t i = 0; i < s.enc.size(); ++i) {
      const Case& c = s.enc[i];
      if (c.padding == 3) continue;  // random padding: compared through decryption below
      ++compared;
      Text got = ours(c);
      if (got != s.enc_node[i] && ++failures <= 10) {
        ADD_FAILURE() << (generic ? "[generic] " : "") << describe(c) << "\n ours: " << got
                      << "\n node: " << s.enc_node[i];
      }
    }
    for (std::size_t i = 0; i < s.raw.size(); ++i) {
      const Case& c = s.raw[i];
      crypto::WordBytes key = crypto::key_material_from_text(codec::gbk(c.key), c.hexkey);
      crypto::WordBytes iv = crypto::key_material_from_text(codec::gbk(c.iv), c.hexiv);
      Text error;
      Bytes out =
          crypto::encrypt_bytes(c.alg, key, iv, c.mode, c.padding, Bytes(c.data.begin(), c.data.end()), error);
      EXPECT_EQ(error, "");
      std::string b64;
      {
        static const char* al = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (std::size_t k = 0; k < out.size(); k += 3) {
          unsigned v = out[k] << 16 | (k + 1 < out.size() ? out[k + 1] << 8 : 0) | (k + 2 < out.size() ? out[k + 2] : 0);
          b64 += al[v >> 18];
          b64 += al[(v >> 12) & 63];
          b64 += k + 1 < out.size() ? al[(v >> 6) & 63] : '=';
          b64 += k + 2 < out.size() ? al[v & 63] : '=';
        }
      }
      ++compared;
      if (b64 != s.raw_node[i] && ++failures <= 10) ADD_FAILURE() << "raw " << describe(c) << "\n ours: " << b64;
    }
  }
  crypto::set_force_generic_modes(false);
  EXPECT_EQ(failures, 0) << "of " << compared;
  EXPECT_GT(compared, 1000);
}

TEST(CipherDifferential, DecryptionMatchesLibrary) {
  Suite& s = suite();
  int failures = 0, nonempty = 0;
  for (bool generic : {false, true}) {
    crypto::set_force_generic_modes(generic);
    for (std::size_t i = 0; i < s.dec.size(); ++i) {
      const Case& c = s.dec[i];
      Text got = ours(c);
      if (!got.empty()) ++nonempty;
      if (got != s.dec_node[i] && ++failures <= 10) {
        ADD_FAILURE() << (generic ? "[generic] " : "") << describe(c) << "\n ours: " << got
                      << "\n node: " << s.dec_node[i];
      }
    }
  }
  crypto::set_force_generic_modes(false);
  EXPECT_EQ(failures, 0) << "of " << 2 * s.dec.size();
  // The comparison means something only if many cases decrypt to text.
  EXPECT_GT(nonempty, static_cast<int>(s.dec.size()) / 2);
}

// Iso10126 pads with random bytes, so our ciphertexts are checked by the library's decryption: it
// must read them as we do, and give the plaintext back whenever the key has a standard length (the
// library cannot decrypt its own output under keys of other lengths).
TEST(CipherDifferential, RandomPaddingDecryptsInLibrary) {
  Suite& s = suite();
  std::vector<Case> back;
  std::vector<std::string> plain;
  for (const Case& c : s.enc) {
    if (c.padding != 3) continue;
    plain.push_back(c.data);
    Case d = c;
    d.op = "dec";
    d.data = codec::utf8(ours(c));
    back.push_back(d);
  }
  ASSERT_FALSE(back.empty());
  std::vector<std::string> node = run_node(back);
  int roundtrips = 0;
  for (std::size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(ours(back[i]), node[i]) << describe(back[i]);
    crypto::WordBytes key = crypto::key_material_from_text(codec::gbk(back[i].key), back[i].hexkey);
    const double n = key.sig_bytes;
    const bool standard = back[i].alg != Algorithm::AES || n == 16 || n == 24 || n == 32;
    if (standard) {
      ++roundtrips;
      EXPECT_EQ(node[i], codec::gbk(plain[i])) << describe(back[i]);
    }
  }
  EXPECT_GT(roundtrips, 20);
}

// The passphrase form against the library's own `encrypt(text, "passphrase")`: under the salt the
// library drew, our encryption must give its Base64 byte for byte; both sides must decrypt the
// library's ciphertexts and ours (made under salts of our own) to the same text, which is the
// plaintext wherever the padding lets it be recovered.
TEST(CipherDifferential, PassphraseFormMatchesLibrary) {
  Suite& s = suite();
  std::vector<Case> back;
  std::vector<std::string> plain;
  int compared = 0;
  for (std::size_t i = 0; i < s.pass.size(); ++i) {
    const Case& c = s.pass[i];
    const Text theirs = codec::gbk(s.pass_node[i]);
    unsigned char salt[8];
    ASSERT_TRUE(crypto::salt_of(crypto::library_base64_bytes(theirs), salt)) << describe(c) << " " << theirs;
    if (c.padding != 3) {  // Iso10126 pads with random bytes
      ++compared;
      EXPECT_EQ(crypto::passphrase_encrypt(c.alg, codec::gbk(c.data), codec::gbk(c.key), salt, c.mode, c.padding).text,
                theirs)
          << describe(c);
    }
    Case d = c;
    d.op = "pdec";
    d.data = s.pass_node[i];
    back.push_back(d);
    d.data = codec::utf8(crypto::run_passphrase_cipher(c.alg, Direction::Encrypt, codec::gbk(c.data),
                                                       codec::gbk(c.key), c.mode, c.padding)
                             .text);
    back.push_back(d);
    plain.push_back(c.data);
    plain.push_back(c.data);
  }
  EXPECT_GT(compared, 80);
  const std::vector<std::string> node = run_node(back);
  int recovered = 0;
  for (std::size_t i = 0; i < back.size(); ++i) {
    const Case& c = back[i];
    const crypto::CryptoResult ours = crypto::run_passphrase_cipher(c.alg, Direction::Decrypt, codec::gbk(c.data),
                                                                    codec::gbk(c.key), c.mode, c.padding);
    EXPECT_FALSE(ours.failed()) << describe(c);
    EXPECT_EQ(ours.text, node[i]) << describe(c);
    // NoPadding cuts the last part-block of CBC and ECB, which then cannot be deciphered.
    if (c.padding != 1 || c.mode > 1) {
      ++recovered;
      EXPECT_EQ(node[i], codec::gbk(plain[i])) << describe(c);
    }
  }
  EXPECT_GT(recovered, 150);
}

// Texts far larger than the slices the service works in, in every algorithm and mode (paddings
// taken in turn): encryption, decryption of the library's ciphertext and the passphrase form under
// the library's salt must match it byte for byte.
TEST(CipherDifferential, LargeTextsMatchLibrary) {
  Generator g(7u);
  std::vector<Case> enc, pass;
  int turn = 0;
  for (Algorithm a : kAlgorithms) {
    // Every AES mode; CBC and CTR of DES and 3DES, whose blocks are half as long.
    for (int mode : a == Algorithm::AES ? std::vector<int>{0, 1, 2, 3, 4, 5} : std::vector<int>{0, 4}) {
      const int pad = turn % 6 == 3 ? 0 : turn % 6;
      ++turn;
      // Half plain ASCII, half mixed with Chinese, of lengths on and off the block size.
      std::string data = turn % 2 ? g.text(210001 + mode) : g.ascii(210000 + 8 * mode);
      Case c{"enc", a, std::move(data), "", "", mode, pad, false, false};
      g.key(a, false, c.key, c.hexkey);
      g.iv(a, c.iv, c.hexiv);
      enc.push_back(c);
    }
  }
  pass.push_back(Case{"penc", Algorithm::AES, g.text(210003), "口令", "", 0, 0, false, false});
  pass.push_back(Case{"penc", Algorithm::TripleDES, g.ascii(210003), "口令", "", 4, 5, false, false});
  const std::vector<std::string> enc_node = run_node(enc);
  std::vector<Case> dec;
  for (std::size_t i = 0; i < enc.size(); ++i) {
    EXPECT_EQ(ours(enc[i]), enc_node[i]) << describe(enc[i]).substr(0, 80);
    Case d = enc[i];
    d.op = "dec";
    d.data = enc_node[i];
    dec.push_back(d);
  }
  const std::vector<std::string> dec_node = run_node(dec);
  for (std::size_t i = 0; i < dec.size(); ++i) {
    EXPECT_EQ(ours(dec[i]), dec_node[i]) << describe(dec[i]).substr(0, 80);
    // NoPadding cuts the last part-block of CBC and ECB, which then cannot be deciphered.
    if (dec[i].padding != 1 || dec[i].mode > 1) {
      EXPECT_EQ(dec_node[i], codec::gbk(enc[i].data)) << describe(dec[i]).substr(0, 80);
    }
  }
  std::vector<std::string> pass_lines;
  run_node(pass, &pass_lines);
  ASSERT_EQ(pass_lines.size(), pass.size());
  for (std::size_t i = 0; i < pass.size(); ++i) {
    const Case& c = pass[i];
    const Text theirs = codec::gbk(pass_lines[i].rfind("OK\t", 0) == 0 ? unhex(pass_lines[i].substr(3)) : "");
    unsigned char salt[8];
    ASSERT_TRUE(crypto::salt_of(crypto::library_base64_bytes(theirs), salt)) << describe(c).substr(0, 80);
    EXPECT_EQ(crypto::passphrase_encrypt(c.alg, codec::gbk(c.data), codec::gbk(c.key), salt, c.mode, c.padding).text,
              theirs);
    EXPECT_EQ(crypto::run_passphrase_cipher(c.alg, Direction::Decrypt, theirs, codec::gbk(c.key), c.mode, c.padding).text,
              codec::gbk(c.data));
  }
}

}  // namespace
