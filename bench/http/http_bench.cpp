// Both request engines against a loopback server, beside the curl tool doing the same work:
// 1,000 sequential GETs with a new connection each, and one 256 MiB download.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "http/object_engine.h"
#include "http/wininet_engine.h"

// The parent's environment, which posix_spawnp hands to each curl child.
extern char** environ;

namespace {

// 256 MiB, or 268,435,456 bytes: the length that /big declares and the size that the download
// checks expect.
constexpr size_t kBig = size_t{256} << 20;
constexpr int kGets = 1000;

struct Server {
  Server() {
    server.Get("/small", [](const httplib::Request&, httplib::Response& res) {
      // Tells the client to close the connection after each answer, so no connection is reused
      // between the GETs.
      res.set_header("Connection", "close");
      res.set_content("hello", "text/plain");
    });
    server.Get("/big", [this](const httplib::Request&, httplib::Response& res) {
      // Streams kBig bytes without holding them. Each call writes at most 1 MiB from chunk, and
      // because every byte is 'x' the offset does not matter. httplib calls again until the
      // declared length is sent.
      res.set_content_provider(kBig, "application/octet-stream", [this](size_t offset, size_t length, httplib::DataSink& sink) {
        const size_t n = std::min(length, chunk.size());
        sink.write(chunk.data(), n);
        (void)offset;
        return true;
      });
    });
    // The port is bound before the listening thread starts, so port and url() are valid as soon as
    // the constructor returns.
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
  }
  ~Server() {
    server.stop();
    thread.join();
  }
  std::string url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
  httplib::Server server;
  std::string chunk = std::string(1 << 20, 'x');
  int port = 0;
  std::thread thread;
};

Server& server() {
  static Server s;
  return s;
}

int run_curl(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp searches PATH for curl. The function returns -1 if curl could not be started;
  // otherwise it waits for curl and returns its exit status.
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WEXITSTATUS(status);
}

void BM_AccessEngine_Gets(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < kGets; ++i) {
      Text url = server().url("/small");
      // The /small body is the five bytes of "hello".
      if (http::网页_访问(url).size() != 5) state.SkipWithError("bad answer");
    }
  }
}

void BM_ObjectEngine_Gets(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < kGets; ++i) {
      Text url = server().url("/small");
      if (http::网页_访问_对象(url).size() != 5) state.SkipWithError("bad answer");
    }
  }
}

void BM_CurlTool_Gets(benchmark::State& state) {
  const std::string list = "/tmp/moheng_http_bench_list.txt";
  {
    std::ofstream f(list);
    // A curl config file with one url and output pair per GET. A single curl process then makes
    // all 1,000 requests and discards the bodies.
    for (int i = 0; i < kGets; ++i) f << "url = \"" << server().url("/small") << "\"\noutput = \"/dev/null\"\n";
  }
  for (auto _ : state) {
    if (run_curl({"curl", "-s", "-K", list}) != 0) state.SkipWithError("curl failed");
  }
  std::remove(list.c_str());
}

void BM_AccessEngine_Big(benchmark::State& state) {
  for (auto _ : state) {
    Text url = server().url("/big");
    if (http::网页_访问(url).size() != kBig) state.SkipWithError("short body");
  }
}

void BM_ObjectEngine_Big(benchmark::State& state) {
  for (auto _ : state) {
    Text url = server().url("/big");
    if (http::网页_访问_对象(url).size() != kBig) state.SkipWithError("short body");
  }
}

void BM_CurlTool_Big(benchmark::State& state) {
  for (auto _ : state) {
    if (run_curl({"curl", "-s", "-o", "/dev/null", server().url("/big")}) != 0) state.SkipWithError("curl failed");
  }
}

}  // namespace

// Three fixed iterations each, because one iteration is 1,000 requests or a 256 MiB transfer.
BENCHMARK(BM_AccessEngine_Gets)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ObjectEngine_Gets)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CurlTool_Gets)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AccessEngine_Big)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ObjectEngine_Big)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CurlTool_Big)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
