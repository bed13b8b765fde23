#pragma once
// The node children of one V8 context. Every run gets a child of its own, started before it is
// needed and ended after its one reply, so nothing a script does reaches another script's run.
#include <string>
#include <thread>

#include "child.h"
#include "frames.h"
#include "sandbox.h"

namespace v8host {

class NodeChild {
 public:
  // `script` is what node runs (tests give their own); empty for the driver.
  explicit NodeChild(std::string script = {});
  ~NodeChild();
  NodeChild(const NodeChild&) = delete;
  NodeChild& operator=(const NodeChild&) = delete;

  // Plans the sandbox in the background: probing node and checking the sandbox takes a moment.
  void prepare();

  struct Outcome {
    enum Kind { Reply, Unavailable, StartFailed, TimedOut, Ended, BadReply, Stopped } kind = Ended;
    v8host::Reply reply;
    std::string detail;  // UTF-8: why, for every kind but Reply
  };
  // One request in a fresh child, waiting up to wait_ms for its reply; the child is ended as soon
  // as stop_fd (when >= 0) is readable.
  Outcome run(const std::string& request, long long wait_ms, int stop_fd = -1);
  // The plan in use (planned now when prepare was not called).
  const SandboxPlan& plan();

 private:
  std::string script_;
  std::string node_;
  std::thread planner_;
  int planned_fd_ = -1;  // readable once the planner has finished
  const SandboxPlan* plan_ = nullptr;
  Child next_;
};

}  // namespace v8host
