#include "child.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/securebits.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace v8host {
namespace {

// Descriptors the child gets: 0 and 1 lead nowhere, 2 is our error pipe, 3 the channel, and under
// bubblewrap 4 carries the filter program.
constexpr int kChannelFd = 3;
constexpr int kFilterFd = 4;
// node's heap is limited by its own flag; this bounds what else it may map (array buffers).
constexpr rlim_t kDataLimit = rlim_t{2} << 30;

// Everything the forked child needs, prepared before fork: it may then only make system calls.
struct Launch {
  const char* path = nullptr;
  std::vector<char*> argv;
  std::vector<char*> envp;
  int devnull = -1;
  int errors_w = -1;
  int channel = -1;
  int filter_r = -1;  // bubblewrap only
  bool bubblewrap = false;
  uint32_t signal_pid = 0;
  pid_t parent = 0;
};

// Says what failed in the forked child and ends it; only system calls (no strerror, no malloc).
[[noreturn]] void child_fail(const char* what) {
  int e = errno;
  char digits[16];
  int n = 0;
  do {
    digits[sizeof digits - 1 - n++] = static_cast<char>('0' + e % 10);
    e /= 10;
  } while (e > 0 && n < 15);
  (void)!write(2, what, strlen(what));
  (void)!write(2, " failed, errno ", 15);
  (void)!write(2, digits + sizeof digits - n, static_cast<size_t>(n));
  (void)!write(2, "\n", 1);
  _exit(127);
}

// Drops every capability for good, so a child started by root holds none after exec either.
bool drop_capabilities() {
  if (prctl(PR_SET_SECUREBITS, SECBIT_KEEP_CAPS_LOCKED | SECBIT_NO_SETUID_FIXUP | SECBIT_NO_SETUID_FIXUP_LOCKED |
                                   SECBIT_NOROOT | SECBIT_NOROOT_LOCKED) != 0)
    return false;
  for (int cap = 0; cap < 64; ++cap) {
    if (prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0 && errno != EINVAL) return false;
  }
  prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
  __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  return syscall(SYS_capset, &head, data) == 0;
}

[[noreturn]] void run_child(const Launch& l) {
  // A session of its own: no controlling terminal to push input into, no shared process group.
  setsid();
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) child_fail("prctl");
  if (getppid() != l.parent) _exit(127);

  // Lift the descriptors above the targets first so that none is overwritten by another's dup2.
  const int devnull = fcntl(l.devnull, F_DUPFD_CLOEXEC, 10);
  const int errors = fcntl(l.errors_w, F_DUPFD_CLOEXEC, 10);
  const int channel = fcntl(l.channel, F_DUPFD_CLOEXEC, 10);
  const int filter = l.bubblewrap ? fcntl(l.filter_r, F_DUPFD_CLOEXEC, 10) : -1;
  if (devnull < 0 || errors < 0 || channel < 0 || (l.bubblewrap && filter < 0)) child_fail("fcntl");
  if (dup2(devnull, 0) < 0 || dup2(devnull, 1) < 0 || dup2(errors, 2) < 0 || dup2(channel, kChannelFd) < 0)
    child_fail("dup2");
  if (l.bubblewrap && dup2(filter, kFilterFd) < 0) child_fail("dup2");
  const unsigned first_closed = l.bubblewrap ? kFilterFd + 1 : kChannelFd + 1;
#ifdef SYS_close_range
  if (syscall(SYS_close_range, first_closed, ~0U, 0) != 0)
#endif
  {
    rlimit nofile{};
    getrlimit(RLIMIT_NOFILE, &nofile);
    const rlim_t top = std::min<rlim_t>(nofile.rlim_cur, 65536);
    for (rlim_t fd = first_closed; fd < top; ++fd) close(static_cast<int>(fd));
  }

  // No file can grow, no core is written, and memory outside node's heap is bounded.
  const rlimit zero{0, 0};
  const rlimit data{kDataLimit, kDataLimit};
  if (setrlimit(RLIMIT_FSIZE, &zero) != 0 || setrlimit(RLIMIT_CORE, &zero) != 0 || setrlimit(RLIMIT_DATA, &data) != 0)
    child_fail("setrlimit");

  if (!l.bubblewrap) {
    // bubblewrap drops capabilities and installs the filter itself, after building the sandbox.
    if (geteuid() == 0 && !drop_capabilities()) child_fail("capabilities");
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) child_fail("no_new_privs");
    sock_filter program[kFilterCapacity];
    const size_t n = build_filter(program, kFilterCapacity, l.signal_pid ? l.signal_pid : static_cast<uint32_t>(getpid()));
    if (n == 0) {
      errno = ENOSYS;
      child_fail("seccomp filter");
    }
    sock_fprog prog{static_cast<unsigned short>(n), program};
    if (syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &prog) != 0) child_fail("seccomp");
  }
  execve(l.path, l.argv.data(), l.envp.data());
  child_fail(l.path);
}

enum class Wait { Ready, Failed, Stopped };

// Waits until fd is ready for `events`, the deadline passes or stop_fd (when >= 0) is readable.
Wait wait_fd(int fd, short events, long long deadline, int stop_fd) {
  for (;;) {
    const long long left = deadline - now_ms();
    if (left <= 0) return Wait::Failed;
    pollfd p[2] = {{fd, events, 0}, {stop_fd, POLLIN, 0}};
    const int r = poll(p, stop_fd >= 0 ? 2 : 1, static_cast<int>(std::min<long long>(left, 60000)));
    if (r > 0 && stop_fd >= 0 && (p[1].revents & POLLIN)) return Wait::Stopped;
    if (r > 0) return Wait::Ready;
    if (r < 0 && errno != EINTR) return Wait::Failed;
  }
}

void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

long long now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool start_child(const SandboxPlan& plan, const std::string& script, Child& child, std::string* why) {
  auto fail = [&](const char* what) {
    if (why) *why = std::string(what) + ": " + std::strerror(errno);
    return false;
  };
  if (plan.command.empty()) {
    if (why) *why = "no command";
    return false;
  }
  std::vector<std::string> args = plan.command;
  args.push_back(script);
  std::vector<std::string> env = plan.env;
  Launch l;
  for (auto& a : args) l.argv.push_back(a.data());
  l.argv.push_back(nullptr);
  for (auto& e : env) l.envp.push_back(e.data());
  l.envp.push_back(nullptr);
  l.path = args[0].c_str();
  l.bubblewrap = plan.bubblewrap;
  l.signal_pid = plan.signal_pid;
  l.parent = getpid();

  int pair[2] = {-1, -1};
  int errors[2] = {-1, -1};
  int filter[2] = {-1, -1};
  auto close_all = [&] {
    for (int* fd : {&pair[0], &pair[1], &errors[0], &errors[1], &filter[0], &filter[1], &l.devnull}) close_fd(*fd);
  };
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return fail("socketpair");
  if (pipe2(errors, O_CLOEXEC) != 0) {
    close_all();
    return fail("pipe");
  }
  l.devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (l.devnull < 0) {
    close_all();
    return fail("/dev/null");
  }
  if (plan.bubblewrap) {
    // bubblewrap reads the filter program from a descriptor and installs it just before node runs.
    sock_filter program[kFilterCapacity];
    const size_t n = build_filter(program, kFilterCapacity, plan.signal_pid);
    if (n == 0 || pipe2(filter, O_CLOEXEC) != 0) {
      close_all();
      return fail("seccomp filter");
    }
    const size_t bytes = n * sizeof(sock_filter);
    if (write(filter[1], program, bytes) != static_cast<ssize_t>(bytes)) {
      close_all();
      return fail("seccomp filter");
    }
    close_fd(filter[1]);
    l.filter_r = filter[0];
  }
  l.errors_w = errors[1];
  l.channel = pair[1];

  const pid_t pid = fork();
  if (pid < 0) {
    close_all();
    return fail("fork");
  }
  if (pid == 0) run_child(l);
  close_fd(pair[1]);
  close_fd(errors[1]);
  close_fd(filter[0]);
  close_fd(l.devnull);
  fcntl(errors[0], F_SETFL, O_NONBLOCK);
  child = Child{};
  child.pid = pid;
  child.channel = pair[0];
  child.errors = errors[0];
  return true;
}

bool child_alive(Child& child) {
  if (!child.running()) return false;
  int status = 0;
  const pid_t r = waitpid(child.pid, &status, WNOHANG);
  if (r == child.pid) {
    child.reaped = true;
    child.status = status;
    return false;
  }
  return r == 0;
}

Exchange exchange(Child& child, const std::string& request, long long deadline, std::string& body, int stop_fd) {
  auto not_ready = [&](Wait w) {
    if (w == Wait::Stopped) return Exchange::Stopped;
    return now_ms() >= deadline ? Exchange::TimedOut : Exchange::Ended;
  };
  const std::string frame = encode_frame(request);
  size_t sent = 0;
  while (sent < frame.size()) {
    if (const Wait w = wait_fd(child.channel, POLLOUT, deadline, stop_fd); w != Wait::Ready) return not_ready(w);
    const ssize_t n = send(child.channel, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return Exchange::Ended;
    }
    sent += static_cast<size_t>(n);
  }
  FrameReader reader;
  char buf[65536];
  while (reader.state() == FrameReader::State::NeedMore) {
    if (const Wait w = wait_fd(child.channel, POLLIN, deadline, stop_fd); w != Wait::Ready) return not_ready(w);
    // Never more than the frame still needs: whatever follows it is not read at all.
    const size_t want = std::min(sizeof buf, reader.wanted());
    const ssize_t n = recv(child.channel, buf, want, MSG_DONTWAIT);
    if (n == 0) return Exchange::Ended;
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return Exchange::Ended;
    }
    reader.feed(buf, static_cast<size_t>(n));
  }
  if (reader.state() == FrameReader::State::TooLong) return Exchange::TooLong;
  body = reader.body();
  return Exchange::Reply;
}

std::string end_child(Child& child, int grace_ms) {
  std::string how;
  if (child.pid > 0 && !child.reaped) {
    // A child that is ending anyway gets a moment, so that its own status can be told.
    const long long until = now_ms() + grace_ms;
    int status = 0;
    pid_t r = waitpid(child.pid, &status, WNOHANG);
    while (r == 0 && now_ms() < until) {
      const timespec pause{0, 5 * 1000 * 1000};
      nanosleep(&pause, nullptr);
      r = waitpid(child.pid, &status, WNOHANG);
    }
    if (r == child.pid) {
      child.reaped = true;
      child.status = status;
    } else {
      kill(child.pid, SIGKILL);
      while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  if (child.reaped) {
    if (WIFEXITED(child.status)) how = "exit status " + std::to_string(WEXITSTATUS(child.status));
    else if (WIFSIGNALED(child.status)) how = "signal " + std::to_string(WTERMSIG(child.status));
  }
  std::string err;
  if (child.errors >= 0) {
    char buf[8192];
    const ssize_t n = read(child.errors, buf, sizeof buf);
    if (n > 0) err.assign(buf, static_cast<size_t>(n));
  }
  // The line that says why: node's fatal error when there is one (heap exhausted), else the
  // first line written (bubblewrap's reason, a failed exec).
  std::string first, fatal;
  size_t start = 0;
  while (start < err.size()) {
    size_t end = err.find('\n', start);
    if (end == std::string::npos) end = err.size();
    std::string line = err.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (first.empty() && !line.empty()) first = line;
    if (fatal.empty() && line.rfind("FATAL ERROR", 0) == 0) fatal = line;
    start = end + 1;
  }
  if (!fatal.empty()) first = fatal;
  close_fd(child.channel);
  close_fd(child.errors);
  child = Child{};
  if (!first.empty()) return how.empty() ? first : how + ": " + first;
  return how;
}

}  // namespace v8host
