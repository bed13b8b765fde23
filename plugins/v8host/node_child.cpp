/*
 * Runs each request in its own sandboxed node child and keeps one spare child started ahead of the
 * next call. The sandbox plan is worked out once: either by a background thread from prepare,
 * which then signals an eventfd, or on demand in plan(), which first joins that thread. run waits
 * for the plan or a stop, and checks that the plan is usable. It then makes sure the spare child
 * is alive, does one exchange with it, ends it, maps the result to an Outcome and starts the next
 * spare.
 */
#include "node_child.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "driver_js.h"

namespace v8host {

// The path to node is looked up once, here.
NodeChild::NodeChild(std::string script) : script_(script.empty() ? std::string(kDriverJs) : std::move(script)), node_(find_node()) {}

NodeChild::~NodeChild() {
  // Joined before the eventfd is closed, because the planner thread writes to it.
  if (planner_.joinable()) planner_.join();
  if (planned_fd_ >= 0) close(planned_fd_);
  // A Child that was never started has pid -1 and no descriptors, so ending it only resets it.
  end_child(next_);
}

void NodeChild::prepare() {
  // A second call, or a call after plan(), does nothing.
  if (plan_ || planner_.joinable()) return;
  planned_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  planner_ = std::thread([this] {
    // sandbox_plan returns a reference into its cache, which lives as long as the process, so
    // keeping a pointer is enough.
    plan_ = &sandbox_plan(node_);
    const std::uint64_t one = 1;
    // When eventfd failed, nothing is signalled and only the join in plan() tells completion.
    if (planned_fd_ >= 0) (void)!write(planned_fd_, &one, sizeof one);
  });
}

const SandboxPlan& NodeChild::plan() {
  // Joining also makes plan_, written by the thread, visible here.
  if (planner_.joinable()) planner_.join();
  if (!plan_) plan_ = &sandbox_plan(node_);
  return *plan_;
}

NodeChild::Outcome NodeChild::run(const std::string& request, long long wait_ms, int stop_fd) {
  Outcome out;
  // Probing node takes a moment after start-up; a stop meanwhile need not wait for it.
  if (planner_.joinable() && planned_fd_ >= 0 && stop_fd >= 0) {
    pollfd fds[2] = {{planned_fd_, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    while (poll(fds, 2, -1) < 0 && errno == EINTR) {
    }
    // A stop wins only when the plan is not yet ready; if both are readable, the run goes on.
    if (!(fds[0].revents & POLLIN) && (fds[1].revents & POLLIN)) {
      out.kind = Outcome::Stopped;
      return out;
    }
  }
  const SandboxPlan& p = plan();
  if (!p.usable()) {
    out.kind = Outcome::Unavailable;
    out.detail = p.reason;
    return out;
  }
  // The child started after the last run may be gone (the thread that started it ended).
  if (!child_alive(next_)) {
    end_child(next_);
    if (!start_child(p, script_, next_, &out.detail)) {
      out.kind = Outcome::StartFailed;
      return out;
    }
  }
  std::string body;
  // A wait_ms of zero or less becomes a 1 ms deadline.
  const Exchange e = exchange(next_, request, now_ms() + (wait_ms > 0 ? wait_ms : 1), body, stop_fd);
  // Only a child that ended by itself gets a one-second grace, so its exit status and error output
  // can be collected; every other case is killed at once.
  const std::string ended = end_child(next_, e == Exchange::Ended ? 1000 : 0);
  switch (e) {
    case Exchange::Reply:
      if (decode_reply(body, out.reply)) {
        out.kind = Outcome::Reply;
      } else {
        out.kind = Outcome::BadReply;
        out.detail = "malformed reply";
      }
      break;
    case Exchange::TooLong:
      out.kind = Outcome::BadReply;
      out.detail = "reply longer than " + std::to_string(kMaxReplyBytes) + " bytes";
      break;
    case Exchange::TimedOut:
      out.kind = Outcome::TimedOut;
      break;
    case Exchange::Stopped:
      out.kind = Outcome::Stopped;
      break;
    case Exchange::Ended:
      out.kind = Outcome::Ended;
      out.detail = ended;
      break;
  }
  // The next run's child boots while the caller looks at this result.
  std::string ignored;
  // A failure here is ignored: the next run finds no running child and retries the start,
  // reporting the reason then.
  start_child(p, script_, next_, &ignored);
  return out;
}

}  // namespace v8host
