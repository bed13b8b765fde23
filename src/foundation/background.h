#pragma once
// Work that must not hold up the window (a network fetch, desktop tools) runs on a thread of its
// own; what it found is handed back on the window's thread, where controls may be touched.
#include <QObject>
#include <atomic>
#include <functional>
#include <thread>

namespace app {

class BackgroundJob : public QObject {
 public:
  // The work runs off the window thread and returns what to do with its result back on it
  // (or nothing). It should look at `cancel` where it waits and give up when it is set.
  using Work = std::function<std::function<void()>(const std::atomic<bool>& cancel)>;

  explicit BackgroundJob(QObject* parent = nullptr) : QObject(parent) {}
  // Asks running work to stop and waits for it; its result is dropped.
  ~BackgroundJob() override;
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  // Starts the work; false (and nothing started) while earlier work is still running. `ended`
  // runs on the window thread after the result was handled, also when the work produced none.
  bool start(Work work, std::function<void()> ended = {});
  bool busy() const { return busy_; }

 private:
  std::thread thread_;
  std::atomic<bool> cancel_{false};
  bool busy_ = false;
};

}  // namespace app
