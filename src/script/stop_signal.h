#pragma once
// A request to stop a run, made on one thread (the window's) and acted on by the engines that work
// on another: the system engine interrupts its call, the V8 host ends its node child.
#include <functional>
#include <list>
#include <memory>
#include <mutex>

namespace script {

class StopSignal {
 public:
  // While a guard lives, its action runs when a stop is requested (at once when one already was).
  // The guard's destructor returns only once its action is no longer running.
  class Guard {
   public:
    Guard() = default;
    Guard(Guard&& other) noexcept;
    Guard& operator=(Guard&& other) noexcept;
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard();

   private:
    friend class StopSignal;
    Guard(const StopSignal* signal, std::list<std::function<void()>>::iterator entry)
        : signal_(signal), entry_(entry) {}
    void release();
    const StopSignal* signal_ = nullptr;
    std::list<std::function<void()>>::iterator entry_;
  };

  // Any thread: marks the signal and runs every registered action. Actions must be short.
  void request();
  bool requested() const;
  // Clears the request for the next run; call it only while no run is in progress.
  void reset();
  [[nodiscard]] Guard on_request(std::function<void()> action) const;

 private:
  mutable std::mutex mutex_;
  mutable std::list<std::function<void()>> actions_;
  bool requested_ = false;
};

}  // namespace script
