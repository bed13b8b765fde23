/*
 * Keeps a stop flag and a list of actions under one mutex. request() sets the flag and runs every
 * registered action; on_request() adds an action, running it at once if a stop already came, and
 * returns a Guard that erases it again.
 */
#include "script/stop_signal.h"

namespace script {

// The moved-from guard is left with a null signal, so its destructor erases nothing and the entry
// is erased only once.
StopSignal::Guard::Guard(Guard&& other) noexcept : signal_(other.signal_), entry_(other.entry_) {
  other.signal_ = nullptr;
}

StopSignal::Guard& StopSignal::Guard::operator=(Guard&& other) noexcept {
  if (this != &other) {
    release();
    signal_ = other.signal_;
    entry_ = other.entry_;
    other.signal_ = nullptr;
  }
  return *this;
}

StopSignal::Guard::~Guard() { release(); }

void StopSignal::Guard::release() {
  if (!signal_) return;
  // request() runs the actions under the same lock, so none of ours runs once this returns.
  std::lock_guard lock(signal_->mutex_);
  signal_->actions_.erase(entry_);
  signal_ = nullptr;
}

void StopSignal::request() {
  std::lock_guard lock(mutex_);
  requested_ = true;
  for (const auto& action : actions_) action();
}

bool StopSignal::requested() const {
  std::lock_guard lock(mutex_);
  return requested_;
}

void StopSignal::reset() {
  std::lock_guard lock(mutex_);
  requested_ = false;
}

StopSignal::Guard StopSignal::on_request(std::function<void()> action) const {
  std::lock_guard lock(mutex_);
  // This runs under the lock, so it cannot overlap a request(); the action is still kept for later
  // requests.
  if (requested_) action();
  actions_.push_back(std::move(action));
  return Guard(this, std::prev(actions_.end()));
}

}  // namespace script
