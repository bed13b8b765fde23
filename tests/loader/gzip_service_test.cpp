// GzipService: gzip made by zlib directly decodes to what went in; what is not gzip gives nothing;
// damaged data keeps what came out before the damage; the size limit; calls from several threads.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <thread>

#include "foundation/loader/gzip_service.h"

namespace {

// gzip (or zlib with window_bits 15) made by zlib itself, as a server would send it.
Bytes deflate_with_zlib(const Bytes& in, int window_bits = 15 + 16) {
  z_stream s{};
  EXPECT_EQ(deflateInit2(&s, 6, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes out(deflateBound(&s, in.size()) + 32);
  s.next_in = const_cast<unsigned char*>(in.data());
  s.avail_in = static_cast<uInt>(in.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes noise(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& c : b) c = static_cast<unsigned char>(rng());
  return b;
}

// Text that compresses well but is not trivially repetitive.
Bytes prose(std::size_t n) {
  Bytes b;
  for (std::size_t i = 0; b.size() < n; ++i) {
    std::string line = "line " + std::to_string(i) + ": <td class=\"x\">value " + std::to_string(i * 7919 % 1000) + "</td>\r\n";
    b.insert(b.end(), line.begin(), line.end());
  }
  b.resize(n);
  return b;
}

const app::GzipService& service() {
  static app::GzipService s;
  return s;
}

TEST(GzipService, DecodesGzipMadeByZlib) {
  ASSERT_TRUE(service().ready());
  const std::vector<Bytes> inputs = {
      bytes("a"), bytes("hello, gzip"), prose(100000),
      noise(50000, 1),  // stored blocks
      prose(3 * 1024 * 1024),
      Bytes(1, 0),  // a body that is one zero byte
  };
  for (const Bytes& in : inputs) EXPECT_EQ(service().decompress(deflate_with_zlib(in)), in) << in.size();
  // An empty member decodes to nothing, which the caller cannot tell from "not gzip": both leave
  // the body as it came.
  EXPECT_TRUE(service().decompress(deflate_with_zlib({})).empty());
}

TEST(GzipService, DecodesMembersOneAfterAnother) {
  Bytes both = deflate_with_zlib(bytes("first "));
  const Bytes second = deflate_with_zlib(prose(20000));
  both.insert(both.end(), second.begin(), second.end());
  Bytes expected = bytes("first ");
  const Bytes p = prose(20000);
  expected.insert(expected.end(), p.begin(), p.end());
  EXPECT_EQ(service().decompress(both), expected);

  // Trailing bytes that do not start another member are ignored.
  Bytes trailing = deflate_with_zlib(bytes("body"));
  trailing.push_back('\n');
  EXPECT_EQ(service().decompress(trailing), bytes("body"));
}

TEST(GzipService, GivesNothingForDataThatIsNotGzip) {
  const Bytes gz = deflate_with_zlib(bytes("payload"));
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"empty", {}},
      {"plain text", bytes("<html><body>not compressed</body></html>")},
      {"zlib stream", deflate_with_zlib(bytes("payload"), 15)},
      {"noise", noise(10000, 7)},
      {"magic only", Bytes{0x1f, 0x8b}},
      {"header only", Bytes(gz.begin(), gz.begin() + 10)},
      {"one zero byte", Bytes(1, 0)},
  };
  for (const auto& [what, data] : cases) EXPECT_TRUE(service().decompress(data).empty()) << what;
}

TEST(GzipService, KeepsWhatCameOutBeforeDamage) {
  const Bytes original = prose(200000);
  const Bytes gz = deflate_with_zlib(original);
  // Cut short: a prefix of the original, never more.
  Bytes cut(gz.begin(), gz.begin() + gz.size() / 2);
  Bytes partial = service().decompress(cut);
  ASSERT_FALSE(partial.empty());
  ASSERT_LT(partial.size(), original.size());
  EXPECT_TRUE(std::equal(partial.begin(), partial.end(), original.begin()));
  // A broken checksum in the trailer: zlib reports it after all the data came out, and the caller
  // learns that the body is damaged along with what decoded.
  Bytes bad_crc = gz;
  bad_crc[bad_crc.size() - 8] ^= 0xff;
  using Outcome = app::GzipService::Outcome;
  const struct {
    const char* name;
    Bytes data;
    Outcome outcome;
  } cases[] = {
      {"whole", gz, Outcome::complete},
      {"cut in half", cut, Outcome::damaged},
      {"broken checksum", bad_crc, Outcome::damaged},
      {"not gzip", Bytes{'p', 'l', 'a', 'i', 'n'}, Outcome::not_gzip},
  };
  for (const auto& c : cases) {
    Outcome outcome = Outcome::complete;
    const Bytes out = service().decompress(c.data, &outcome);
    EXPECT_EQ(outcome, c.outcome) << c.name;
    if (c.outcome != Outcome::not_gzip) EXPECT_FALSE(out.empty()) << c.name;
  }
  Outcome outcome = Outcome::complete;
  EXPECT_EQ(service().decompress(bad_crc, &outcome), original);
  EXPECT_EQ(outcome, Outcome::damaged);
}

TEST(GzipService, StopsAtTheLimit) {
  const app::GzipService small(10000);
  ASSERT_TRUE(small.ready());
  EXPECT_EQ(small.decompress(deflate_with_zlib(prose(10000))), prose(10000));
  app::GzipService::Outcome outcome = app::GzipService::Outcome::complete;
  EXPECT_TRUE(small.decompress(deflate_with_zlib(prose(10001)), &outcome).empty());
  EXPECT_EQ(outcome, app::GzipService::Outcome::over_limit);
  // A bomb: a megabyte of zeros per kilobyte of input is cut off instead of filling memory.
  EXPECT_TRUE(small.decompress(deflate_with_zlib(Bytes(5u << 20, 0))).empty());
  EXPECT_EQ(app::GzipService::kDefaultLimit, 256u * 1024 * 1024);
}

TEST(GzipService, CompressesForZlibToRead) {
  for (int level : {-1, 0, 1, 9}) {
    const Bytes in = prose(70000);
    const Bytes gz = service().compress(in, level);
    ASSERT_GE(gz.size(), 18u) << level;
    EXPECT_EQ(gz[0], 0x1f);
    EXPECT_EQ(gz[1], 0x8b);
    z_stream s{};
    ASSERT_EQ(inflateInit2(&s, 15 + 16), Z_OK);
    Bytes out(in.size() + 10);
    s.next_in = const_cast<unsigned char*>(gz.data());
    s.avail_in = static_cast<uInt>(gz.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&s, Z_FINISH), Z_STREAM_END) << level;
    out.resize(s.total_out);
    inflateEnd(&s);
    EXPECT_EQ(out, in) << level;
  }
  EXPECT_FALSE(service().compress({}).empty());  // an empty member is still a gzip stream
}

TEST(GzipService, DecodesOnSeveralThreadsAtOnce) {
  std::vector<Bytes> inputs, packed;
  for (int i = 0; i < 4; ++i) {
    inputs.push_back(prose(300000 + i * 1000));
    packed.push_back(deflate_with_zlib(inputs.back()));
  }
  std::vector<int> ok(4, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&, i] {
      for (int round = 0; round < 5; ++round) ok[i] += service().decompress(packed[i]) == inputs[i];
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok, std::vector<int>(4, 5));
}

}  // namespace
