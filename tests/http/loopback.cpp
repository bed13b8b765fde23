#include "loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace http_test {
namespace {

// Binding port 0 lets the kernel choose a free port, and getsockname reads the chosen number back
// into *port. The return values of bind and listen are not checked.
int listen_loopback(int* port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::listen(fd, 64);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  *port = ntohs(addr.sin_port);
  return fd;
}

// Waits for a connection while checking the stop flag between polls.
int accept_until(int listener, const std::atomic<bool>& stop) {
  // stop is checked between 50 ms polls, so a destructor's join waits at most one poll beyond any
  // connection already being handled. A return of -1 tells serve() to end.
  while (!stop) {
    pollfd p{listener, POLLIN, 0};
    if (::poll(&p, 1, 50) > 0) return ::accept(listener, nullptr, nullptr);
  }
  return -1;
}

// Returns -1 and closes the socket when the connection is refused, so callers can tell the failure
// apart from a usable descriptor.
int connect_loopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Both strings are lowercased so the match ignores case, and the value is cut from the original
// head at the same offsets, because lowercasing keeps the length. The key starts with CRLF, so the
// request line never matches. For example, "…\r\nContent-length: 12\r\n" with "Content-Length"
// gives " 12", and then "12" once leading spaces are stripped. Trailing spaces stay. A missing
// header gives "".
std::string header_of(const std::string& head, const std::string& name) {
  std::string lower = head;
  for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  std::string key = "\r\n" + name + ":";
  for (char& c : key) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  size_t at = lower.find(key);
  if (at == std::string::npos) return {};
  size_t start = at + key.size();
  size_t end = head.find("\r\n", start);
  std::string v = head.substr(start, end - start);
  while (!v.empty() && v.front() == ' ') v.erase(v.begin());
  return v;
}

}  // namespace

// On a close before the blank line, the partial bytes are returned, or "" if nothing arrived.
std::string read_request(int fd) {
  std::string data;
  char buf[65536];
  size_t head_end = std::string::npos;
  while (head_end == std::string::npos) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return data;
    data.append(buf, static_cast<size_t>(n));
    head_end = data.find("\r\n\r\n");
  }
  // A missing Content-Length gives strtoul("") = 0, so only the head is awaited. For example,
  // head_end 40 and Content-Length 5 give want = 49. Bytes past want that came in the same recv
  // stay in data.
  const size_t want = head_end + 4 + std::strtoul(header_of(data.substr(0, head_end + 2), "Content-Length").c_str(), nullptr, 10);
  while (data.size() < want) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  return data;
}

// send may write only part of the data, so the loop resumes at off. MSG_NOSIGNAL turns a send to a
// closed peer into an error instead of SIGPIPE, and on any error the rest is silently dropped.
void write_all(int fd, const std::string& data) {
  size_t off = 0;
  while (off < data.size()) {
    ssize_t n = ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
    if (n <= 0) return;
    off += static_cast<size_t>(n);
  }
}

// listener_ and port_ are set before the thread starts, because serve() reads listener_ and tests
// may call port() straight after construction.
RawServer::RawServer(Answer answer) : answer_(std::move(answer)) {
  listener_ = listen_loopback(&port_);
  thread_ = std::thread([this] { serve(); });
}

// stop first, then join, and only then close the listener, so serve() never polls a descriptor
// that is already closed.
RawServer::~RawServer() {
  stop_ = true;
  thread_.join();
  ::close(listener_);
}

// Returns a copy taken under the lock, so the caller can read while the server thread appends.
std::vector<std::string> RawServer::requests() {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void RawServer::serve() {
  // index counts connections on this server from 0 and is passed to the answer, so a test can
  // answer each request differently.
  int index = 0;
  for (;;) {
    int fd = accept_until(listener_, stop_);
    if (fd < 0) return;
    std::string request = read_request(fd);
    {
      // The request is recorded before the answer is computed, so a test whose answer blocks can
      // already see what arrived.
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
    }
    write_all(fd, answer_(request, index++));
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  }
}

HostileServer::HostileServer(Behaviour behaviour) : behaviour_(std::move(behaviour)) {
  listener_ = listen_loopback(&port_);
  thread_ = std::thread([this] { serve(); });
}

HostileServer::~HostileServer() {
  stop_ = true;
  thread_.join();
  ::close(listener_);
}

void HostileServer::serve() {
  for (;;) {
    int fd = accept_until(listener_, stop_);
    if (fd < 0) return;
    // Counted before the request is read, so a connection that sends nothing still counts.
    ++connections_;
    const std::string request = read_request(fd);
    // The behaviour owns fd only until it returns; serve() closes it afterwards, so a behaviour
    // must not close it itself.
    behaviour_(fd, request, stop_);
    ::close(fd);
  }
}

std::string damaged_gzip_body() {
  // The explicit length keeps the embedded zero bytes, which a constructor reading a C string
  // would cut off at the first one.
  return std::string(
      "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xcb\x48\xcd\xc9\xc9\xd7\x51\x48\x49\xcc\x4d\x4c\x4f\x4d\x51"
      "\x28\xcf\x2f\xca\x49\x01\x00\xb3\xcc\xed\xbe\x14\x00\x00\x00",
      40);
}

RefusingPort::RefusingPort() {
  // Bound to port 0 for a free port and never given listen(), which is what makes every connect to
  // it fail while the port stays taken.
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
}

RefusingPort::~RefusingPort() { ::close(fd_); }

bool send_some(int fd, const std::string& data, const std::atomic<bool>& stop) {
  size_t off = 0;
  while (off < data.size()) {
    if (stop) return false;
    // Each wait lasts at most 50 ms, and stop is rechecked before the next one. POLLERR, POLLHUP
    // or POLLNVAL mean the peer is gone, so the result is false.
    pollfd p{fd, POLLOUT, 0};
    const int ready = ::poll(&p, 1, 50);
    if (ready < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
    if (ready == 0) continue;
    // MSG_DONTWAIT keeps a full send buffer from blocking; EAGAIN goes back to polling instead of
    // counting as a failure.
    const ssize_t n = ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) return false;
    off += static_cast<size_t>(n);
  }
  return true;
}

bool peer_closed_within(int fd, int ms, const std::atomic<bool>& stop) {
  if (stop) return true;
  pollfd p{fd, POLLIN, 0};
  const int ready = ::poll(&p, 1, ms);
  // A quiet peer counts as closed only when stop is set, which lets a behaviour's wait loop end at
  // shutdown.
  if (ready == 0) return stop;
  if (ready < 0 || (p.revents & (POLLERR | POLLNVAL))) return true;
  char buf[4096];
  const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);  // anything the peer still sends is dropped
  // recv returning 0 is an orderly close, and a real error is treated as closed too. Received data
  // means the peer is still there, so the result is false.
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

void reset_connection(int fd) {
  // Linger on with a zero timeout makes the later close() send a reset instead of a FIN.
  linger hard{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
}

ForwardProxy::ForwardProxy(std::string user, std::string password)
    : user_(std::move(user)), password_(std::move(password)) {
  listener_ = listen_loopback(&port_);
  thread_ = std::thread([this] { serve(); });
}

ForwardProxy::~ForwardProxy() {
  stop_ = true;
  thread_.join();
  ::close(listener_);
}

std::vector<std::string> ForwardProxy::request_lines() {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

void ForwardProxy::serve() {
  for (;;) {
    int fd = accept_until(listener_, stop_);
    if (fd < 0) return;
    // handle() may return early on any path; serve() then shuts down and closes the client, so the
    // client always sees the connection end.
    handle(fd);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  }
}

void ForwardProxy::handle(int client) {
  std::string request = read_request(client);
  const size_t head_end = request.find("\r\n\r\n");
  if (head_end == std::string::npos) return;
  const std::string head = request.substr(0, head_end + 2);
  // Basic credentials: base64 of "user:password".
  const std::string plain = user_ + ":" + password_;
  // Base64 of n bytes takes 4 * ceil(n / 3) characters, plus one for the terminating NUL that
  // EVP_EncodeBlock writes. "u:p" (3 bytes) needs 4 + 1, and the resize to the returned length
  // drops the NUL.
  std::string expected(4 * ((plain.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(expected.data()),
                          reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
  expected.resize(static_cast<size_t>(n));
  // An empty user turns the credential check off. Otherwise the header must match "Basic " plus
  // the encoding exactly, comparing case as well.
  if (!user_.empty() && header_of(head, "Proxy-Authorization") != "Basic " + expected) {
    ++refused_;
    write_all(client,
              "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"loopback\"\r\n"
              "Content-Length: 0\r\nConnection: close\r\n\r\n");
    return;
  }
  // "METHOD http://127.0.0.1:PORT/path HTTP/1.1": relay in origin form to that loopback port.
  const std::string line = head.substr(0, head.find("\r\n"));
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The line is recorded before the target check, so lines that get the 403 answer are in
    // request_lines() too.
    lines_.push_back(line);
  }
  const size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
  const std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const std::string prefix = "http://127.0.0.1:";
  if (target.rfind(prefix, 0) != 0) {
    write_all(client, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return;
  }
  const size_t slash = target.find('/', prefix.size());
  const int port = std::atoi(target.substr(prefix.size(), slash - prefix.size()).c_str());
  // With no slash after the port, the port text runs to the end of the target and the path becomes
  // "/".
  const std::string path = slash == std::string::npos ? "/" : target.substr(slash);
  // rest holds the header lines after the request line. Each ends in CRLF because head keeps the
  // final CRLF, so the loop stops exactly at the end. Every header starting with "Proxy-", in any
  // case, is dropped before relaying.
  std::string rest = head.substr(head.find("\r\n") + 2);
  std::string kept;
  size_t pos = 0;
  while (pos < rest.size()) {
    size_t end = rest.find("\r\n", pos);
    std::string h = rest.substr(pos, end - pos);
    if (strncasecmp(h.c_str(), "Proxy-", 6) != 0) kept += h + "\r\n";
    pos = end + 2;
  }
  int upstream = connect_loopback(port);
  // If the upstream refuses, nothing is written to the client; it only sees the connection close.
  if (upstream < 0) return;
  // The request line is rebuilt in origin form: the method, a space, the path, then
  // line.substr(sp2), which keeps " HTTP/1.1". The body is passed on exactly as it was received.
  write_all(upstream, line.substr(0, sp1) + " " + path + line.substr(sp2) + "\r\n" + kept + "\r\n" +
                          request.substr(head_end + 4));
  char buf[65536];
  // Relays until the upstream closes, which RawServer does after each answer.
  for (ssize_t got; (got = ::recv(upstream, buf, sizeof buf, 0)) > 0;) write_all(client, std::string(buf, static_cast<size_t>(got)));
  ::close(upstream);
}

std::pair<std::string, std::string> make_self_signed(const std::string& dir) {
  EVP_PKEY* key = EVP_RSA_gen(2048);
  X509* cert = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Valid from one hour in the past to one day ahead, so it is already valid when a server loads
  // it right away.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600 * 24);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  if (X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1")) {
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
  X509_sign(cert, key, EVP_sha256());
  const std::string cert_path = dir + "/cert.pem", key_path = dir + "/key.pem";
  FILE* f = std::fopen(cert_path.c_str(), "wb");
  PEM_write_X509(f, cert);
  std::fclose(f);
  f = std::fopen(key_path.c_str(), "wb");
  // A null cipher writes the private key unencrypted, so the TLS server can load it without a
  // passphrase.
  PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(f);
  X509_free(cert);
  EVP_PKEY_free(key);
  return {cert_path, key_path};
}

}  // namespace http_test
