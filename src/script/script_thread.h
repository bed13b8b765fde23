#pragma once
// The shared script engine on a thread of its own. A QJSEngine belongs to the thread that made it,
// so the engine is created, used and destroyed on this thread; the window posts each run to it as a
// job and keeps working while the job runs, and can stop it.
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "script/script_engine.h"
#include "script/stop_signal.h"

class QObject;

namespace script {

class ScriptThread {
 public:
  ScriptThread();
  // Stops a job in progress and waits for it, destroys the engine on its thread, ends the thread.
  ~ScriptThread();
  ScriptThread(const ScriptThread&) = delete;
  ScriptThread& operator=(const ScriptThread&) = delete;

  // Runs job(engine, stop) on the thread, then done() on the thread of `receiver`. A receiver that
  // goes away calls stop() and wait_idle() first; a done() still queued for it is then dropped.
  // False (and nothing runs) while another job is in progress.
  bool post(std::function<void(ScriptEngine&, const StopSignal&)> job, QObject* receiver,
            std::function<void()> done);
  // Asks the job in progress to stop: its engine calls are interrupted and a V8 run's node child is
  // ended. Any thread.
  void stop();
  // True from post() until the job has ended on the thread (done() may still be on its way).
  bool busy() const { return busy_; }
  // Waits until no job runs.
  void wait_idle();

 private:
  QThread thread_;
  QObject* context_ = nullptr;  // lives on thread_; jobs are posted to it
  std::unique_ptr<ScriptEngine> engine_;
  StopSignal stop_;
  std::atomic<bool> busy_{false};
  std::mutex idle_mutex_;
  std::condition_variable idle_;
};

}  // namespace script
