/*
 * Works out how node can be run confined on this system, and builds the seccomp program every
 * child gets. make_plan first probes node without a sandbox for its version, path, permission
 * flag, missing flags and mapped files. It then tries a bubblewrap command that binds only those
 * files read-only, and after that a plain node command that relies on node's permission model.
 * Each candidate is accepted only after verify has run the driver under it and got 42 back.
 * sandbox_plan caches one plan per node path and bubblewrap setting behind a mutex.
 */
#include "sandbox.h"

#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "child.h"
#include "driver_js.h"
#include "frames.h"

namespace v8host {
namespace {

// access checks against the real user and group ids.
bool executable(const std::string& path) { return !path.empty() && access(path.c_str(), X_OK) == 0; }

// Empty PATH entries, as from "::" or a trailing colon, are skipped; `start <= size` lets the last
// entry be checked.
std::string on_path(const char* name) {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  const std::string all = path;
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    const std::string dir = all.substr(start, end - start);
    if (!dir.empty() && executable(dir + "/" + name)) return dir + "/" + name;
    start = end + 1;
  }
  return {};
}

// Empty when the path cannot be resolved, for example when it does not exist.
std::string real_path(const std::string& path) {
  char buf[PATH_MAX];
  return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// "/usr/lib/x.so" gives "/usr/lib"; "/x" and a name without a slash both give "/".
std::string dir_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// ---- the system-call filter -------------------------------------------------------------------

#if defined(__x86_64__)
constexpr uint32_t kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t kAuditArch = AUDIT_ARCH_AARCH64;
#else
// Zero makes build_filter return 0, which both start paths treat as failure, so no child starts on
// another architecture.
constexpr uint32_t kAuditArch = 0;
#endif

// Counts the instructions written and, rather than writing past `cap`, sets `full`, which makes
// build_filter return 0.
struct FilterWriter {
  sock_filter* out;
  size_t cap;
  size_t n = 0;
  bool full = false;
  // jt and jf are jump offsets counted in instructions after this one.
  void op(uint16_t code, uint32_t k, uint8_t jt = 0, uint8_t jf = 0) {
    if (n < cap) out[n++] = sock_filter{code, jt, jf, k};
    else full = true;
  }
  void load_nr() { op(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)); }
  // The low 32 bits of the first argument (a pid or clone's flags).
  void load_arg0() { op(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args)); }
  void ret(uint32_t v) { op(BPF_RET | BPF_K, v); }
  // On a match it falls through to the errno return; on any other number jf = 1 skips that return.
  // The accumulator still holds the call number afterwards, so denies can follow one another.
  void deny(long nr, int err) {
    op(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(nr), 0, 1);
    ret(SECCOMP_RET_ERRNO | static_cast<uint32_t>(err));
  }
};

// Calls node never needs and a sandboxed process must not make. Kept as a list so that a name
// this system's headers lack simply drops out.
const long kRefused[] = {
    SYS_socket, SYS_socketpair, SYS_ptrace, SYS_process_vm_readv, SYS_process_vm_writev, SYS_tkill, SYS_unshare,
    SYS_setns, SYS_mount, SYS_umount2, SYS_pivot_root, SYS_chroot, SYS_bpf, SYS_perf_event_open, SYS_keyctl,
    SYS_add_key, SYS_request_key, SYS_userfaultfd, SYS_kexec_load, SYS_init_module, SYS_finit_module,
    SYS_delete_module, SYS_reboot, SYS_swapon, SYS_swapoff, SYS_acct, SYS_open_by_handle_at, SYS_name_to_handle_at,
    SYS_settimeofday, SYS_clock_settime, SYS_clock_adjtime, SYS_adjtimex, SYS_sethostname, SYS_setdomainname,
    SYS_quotactl,
#ifdef SYS_fork
    SYS_fork,
#endif
#ifdef SYS_vfork
    SYS_vfork,
#endif
#ifdef SYS_kexec_file_load
    SYS_kexec_file_load,
#endif
#ifdef SYS_iopl
    SYS_iopl,
#endif
#ifdef SYS_ioperm
    SYS_ioperm,
#endif
#ifdef SYS_process_madvise
    SYS_process_madvise,
#endif
#ifdef SYS_pidfd_open
    SYS_pidfd_open,
#endif
#ifdef SYS_pidfd_getfd
    SYS_pidfd_getfd,
#endif
#ifdef SYS_pidfd_send_signal
    SYS_pidfd_send_signal,
#endif
#ifdef SYS_open_tree
    SYS_open_tree, SYS_move_mount, SYS_fsopen, SYS_fsconfig, SYS_fsmount, SYS_fspick,
#endif
#ifdef SYS_mount_setattr
    SYS_mount_setattr,
#endif
};

// Answered "not implemented" so that libraries fall back to the older calls: clone3 to clone
// (whose flags the filter can read), io_uring to plain reads and writes (io_uring would open
// sockets and files where no filter sees them).
const long kAbsent[] = {
#ifdef SYS_clone3
    SYS_clone3,
#endif
#ifdef SYS_io_uring_setup
    SYS_io_uring_setup, SYS_io_uring_enter, SYS_io_uring_register,
#endif
};

// Calls whose first argument names the target process or thread group, checked against self_pid.
const long kSignals[] = {SYS_kill, SYS_tgkill, SYS_rt_sigqueueinfo, SYS_rt_tgsigqueueinfo};

}  // namespace

size_t build_filter(sock_filter* out, size_t cap, uint32_t self_pid) {
  if (kAuditArch == 0 || !out) return 0;
  FilterWriter w{out, cap};
  // Load the architecture; a match skips the kill, and anything else ends the whole process.
  w.op(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch));
  w.op(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0);
  w.ret(SECCOMP_RET_KILL_PROCESS);
  w.load_nr();
#if defined(__x86_64__)
  // The x32 numbering is another door to the same calls.
  w.op(BPF_JMP | BPF_JGE | BPF_K, 0x40000000u, 0, 1);
  w.ret(SECCOMP_RET_ERRNO | EPERM);
#endif
  // Every entry adds two instructions, so longer lists mean a longer program; overflow shows up as
  // `full`.
  for (long nr : kRefused) w.deny(nr, EPERM);
  for (long nr : kAbsent) w.deny(nr, ENOSYS);
  // clone: new threads only, never a new process.
  w.op(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(SYS_clone), 0, 4);
  w.load_arg0();
  // CLONE_THREAD set jumps to allow; without it the call fails with EPERM.
  w.op(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 1, 0);
  w.ret(SECCOMP_RET_ERRNO | EPERM);
  w.ret(SECCOMP_RET_ALLOW);
  // Signals: to its own process only (node signals its own threads), never to the host.
  for (long nr : kSignals) {
    // Same pattern as clone. self_pid is 1 under bubblewrap, where node is process 1 of its own
    // namespace, and otherwise the pid given by the start path.
    w.op(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(nr), 0, 4);
    w.load_arg0();
    w.op(BPF_JMP | BPF_JEQ | BPF_K, self_pid, 1, 0);
    w.ret(SECCOMP_RET_ERRNO | EPERM);
    w.ret(SECCOMP_RET_ALLOW);
  }
  // Whatever no rule matched is allowed.
  w.ret(SECCOMP_RET_ALLOW);
  // Zero signals failure both for an unknown architecture and for a program that did not fit.
  return w.full ? 0 : w.n;
}

std::string find_node() {
  // An override that is set but not executable yields "" instead of falling back to the usual
  // places.
  if (const char* env = std::getenv("MOHENG_NODE")) return executable(env) ? std::string(env) : std::string();
  for (const char* p : {"/usr/bin/node", "/usr/local/bin/node", "/usr/bin/nodejs"}) {
    if (executable(p)) return p;
  }
  return on_path("node");
}

std::string find_bubblewrap() {
  if (const char* env = std::getenv("MOHENG_BWRAP")) {
    // "none" turns bubblewrap off without looking further.
    if (std::strcmp(env, "none") == 0) return {};
    return executable(env) ? std::string(env) : std::string();
  }
  if (executable("/usr/bin/bwrap")) return "/usr/bin/bwrap";
  return on_path("bwrap");
}

namespace {

// The environment node runs with: nothing of the caller's but the time zone, so that dates read
// as they would outside.
std::vector<std::string> base_env() {
  // A fixed search path and locale; only TZ is taken from the caller.
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
  if (const char* tz = std::getenv("TZ")) env.push_back(std::string("TZ=") + tz);
  return env;
}

// Runs a trusted program of ours (the probe) to the end: its standard output, or false.
bool run_capture(const std::vector<std::string>& args, std::string& out, std::string& why) {
  // Standard input and error go to /dev/null, and output goes to this pipe.
  int pipe_out[2];
  if (pipe2(pipe_out, O_CLOEXEC) != 0) {
    why = std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> a = args;
  std::vector<char*> argv;
  for (auto& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<std::string> e = base_env();
  std::vector<char*> envp;
  for (auto& s : e) envp.push_back(s.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, a[0].c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops the write end, so reading sees end-of-file once the child has exited.
  close(pipe_out[1]);
  if (rc != 0) {
    close(pipe_out[0]);
    why = std::strerror(rc);
    return false;
  }
  // One 20 s deadline for the whole read; collecting stops past 16 MiB as well.
  const long long deadline = now_ms() + 20000;
  bool complete = false;
  char buf[65536];
  for (;;) {
    const long long left = deadline - now_ms();
    if (left <= 0 || out.size() > (16u << 20)) break;
    pollfd p{pipe_out[0], POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    const ssize_t n = read(pipe_out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The run counts as complete only on end-of-file; a read error or timeout does not.
      complete = n == 0;
      break;
    }
    out.append(buf, static_cast<size_t>(n));
  }
  close(pipe_out[0]);
  // The child is killed only when it did not finish, but it is always reaped.
  if (!complete) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!complete) {
    why = "no answer within 20 s";
    return false;
  }
  // Output is useless when the exit was nonzero or caused by a signal.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    why = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                            : "signal " + std::to_string(WTERMSIG(status));
    return false;
  }
  return true;
}

// What node says about itself, asked without any sandbox (the probe is our own code).
constexpr char kProbeJs[] = R"js(
const fs = require('fs');
const flags = process.allowedNodeEnvironmentFlags;
const files = new Set();
for (const line of fs.readFileSync('/proc/self/maps', 'utf8').split('\n')) {
  const at = line.indexOf(' /');
  if (at >= 0 && !line.endsWith(' (deleted)')) files.add(line.slice(at + 1));
}
process.stdout.write(JSON.stringify({
  version: process.version,
  execPath: process.execPath,
  permission: flags.has('--permission') ? '--permission' : flags.has('--experimental-permission') ? '--experimental-permission' : '',
  missing: ['--disallow-code-generation-from-strings', '--frozen-intrinsics', '--experimental-vm-modules',
            '--max-old-space-size'].filter((f) => !flags.has(f)),
  files: [...files],
}));
)js";

struct NodeFacts {
  std::string version;
  std::string exec_path;
  std::string permission_flag;
  std::vector<std::string> missing;
  std::vector<std::string> files;
};

bool probe(const std::string& node, NodeFacts& facts, std::string& why) {
  std::string out;
  // "-e" makes node evaluate the probe text itself.
  if (!run_capture({node, "-e", kProbeJs}, out, why)) return false;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(out));
  if (!doc.isObject()) {
    why = "unexpected answer";
    return false;
  }
  const QJsonObject o = doc.object();
  facts.version = o.value(QStringLiteral("version")).toString().toStdString();
  facts.exec_path = o.value(QStringLiteral("execPath")).toString().toStdString();
  facts.permission_flag = o.value(QStringLiteral("permission")).toString().toStdString();
  for (const auto& v : o.value(QStringLiteral("missing")).toArray()) facts.missing.push_back(v.toString().toStdString());
  for (const auto& v : o.value(QStringLiteral("files")).toArray()) facts.files.push_back(v.toString().toStdString());
  // Only version and execPath are required; other fields default to empty.
  if (facts.version.empty() || facts.exec_path.empty()) {
    why = "unexpected answer";
    return false;
  }
  return true;
}

// The program interpreter an ELF executable names (the dynamic loader), or "".
std::string elf_interpreter(const std::string& path) {
  // Only a 64-bit ELF with the standard program-header size and fewer than 256 headers is read.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string interp;
  Elf64_Ehdr eh{};
  if (pread(fd, &eh, sizeof eh, 0) == static_cast<ssize_t>(sizeof eh) && std::memcmp(eh.e_ident, ELFMAG, SELFMAG) == 0 &&
      eh.e_ident[EI_CLASS] == ELFCLASS64 && eh.e_phentsize == sizeof(Elf64_Phdr) && eh.e_phnum < 256) {
    for (int i = 0; i < eh.e_phnum; ++i) {
      Elf64_Phdr ph{};
      if (pread(fd, &ph, sizeof ph, static_cast<off_t>(eh.e_phoff + static_cast<Elf64_Off>(i) * sizeof ph)) !=
          static_cast<ssize_t>(sizeof ph))
        break;
      // The size bounds keep the allocation below PATH_MAX.
      if (ph.p_type == PT_INTERP && ph.p_filesz > 1 && ph.p_filesz < PATH_MAX) {
        std::string s(ph.p_filesz, '\0');
        if (pread(fd, s.data(), s.size(), static_cast<off_t>(ph.p_offset)) == static_cast<ssize_t>(s.size())) {
          // PT_INTERP includes its terminating NUL, so the string is cut at the first one.
          s.resize(std::strlen(s.c_str()));
          interp = s;
        }
        break;
      }
    }
  }
  close(fd);
  return interp;
}

const char* const kNodeFlags[] = {"--no-warnings", "--disallow-code-generation-from-strings", "--frozen-intrinsics",
                                  "--experimental-vm-modules", "--max-old-space-size=1024"};

// "-e" comes last, so the script that start_child appends becomes the code node evaluates.
std::vector<std::string> node_flags(const NodeFacts& f) {
  std::vector<std::string> flags(std::begin(kNodeFlags), std::end(kNodeFlags));
  // Without any --allow-* grant: no file reads or writes, no child processes, no workers, no add-ons.
  if (!f.permission_flag.empty()) flags.push_back(f.permission_flag);
  flags.push_back("-e");
  return flags;
}

// bubblewrap's command: fresh namespaces of every kind (so no network and no view of other
// processes), node as process 1, and a read-only root that holds only node's own files.
std::vector<std::string> bubblewrap_command(const std::string& bwrap, const NodeFacts& f) {
  // "--seccomp 4" matches the descriptor on which start_child places the filter program under
  // bubblewrap.
  std::vector<std::string> c = {bwrap,        "--unshare-all",  "--die-with-parent", "--new-session",
                                "--as-pid-1", "--cap-drop",     "ALL",               "--clearenv",
                                "--setenv",   "LANG",           "C.UTF-8",           "--seccomp",
                                "4",          "--proc",         "/proc",             "--dev",
                                "/dev"};
  if (const char* tz = std::getenv("TZ")) c.insert(c.end(), {"--setenv", "TZ", tz});
  // node's files as it mapped them: the executable, its libraries (and the names the loader looks
  // them up by), the loader itself.
  std::set<std::string> files;
  for (const std::string& p : f.files) {
    struct stat st{};
    // /dev and /proc come from bubblewrap itself; files that are missing or not regular are
    // skipped.
    if (p.rfind("/dev/", 0) == 0 || p.rfind("/proc/", 0) == 0 || stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
      continue;
    files.insert(p);
  }
  const std::string exec_real = real_path(f.exec_path);
  if (!exec_real.empty()) files.insert(exec_real);
  std::set<std::string> dirs;
  for (const std::string& p : files) {
    c.insert(c.end(), {"--ro-bind", p, p});
    // Only the directories of libraries are collected, both for the symlink scan and for
    // LD_LIBRARY_PATH.
    if (p != exec_real) dirs.insert(dir_of(p));
  }
  for (const std::string& d : dirs) {
    DIR* dir = opendir(d.c_str());
    if (!dir) continue;
    while (dirent* e = readdir(dir)) {
      // DT_UNKNOWN entries are settled by lstat below.
      if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) continue;
      const std::string link = d + "/" + e->d_name;
      struct stat st{};
      if (lstat(link.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) continue;
      const std::string target = real_path(link);
      // A link is recreated only when it resolves to a bound file, so a soname link to a bound
      // library is kept, for example.
      if (files.count(target)) c.insert(c.end(), {"--symlink", target, link});
    }
    closedir(dir);
  }
  const std::string interp = elf_interpreter(exec_real.empty() ? f.exec_path : exec_real);
  // When the loader's named path was not mapped as such, its resolved file is bound at the named
  // path.
  if (!interp.empty() && !files.count(interp)) {
    const std::string target = real_path(interp);
    if (!target.empty()) c.insert(c.end(), {"--ro-bind", target, interp});
  }
  std::string library_path;
  // Directories are joined with colons in the set's sorted order.
  for (const std::string& d : dirs) library_path += (library_path.empty() ? "" : ":") + d;
  if (!library_path.empty()) c.insert(c.end(), {"--setenv", "LD_LIBRARY_PATH", library_path});
  // Debian's node loads some of its built-in modules from here; zone data keeps dates local.
  c.insert(c.end(), {"--ro-bind-try", "/usr/share/nodejs", "/usr/share/nodejs", "--ro-bind-try", "/usr/share/zoneinfo",
                     "/usr/share/zoneinfo"});
  char zone[PATH_MAX];
  // readlink adds no terminator, so the target is built from its returned length.
  const ssize_t n = readlink("/etc/localtime", zone, sizeof zone - 1);
  if (n > 0) c.insert(c.end(), {"--symlink", std::string(zone, static_cast<size_t>(n)), "/etc/localtime"});
  // The root is remounted read-only after every bind; node is started by its resolved path when
  // there is one.
  c.insert(c.end(), {"--chdir", "/", "--remount-ro", "/", "--", exec_real.empty() ? f.exec_path : exec_real});
  for (const std::string& flag : node_flags(f)) c.push_back(flag);
  return c;
}

// One real run under the plan before it is trusted: node starts, the driver answers, 6*7 is 42.
bool verify(const SandboxPlan& plan, std::string& why) {
  Child child;
  if (!start_child(plan, kDriverJs, child, &why)) return false;
  std::string body;
  // The driver gets no code, only the call "6*7", with 20 s allowed for the whole exchange.
  const Exchange e = exchange(child, R"({"code":"","call":"6*7","timeout":10000,"limit":64})", now_ms() + 20000, body);
  const std::string ended = end_child(child, e == Exchange::Ended ? 1000 : 0);
  Reply reply;
  if (e == Exchange::Reply && decode_reply(body, reply) && reply.ok && reply.text == QStringLiteral("42")) return true;
  // When no reply came, the child's own exit report is preferred, then a timeout; anything else is
  // reported as an unexpected answer.
  why = !ended.empty() && e != Exchange::Reply ? ended
        : e == Exchange::TimedOut             ? "no answer within 20 s"
                                              : "unexpected answer";
  return false;
}

// A plan returned with only `reason` set has no command; the reason strings are shown to the user.
SandboxPlan make_plan(const std::string& node) {
  SandboxPlan plan;
  plan.node = node;
  if (node.empty()) {
    plan.reason = "未找到 node";
    return plan;
  }
  NodeFacts facts;
  std::string why;
  if (!probe(node, facts, why)) {
    plan.reason = "无法运行 node（" + node + "）：" + why;
    return plan;
  }
  plan.version = facts.version;
  plan.permission_model = !facts.permission_flag.empty();
  // Node is refused outright when any flag the sandbox depends on is unknown to it.
  if (!facts.missing.empty()) {
    std::string list;
    for (const auto& m : facts.missing) list += (list.empty() ? "" : " ") + m;
    plan.reason = "node " + facts.version + " 不支持 " + list + "，无法隔离运行脚本";
    return plan;
  }
  std::string bwrap_failure;
  const std::string bwrap = find_bubblewrap();
  if (!bwrap.empty()) {
    SandboxPlan boxed = plan;
    boxed.bubblewrap = true;
    boxed.command = bubblewrap_command(bwrap, facts);
    boxed.env = {"PATH=/usr/bin:/bin"};
    // Under bubblewrap node is process 1, so signals are allowed only to pid 1.
    boxed.signal_pid = 1;
    // A failed check keeps its reason for the final message and falls through to the direct plan.
    if (verify(boxed, bwrap_failure)) return boxed;
  }
  // Without the permission model no direct plan is tried at all.
  if (plan.permission_model) {
    // The permission model and our own filter still hold where bubblewrap is missing or cannot
    // build its namespaces (some containers).
    SandboxPlan direct = plan;
    direct.command = {node};
    for (const std::string& flag : node_flags(facts)) direct.command.push_back(flag);
    direct.env = base_env();
    if (verify(direct, why)) return direct;
    plan.reason = "node " + facts.version + " 无法在沙箱中运行：" + why;
    return plan;
  }
  if (bwrap.empty()) {
    plan.reason = "node " + facts.version +
                  " 没有权限模型（--permission，node 20 起才有），也没有可用的 bubblewrap（bwrap）来隔离它："
                  "请安装 bubblewrap，或改用 node 20 及以上版本";
  } else {
    plan.reason = "node " + facts.version + " 没有权限模型，而 bubblewrap 无法建立沙箱：" + bwrap_failure;
  }
  return plan;
}

}  // namespace

const SandboxPlan& sandbox_plan(const std::string& node) {
  // Keyed by what decides the plan, so tests that switch node or bubblewrap get their own.
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<SandboxPlan>> plans;
  const char* bwrap_env = std::getenv("MOHENG_BWRAP");
  const std::string key = node + '\n' + (bwrap_env ? bwrap_env : "");
  std::lock_guard<std::mutex> lock(mutex);
  auto& slot = plans[key];
  // The lock is held while make_plan runs, which may take several 20 s waits, so other callers for
  // any key wait and then share the cached result.
  if (!slot) slot = std::make_unique<SandboxPlan>(make_plan(node));
  return *slot;
}

}  // namespace v8host
