#pragma once
// One node child process running the driver script, spoken to over a socket pair.
#include <string>
#include <sys/types.h>

namespace v8host {

// The node executable: $MOHENG_NODE when set, else the usual places and PATH; "" when none.
std::string find_node();

class NodeChild {
 public:
  NodeChild() = default;
  ~NodeChild();
  NodeChild(const NodeChild&) = delete;
  NodeChild& operator=(const NodeChild&) = delete;

  // Starts the child when it is not running; false when node cannot be started.
  bool ensure_started();
  // Sends one request frame and waits up to wait_ms for the answer frame. On time-out or a broken
  // child the process is killed (the next request starts a fresh one) and false is returned.
  bool round_trip(const std::string& request, std::string& answer, int wait_ms);
  void stop();

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
};

}  // namespace v8host
