#pragma once
// Loopback servers of the tests' own: a raw server that records requests byte for byte, a small
// forward proxy with Basic credentials, and a self-signed certificate for an HTTPS server.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace http_test {

// Accepts connections on 127.0.0.1, reads one request per connection (head and Content-Length
// body), records its exact bytes, writes the answer the test gives and closes.
class RawServer {
 public:
  using Answer = std::function<std::string(const std::string& request, int index)>;
  explicit RawServer(Answer answer);
  ~RawServer();
  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> requests();  // what arrived so far, in order

 private:
  void serve();
  Answer answer_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> requests_;
  std::atomic<bool> stop_{false};
};

// A hostile peer: for each connection (one at a time) it reads the request and hands the socket to
// the test's behaviour, which may write without end, stay silent or reset. A behaviour returns once
// the client has gone or stop is set (the destructor sets it).
class HostileServer {
 public:
  using Behaviour = std::function<void(int fd, const std::string& request, const std::atomic<bool>& stop)>;
  explicit HostileServer(Behaviour behaviour);
  ~HostileServer();
  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int connections() const { return connections_; }

 private:
  void serve();
  Behaviour behaviour_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<int> connections_{0};
  std::atomic<bool> stop_{false};
};

// A loopback port that is bound but not listening: every connection to it is refused, and no other
// program can take the port while this object lives.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Behaviour helpers. send_some writes all of data unless the peer goes away or stop is set first
// (then false); it never blocks for long, so a peer that stops reading cannot wedge the server.
bool send_some(int fd, const std::string& data, const std::atomic<bool>& stop);
// Waits up to ms for the peer to close the connection; true when it has (or stop is set).
bool peer_closed_within(int fd, int ms, const std::atomic<bool>& stop);
// Makes the close that follows the behaviour a reset rather than an orderly close.
void reset_connection(int fd);

// A plain-HTTP forward proxy that asks for Basic credentials (407) and relays to 127.0.0.1 only.
class ForwardProxy {
 public:
  ForwardProxy(std::string user, std::string password);
  ~ForwardProxy();
  int port() const { return port_; }
  std::vector<std::string> request_lines();  // request lines that were relayed
  int refused() const { return refused_; }

 private:
  void serve();
  void handle(int client);
  std::string user_, password_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
  std::atomic<int> refused_{0};
  std::atomic<bool> stop_{false};
};

// Reads one HTTP request (head and Content-Length body) from a socket; "" on a closed connection.
std::string read_request(int fd);
// Writes the whole text to a socket.
void write_all(int fd, const std::string& data);

// "hello, damaged world" packed with gzip, its checksum broken: decodes whole, then fails the check.
std::string damaged_gzip_body();

// A self-signed certificate for 127.0.0.1 written as PEM files into dir; returns (cert, key) paths.
std::pair<std::string, std::string> make_self_signed(const std::string& dir);

}  // namespace http_test
