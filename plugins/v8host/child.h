#pragma once
// One sandboxed node child: started from a plan, given one request, read for one reply, ended.
#include <sys/types.h>

#include <string>

#include "frames.h"
#include "sandbox.h"

namespace v8host {

long long now_ms();

struct Child {
  pid_t pid = -1;
  int channel = -1;  // our end of the socket pair that is descriptor 3 in node
  int errors = -1;   // read end of node's standard error
  bool reaped = false;
  int status = 0;     // wait status once reaped
  bool running() const { return pid > 0 && !reaped; }
};

// Starts `script` under the plan; false (with the reason in *why) when the start failed.
bool start_child(const SandboxPlan& plan, const std::string& script, Child& child, std::string* why);

// True while the child has not ended (a child whose starting thread ended is gone).
bool child_alive(Child& child);

enum class Exchange { Reply, TimedOut, Ended, TooLong, Stopped };
// Sends one request frame and reads exactly one reply frame before `deadline` (now_ms() based).
// When `stop_fd` (>= 0) becomes readable the exchange ends at once with Stopped.
Exchange exchange(Child& child, const std::string& request, long long deadline, std::string& body, int stop_fd = -1);

// Ends the child and reaps it, waiting up to grace_ms for one that is ending on its own; how it
// ended (when it ended by itself) and the first line of its standard error.
std::string end_child(Child& child, int grace_ms = 0);

}  // namespace v8host
