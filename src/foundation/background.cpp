#include "foundation/background.h"

#include <QMetaObject>

namespace app {

BackgroundJob::~BackgroundJob() {
  cancel_ = true;
  if (thread_.joinable()) thread_.join();
}

bool BackgroundJob::start(Work work, std::function<void()> ended) {
  if (busy_) return false;
  // The previous thread has handed back its result, so it has finished or is just returning.
  if (thread_.joinable()) thread_.join();
  cancel_ = false;
  busy_ = true;
  thread_ = std::thread([this, work = std::move(work), ended = std::move(ended)] {
    std::function<void()> then;
    try {
      then = work(cancel_);
    } catch (...) {
      // Nothing to hand back; the job still ends, so its caller is not left waiting.
    }
    // Queued to this object: if it is destroyed first, Qt drops the call with it.
    QMetaObject::invokeMethod(
        this,
        [this, then = std::move(then), ended] {
          busy_ = false;
          if (then) then();
          if (ended) ended();
        },
        Qt::QueuedConnection);
  });
  return true;
}

}  // namespace app
