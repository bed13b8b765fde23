// Hostile servers on loopback against both engines: endless bodies and headers, drips, silence,
// resets, redirect loops and downgrades, refused certificates, damaged gzip. Every transfer must end
// with the failure named, and time is driven by short deadlines, never by sleeping.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>

#include "foundation/loader/gzip_service.h"
#include "http/curl_transfer.h"
#include "http/object_engine.h"
#include "http/wininet_engine.h"
#include "loopback.h"
#include "running_server.h"

using namespace http;
using http_test::HostileServer;

namespace {

using Behaviour = HostileServer::Behaviour;

// A body in 4 KiB chunks that never ends.
const Behaviour kEndlessChunks = [](int fd, const std::string&, const std::atomic<bool>& stop) {
  if (!http_test::send_some(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", stop)) return;
  const std::string chunk = "1000\r\n" + std::string(4096, 'x') + "\r\n";
  while (http_test::send_some(fd, chunk, stop)) {
  }
};

// Header lines without end, never the blank line that would end them.
const Behaviour kEndlessHeaders = [](int fd, const std::string&, const std::atomic<bool>& stop) {
  if (!http_test::send_some(fd, "HTTP/1.1 200 OK\r\n", stop)) return;
  const std::string line = "X-Pad: " + std::string(200, 'p') + "\r\n";
  while (http_test::send_some(fd, line, stop)) {
  }
};

// A declared body that arrives one byte at a time, each after a pause.
const Behaviour kDrip = [](int fd, const std::string&, const std::atomic<bool>& stop) {
  if (!http_test::send_some(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n", stop)) return;
  while (http_test::send_some(fd, "d", stop) && !http_test::peer_closed_within(fd, 20, stop)) {
  }
};

// Reads the request and never answers.
const Behaviour kSilent = [](int fd, const std::string&, const std::atomic<bool>& stop) {
  while (!http_test::peer_closed_within(fd, 50, stop)) {
  }
};

// Half an answer, then a reset.
const Behaviour kReset = [](int fd, const std::string&, const std::atomic<bool>& stop) {
  http_test::send_some(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\npartial", stop);
  http_test::reset_connection(fd);
};

// Every address redirects to itself.
const Behaviour kRedirectLoop = [](int fd, const std::string&, const std::atomic<bool>& stop) {
  http_test::send_some(fd, "HTTP/1.1 302 Found\r\nLocation: /again\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
                       stop);
};

// Both engines with the same limits; returns each one's failure.
struct Both {
  TransferFailure access, object;
  Bytes access_body, object_body;
};

Both run_both(const std::string& address, const TransferLimits& limits) {
  Both out;
  EngineReport a_report, o_report;
  Text url = address;
  AccessArgs a;
  a.limits = limits;
  a.report = &a_report;
  out.access_body = 网页_访问(url, a);
  url = address;
  ObjectArgs o;
  o.limits = limits;
  o.report = &o_report;
  out.object_body = 网页_访问_对象(url, o);
  out.access = a_report.failure;
  out.object = o_report.failure;
  return out;
}

}  // namespace

TEST(HostileServers, EachTransferEndsWithItsFailureNamed) {
  TransferLimits tight;
  tight.max_body = 256 * 1024;
  tight.deadline_ms = 400;
  const struct {
    const char* name;
    Behaviour behaviour;
    Failure expected;
  } cases[] = {
      {"endless chunked body", kEndlessChunks, Failure::body_limit},
      {"endless headers", kEndlessHeaders, Failure::bad_headers},
      {"one byte at a time", kDrip, Failure::deadline},
      {"silent", kSilent, Failure::deadline},
      {"reset mid-body", kReset, Failure::reset},
      {"redirect loop", kRedirectLoop, Failure::redirect_loop},
  };
  for (const auto& c : cases) {
    HostileServer server(c.behaviour);
    const Both r = run_both(server.base() + "/", tight);
    EXPECT_EQ(r.access.kind, c.expected) << c.name << ": " << r.access.detail;
    EXPECT_EQ(r.object.kind, c.expected) << c.name << ": " << r.object.detail;
    if (c.expected == Failure::body_limit) {
      // Nothing of a body cut off at the limit is handed on.
      EXPECT_TRUE(r.access_body.empty()) << c.name;
      EXPECT_TRUE(r.object_body.empty()) << c.name;
    }
  }
}

TEST(HostileServers, DeclaredSizeIsNeitherReservedNorTrustedPastTheLimit) {
  // A gigabyte announced, a few bytes sent: only what arrived is held.
  HostileServer liar([](int fd, const std::string&, const std::atomic<bool>& stop) {
    http_test::send_some(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1073741823\r\n\r\nten bytes!", stop);
  });
  Transfer t;
  t.url = liar.base() + "/";
  const TransferResult r = perform_transfer(t);
  EXPECT_EQ(r.failure.kind, Failure::reset);  // the server closed early
  EXPECT_EQ(Text(r.body.begin(), r.body.end()), "ten bytes!");
  EXPECT_LT(r.body.capacity(), size_t{1} << 20);

  // Past the limit the transfer ends on the declaration alone.
  t.limits.max_body = 1000;
  const TransferResult refused = perform_transfer(t);
  EXPECT_EQ(refused.failure.kind, Failure::body_limit);
  EXPECT_TRUE(refused.body.empty());
  EXPECT_NE(failure_message(refused.failure, t.limits).find("1000"), Text::npos);
}

TEST(HostileServers, SilenceRefusalAndTimeOutAreToldApart) {
  HostileServer quiet(kSilent);
  Transfer t;
  t.url = quiet.base() + "/";
  t.idle_timeout_ms = 100;
  EXPECT_EQ(perform_transfer(t).failure.kind, Failure::silent);

  // A port nobody listens on: the object engine says "refused", not "no answer".
  http_test::RefusingPort refusing;
  Text url = "http://127.0.0.1:" + std::to_string(refusing.port()) + "/";
  EngineReport report;
  ObjectArgs o;
  o.report = &report;
  网页_访问_对象(url, o);
  EXPECT_EQ(report.failure.kind, Failure::connect) << report.failure.detail;
  EXPECT_NE(failure_message(report.failure), failure_message({Failure::silent, {}}));
}

TEST(HostileServers, EveryTransferHasADeadlineByDefault) {
  Transfer t;
  EXPECT_EQ(t.limits.deadline_ms, TransferLimits::kDefaultDeadlineMs);
  EXPECT_EQ(t.limits.max_body, TransferLimits::kDefaultMaxBody);
  // The program's own fetches: the script list's five-second time-out bounds the whole fetch, the
  // skin fetch (no arguments) gets four default time-outs, and both hold bodies to the fetch limit.
  ObjectArgs script_list;
  script_list.timeout = 5;
  EXPECT_EQ(object_limits(script_list, kFetchMaxBody).deadline_ms, 20000);
  EXPECT_EQ(object_limits(ObjectArgs{}, kFetchMaxBody).deadline_ms, 60000);
  EXPECT_EQ(object_limits(ObjectArgs{}, kFetchMaxBody).max_body, kFetchMaxBody);

  HostileServer endless(kEndlessChunks);
  ObjectArgs fetch;
  fetch.limits = TransferLimits{};
  fetch.limits->max_body = 100000;
  Text url = endless.base() + "/";
  EXPECT_EQ(网页_访问_对象_文本(url, fetch), "");
}

TEST(HostileServers, SettingsAreClampedWhenRead) {
  const struct {
    Text deadline, max_body;
    long long want_deadline;
    uint64_t want_max;
  } cases[] = {
      {"", "", TransferLimits::kDefaultDeadlineMs, TransferLimits::kDefaultMaxBody},
      {"2500", "4096", 2500, 4096},
      {"0", "0", 100, 1},
      {"99999999999999", "99999999999999999", 24LL * 3600 * 1000, uint64_t{1} << 40},
      {"12abc", "-5", TransferLimits::kDefaultDeadlineMs, TransferLimits::kDefaultMaxBody},
  };
  for (const auto& c : cases) {
    const TransferLimits l = transfer_limits_from_settings(c.deadline, c.max_body);
    EXPECT_EQ(l.deadline_ms, c.want_deadline) << c.deadline;
    EXPECT_EQ(l.max_body, c.want_max) << c.max_body;
  }
}

TEST(HostileServers, RefusedOptionsFailTheRunWithTheirName) {
  Transfer t;
  t.url = "http://127.0.0.1:1/" + std::string(9 << 20, 'a');  // past curl's longest accepted text
  const TransferResult r = perform_transfer(t);
  EXPECT_EQ(r.failure.kind, Failure::setup);
  EXPECT_NE(r.failure.detail.find("CURLOPT_URL"), Text::npos) << r.failure.detail;
}

TEST(HostileServers, CertificatesAndDowngradeRedirectsRefusedByBothEngines) {
  const std::string dir = ::testing::TempDir() + "hostile_tls";
  std::filesystem::create_directories(dir);
  auto [cert, key] = http_test::make_self_signed(dir);
  http_test::RawServer plain([](const std::string&, int) {
    return std::string("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nplain");
  });
  httplib::SSLServer tls(cert.c_str(), key.c_str());
  tls.Get("/down", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(plain.base() + "/"); });
  http_test::RunningServer running(&tls);
  const std::string base = "https://127.0.0.1:" + std::to_string(running.port);

  const Both refused = run_both(base + "/down", {});
  EXPECT_EQ(refused.access.kind, Failure::certificate) << refused.access.detail;
  EXPECT_EQ(refused.object.kind, Failure::certificate) << refused.object.detail;

  // With the certificate accepted (a capture proxy), neither engine follows https to plain http.
  for (int engine : {0, 1}) {
    Text url = base + "/down";
    EngineReport report;
    if (engine == 0) {
      AccessArgs a;
      a.insecure = true;
      a.report = &report;
      EXPECT_TRUE(网页_访问(url, a).empty());
    } else {
      ObjectArgs o;
      o.insecure = true;
      o.report = &report;
      EXPECT_TRUE(网页_访问_对象(url, o).empty());
    }
    EXPECT_EQ(report.failure.kind, Failure::redirect_refused) << engine << ": " << report.failure.detail;
  }
  EXPECT_TRUE(plain.requests().empty());
}

TEST(HostileServers, DamagedGzipIsReportedWithWhatDecoded) {
  app::GzipService gzip;
  const Text plain(5000, 'g');
  Bytes packed = gzip.compress(Bytes(plain.begin(), plain.end()));
  ASSERT_GT(packed.size(), 8u);
  Bytes broken_crc = packed;
  broken_crc[broken_crc.size() - 8] ^= 0xff;
  const Bytes garbage{0x1f, 0x8b, 0x08, 0x00, 0xde, 0xad, 0xbe, 0xef, 0x00, 0x00, 0x01, 0x02};
  const struct {
    const char* name;
    Bytes body;
    BodyDamage damage;
    Text shown;
  } cases[] = {
      {"intact", packed, BodyDamage::none, plain},
      {"broken checksum", broken_crc, BodyDamage::partial, plain},
      {"nothing decodes", garbage, BodyDamage::undecodable, Text(garbage.begin(), garbage.end())},
  };
  for (const auto& c : cases) {
    http_test::RawServer server([&](const std::string&, int) {
      return "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + std::to_string(c.body.size()) +
             "\r\nConnection: close\r\n\r\n" + std::string(c.body.begin(), c.body.end());
    });
    for (int engine : {0, 1}) {
      Text url = server.base() + "/", headers = "Accept-Encoding: gzip";
      EngineReport report;
      Bytes body;
      if (engine == 0) {
        AccessArgs a;
        a.headers = &headers;
        a.gzip = &gzip;
        a.report = &report;
        body = 网页_访问(url, a);
      } else {
        ObjectArgs o;
        o.headers = &headers;
        o.gzip = &gzip;
        o.report = &report;
        body = 网页_访问_对象(url, o);
      }
      EXPECT_EQ(report.damage, c.damage) << c.name << " engine " << engine;
      EXPECT_EQ(Text(body.begin(), body.end()), c.shown) << c.name << " engine " << engine;
      EXPECT_FALSE(report.failure) << c.name;
    }
  }
}
