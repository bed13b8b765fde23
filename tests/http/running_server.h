#pragma once
// An httplib server on a loopback port, run on its own thread for one test.
#include <httplib.h>

#include <thread>

namespace http_test {

struct RunningServer {
  explicit RunningServer(httplib::Server* s) : server(s) {
    port = server->bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server->listen_after_bind(); });
  }
  ~RunningServer() {
    server->stop();
    thread.join();
  }
  httplib::Server* server;
  int port = 0;
  std::thread thread;
};

}  // namespace http_test
