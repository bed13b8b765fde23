#include "node_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver_js.h"

namespace v8host {
namespace {

bool executable(const std::string& path) { return !path.empty() && access(path.c_str(), X_OK) == 0; }

long long now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Waits until fd is ready for `events` or the deadline passes.
bool wait_fd(int fd, short events, long long deadline) {
  for (;;) {
    long long left = deadline - now_ms();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    int r = poll(&p, 1, static_cast<int>(left > 60000 ? 60000 : left));
    if (r > 0) return (p.revents & (events | POLLHUP | POLLERR)) != 0;
    if (r < 0 && errno != EINTR) return false;
  }
}

bool send_all(int fd, const char* data, size_t size, long long deadline) {
  while (size > 0) {
    if (!wait_fd(fd, POLLOUT, deadline)) return false;
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool recv_all(int fd, char* data, size_t size, long long deadline) {
  while (size > 0) {
    if (!wait_fd(fd, POLLIN, deadline)) return false;
    ssize_t n = recv(fd, data, size, MSG_DONTWAIT);
    if (n == 0) return false;
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string find_node() {
  if (const char* env = std::getenv("MOHENG_NODE")) return executable(env) ? std::string(env) : std::string();
  for (const char* p : {"/usr/bin/node", "/usr/local/bin/node", "/usr/bin/nodejs"}) {
    if (executable(p)) return p;
  }
  if (const char* path = std::getenv("PATH")) {
    std::string all = path;
    size_t start = 0;
    while (start <= all.size()) {
      size_t end = all.find(':', start);
      if (end == std::string::npos) end = all.size();
      std::string dir = all.substr(start, end - start);
      if (!dir.empty() && executable(dir + "/node")) return dir + "/node";
      start = end + 1;
    }
  }
  return {};
}

NodeChild::~NodeChild() { stop(); }

bool NodeChild::ensure_started() {
  if (pid_ > 0) return true;
  const std::string node = find_node();
  if (node.empty()) return false;
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pair[1], 0);
  posix_spawn_file_actions_adddup2(&actions, pair[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
  // The permission model without any --allow-* grant: no file reads or writes, no child
  // processes, no workers, no add-ons. The driver itself comes on the command line.
  std::vector<std::string> args = {node, "--experimental-permission", "--no-warnings", "--max-old-space-size=1024",
                                   "-e", kDriverJs};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  char env_path[] = "PATH=/usr/bin:/bin";
  char env_lang[] = "LANG=C.UTF-8";
  char* envp[] = {env_path, env_lang, nullptr};

  pid_t pid = -1;
  int rc = posix_spawn(&pid, node.c_str(), &actions, nullptr, argv.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  close(pair[1]);
  if (rc != 0) {
    close(pair[0]);
    return false;
  }
  pid_ = pid;
  fd_ = pair[0];
  return true;
}

void NodeChild::stop() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
}

bool NodeChild::round_trip(const std::string& request, std::string& answer, int wait_ms) {
  if (!ensure_started()) return false;
  const long long deadline = now_ms() + (wait_ms > 0 ? wait_ms : 1);
  unsigned char head[4];
  const uint32_t n = static_cast<uint32_t>(request.size());
  for (int i = 0; i < 4; ++i) head[i] = static_cast<unsigned char>(n >> (8 * i));
  char reply_head[4];
  if (!send_all(fd_, reinterpret_cast<const char*>(head), 4, deadline) ||
      !send_all(fd_, request.data(), request.size(), deadline) || !recv_all(fd_, reply_head, 4, deadline)) {
    stop();
    return false;
  }
  uint32_t m = 0;
  for (int i = 0; i < 4; ++i) m |= static_cast<uint32_t>(static_cast<unsigned char>(reply_head[i])) << (8 * i);
  answer.assign(m, '\0');
  if (m > 0 && !recv_all(fd_, answer.data(), m, deadline)) {
    stop();
    return false;
  }
  return true;
}

}  // namespace v8host
