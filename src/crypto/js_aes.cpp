/*
 * AES block encryption that follows CryptoJS's table-driven design and accepts a key of any byte
 * count. The lookup tables are built once, on first use. The constructor expands the key words
 * into a forward schedule and then derives an inverse schedule from it. encrypt_block and
 * decrypt_block both run the shared round loop crypt, each with its own schedule and tables.
 * Schedule positions are doubles, and any read past the end of an array gives 0. Because of that,
 * fractional round counts and short keys run to completion instead of failing.
 */
#include "crypto/js_aes.h"

#include <cmath>

namespace crypto {
namespace {

struct Tables {
  std::uint32_t sbox[256], inv_sbox[256];
  std::uint32_t sub0[256], sub1[256], sub2[256], sub3[256];
  std::uint32_t inv0[256], inv1[256], inv2[256], inv3[256];
  Tables() {
    std::uint32_t d[256];
    // d[i] is i doubled in the AES field. For example, 0x80 gives 0x100 ^ 0x11b = 0x1b.
    for (std::uint32_t i = 0; i < 256; ++i) d[i] = i < 128 ? i << 1 : (i << 1) ^ 0x11b;
    std::uint32_t x = 0, xi = 0;
    // x visits every field element exactly once, starting from 0 and then 1. Each pass fills one
    // S-box entry, its inverse, and the four forward and four inverse round-table entries for that
    // element.
    for (int i = 0; i < 256; ++i) {
      std::uint32_t sx = xi ^ (xi << 1) ^ (xi << 2) ^ (xi << 3) ^ (xi << 4);
      sx = (sx >> 8) ^ (sx & 0xff) ^ 0x63;
      sbox[x] = sx;
      inv_sbox[sx] = x;
      std::uint32_t x2 = d[x], x4 = d[x2], x8 = d[x4];
      std::uint32_t t = (d[sx] * 0x101) ^ (sx * 0x1010100);
      // The four forward tables are byte rotations of the same word t, so one round can combine
      // one lookup per state byte.
      sub0[x] = (t << 24) | (t >> 8);
      sub1[x] = (t << 16) | (t >> 16);
      sub2[x] = (t << 8) | (t >> 24);
      sub3[x] = t;
      t = (x8 * 0x1010101) ^ (x4 * 0x10001) ^ (x2 * 0x101) ^ (x * 0x1010100);
      // The inverse tables are indexed by the S-box output sx, not by x. That is why the inverse
      // key schedule looks them up through sbox.
      inv0[sx] = (t << 24) | (t >> 8);
      inv1[sx] = (t << 16) | (t >> 16);
      inv2[sx] = (t << 8) | (t >> 24);
      inv3[sx] = t;
      // Zero has no multiplicative inverse, so the walk leaves 0 after its first pass and jumps to
      // 1.
      if (!x) {
        x = xi = 1;
      } else {
        x = x2 ^ d[d[d[x8 ^ x2]]];
        xi ^= d[d[xi]];
      }
    }
  }
};

const Tables& tables() {
  // The function-local static builds the tables once, and C++ initialises it only once even across
  // threads.
  static const Tables t;
  return t;
}

// Entry 0 is never used, because the index s / key_size is at least 1 whenever the rcon branch
// runs.
constexpr std::uint32_t kRcon[11] = {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1b, 0x36};

// A script array read at a computed index: holes, negative and fractional indexes read as
// undefined, which every bitwise operator treats as 0.
std::uint32_t at(const std::vector<std::uint32_t>& v, double index) {
  // Writing the test as !(index >= 0) also rejects NaN. For example, index 2.5 or -1 gives 0, the
  // same as a hole in the script array.
  if (!(index >= 0) || index >= static_cast<double>(v.size()) || index != std::floor(index)) return 0;
  return v[static_cast<std::size_t>(index)];
}

// ToInt32 of a double, as "x | 0" computes it.
std::int32_t to_int32(double v) {
  // Worked example: -1.5 truncates to -1, fmod gives -1, adding 2^32 gives 0xFFFFFFFF, and the
  // result is -1.
  if (!std::isfinite(v)) return 0;
  double t = std::trunc(v);
  double m = std::fmod(t, 4294967296.0);
  if (m < 0) m += 4294967296.0;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(m));
}

std::uint32_t sub_word(std::uint32_t a, const std::uint32_t* s) {
  return (s[a >> 24] << 24) | (s[(a >> 16) & 0xff] << 16) | (s[(a >> 8) & 0xff] << 8) | s[a & 0xff];
}

}  // namespace

// Worked example for a 10-byte key: key_size is 2.5, rounds_ is 8.5 and there are 38 rows. Rows 0
// to 2 come from the key. At s = 3, m is 0.5, so the word at index 0.5 reads as 0 and value equals
// the previous word. At s = 5, m is 0, so the previous word is rotated and substituted, then XORed
// with kRcon[2].
JsAes::JsAes(const std::vector<std::uint32_t>& key_words, double sig_bytes) {
  const Tables& tb = tables();
  const double key_size = sig_bytes / 4;
  rounds_ = key_size + 6;
  const double rows = 4 * (rounds_ + 1);
  for (double s = 0; s < rows; s += 1) {
    std::uint32_t value;
    if (key_size > s) {
      value = at(key_words, s);
    } else {
      std::uint32_t a = at(schedule_, s - 1);
      double m = std::fmod(s, key_size);  // NaN for an empty key, which counts as 0 below
      if (m != 0 && !std::isnan(m)) {
        if (key_size > 6 && m == 4) a = sub_word(a, tb.sbox);
      } else {
        a = (a << 8) | (a >> 24);
        a = sub_word(a, tb.sbox);
        std::int32_t r = to_int32(s / key_size);
        a ^= (r >= 0 && r < 11 ? kRcon[r] : 0) << 24;
      }
      value = at(schedule_, s - key_size) ^ a;
    }
    schedule_.push_back(value);
  }
  // The inverse schedule walks the rows backwards, taking whole four-word groups. Inside each
  // group the word order is reversed, which matches the w[1]/w[3] swap in decrypt_block. The first
  // four and last four rows are copied unchanged. Every other row goes through InvMixColumns,
  // using inv tables applied to the sbox of each byte.
  for (double u = 0; u < rows; u += 1) {
    const double s = rows - u;
    std::uint32_t a = std::fmod(u, 4) != 0 ? at(schedule_, s) : at(schedule_, s - 4);
    if (u < 4 || s <= 4) {
      inverse_schedule_.push_back(a);
    } else {
      inverse_schedule_.push_back(tb.inv0[tb.sbox[a >> 24]] ^ tb.inv1[tb.sbox[(a >> 16) & 0xff]] ^
                                  tb.inv2[tb.sbox[(a >> 8) & 0xff]] ^ tb.inv3[tb.sbox[a & 0xff]]);
    }
  }
}

void JsAes::crypt(std::uint32_t w[4], const std::vector<std::uint32_t>& k, const std::uint32_t* t0,
                  const std::uint32_t* t1, const std::uint32_t* t2, const std::uint32_t* t3,
                  const std::uint32_t* sbox) const {
  // Rows missing from the schedule read as 0. For the 38-row example, the last round reads rows 36
  // to 39, so rows 38 and 39 come back as 0.
  auto key = [&](std::size_t i) -> std::uint32_t { return i < k.size() ? k[i] : 0; };
  std::uint32_t s0 = w[0] ^ key(0), s1 = w[1] ^ key(1), s2 = w[2] ^ key(2), s3 = w[3] ^ key(3);
  std::size_t d = 4;
  // With a fractional round count the loop still stops at the first whole number not below
  // rounds_. For example, 8.5 gives rounds 1 to 8 as full rounds, and 11 gives rounds 1 to 10; the
  // final round below then follows.
  for (double round = 1; round < rounds_; round += 1) {
    std::uint32_t n0 = t0[s0 >> 24] ^ t1[(s1 >> 16) & 0xff] ^ t2[(s2 >> 8) & 0xff] ^ t3[s3 & 0xff] ^ key(d++);
    std::uint32_t n1 = t0[s1 >> 24] ^ t1[(s2 >> 16) & 0xff] ^ t2[(s3 >> 8) & 0xff] ^ t3[s0 & 0xff] ^ key(d++);
    std::uint32_t n2 = t0[s2 >> 24] ^ t1[(s3 >> 16) & 0xff] ^ t2[(s0 >> 8) & 0xff] ^ t3[s1 & 0xff] ^ key(d++);
    std::uint32_t n3 = t0[s3 >> 24] ^ t1[(s0 >> 16) & 0xff] ^ t2[(s1 >> 8) & 0xff] ^ t3[s2 & 0xff] ^ key(d++);
    s0 = n0;
    s1 = n1;
    s2 = n2;
    s3 = n3;
  }
  // The final round skips the mixing tables and uses the S-box directly, still shifting rows by
  // taking bytes from the rotated columns a, b, c, e.
  auto last = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t e) {
    return ((sbox[a >> 24] << 24) | (sbox[(b >> 16) & 0xff] << 16) | (sbox[(c >> 8) & 0xff] << 8) | sbox[e & 0xff]) ^
           key(d++);
  };
  std::uint32_t o0 = last(s0, s1, s2, s3);
  std::uint32_t o1 = last(s1, s2, s3, s0);
  std::uint32_t o2 = last(s2, s3, s0, s1);
  std::uint32_t o3 = last(s3, s0, s1, s2);
  w[0] = o0;
  w[1] = o1;
  w[2] = o2;
  w[3] = o3;
}

void JsAes::encrypt_block(std::uint32_t w[4]) const {
  const Tables& tb = tables();
  crypt(w, schedule_, tb.sub0, tb.sub1, tb.sub2, tb.sub3, tb.sbox);
}

void JsAes::decrypt_block(std::uint32_t w[4]) const {
  const Tables& tb = tables();
  // Swapping columns 1 and 3 before and after the call lets the forward round structure in crypt
  // run the inverse ShiftRows with the inverse tables.
  std::swap(w[1], w[3]);
  crypt(w, inverse_schedule_, tb.inv0, tb.inv1, tb.inv2, tb.inv3, tb.inv_sbox);
  std::swap(w[1], w[3]);
}

}  // namespace crypto
