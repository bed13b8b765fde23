#pragma once
// How the host starts node so that a script cannot reach past its own run: node's permission model
// where node has one, bubblewrap where it is installed and works (required where node has no
// permission model), and always a system-call filter and resource limits of our own.
#include <linux/filter.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace v8host {

// The node executable: $MOHENG_NODE when set, else the usual places and PATH; "" when none.
std::string find_node();
// bubblewrap: $MOHENG_BWRAP when set ("none": do not use it), else /usr/bin/bwrap or PATH; "" when none.
std::string find_bubblewrap();

struct SandboxPlan {
  std::string node;    // as configured (a wrapper script is fine)
  std::string reason;  // not empty: scripts cannot run sandboxed with this node, and why (UTF-8)
  std::string version;
  bool permission_model = false;
  bool bubblewrap = false;
  // The program and its arguments up to and including "-e"; the driver script follows.
  std::vector<std::string> command;
  std::vector<std::string> env;
  // The pid the filter lets node signal: 1 inside bubblewrap's pid namespace, 0 for the child's own.
  uint32_t signal_pid = 0;

  bool usable() const { return reason.empty() && !command.empty(); }
};

// Probes the node once per process (its version, flags and files) and checks that a run works under
// the chosen sandbox before anything is decided; later calls return the same plan.
const SandboxPlan& sandbox_plan(const std::string& node);

// The system-call filter: no sockets, no new processes (threads only), no signals to other
// processes, no tracing, no io_uring, no namespace or mount changes. Written into `out` without
// allocating (a freshly forked child builds it); the number of instructions, 0 when this
// architecture has no filter or `cap` is too small.
size_t build_filter(sock_filter* out, size_t cap, uint32_t self_pid);
constexpr size_t kFilterCapacity = 256;

}  // namespace v8host
