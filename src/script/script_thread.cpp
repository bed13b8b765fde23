#include "script/script_thread.h"

#include <QMetaObject>
#include <QObject>

namespace script {

ScriptThread::ScriptThread() {
  thread_.setObjectName(QStringLiteral("script"));
  thread_.start();
  context_ = new QObject;
  context_->moveToThread(&thread_);
  QMetaObject::invokeMethod(context_, [this] { engine_ = std::make_unique<ScriptEngine>(); },
                            Qt::BlockingQueuedConnection);
}

ScriptThread::~ScriptThread() {
  stop();
  wait_idle();
  QMetaObject::invokeMethod(context_, [this] { engine_.reset(); }, Qt::BlockingQueuedConnection);
  thread_.quit();
  thread_.wait();
  delete context_;
}

bool ScriptThread::post(std::function<void(ScriptEngine&, const StopSignal&)> job, QObject* receiver,
                        std::function<void()> done) {
  bool expected = false;
  if (!busy_.compare_exchange_strong(expected, true)) return false;
  // No job runs now, so a stop left from the last one is cleared without losing a new one.
  stop_.reset();
  QMetaObject::invokeMethod(
      context_,
      [this, job = std::move(job), receiver, done = std::move(done)]() mutable {
        job(*engine_, stop_);
        {
          // Idle and posted under one lock: done() may start the next job at once, and a receiver
          // that waits for idle before it goes is still there to take the event (Qt drops it with
          // the receiver).
          std::lock_guard lock(idle_mutex_);
          busy_ = false;
          if (receiver && done) QMetaObject::invokeMethod(receiver, std::move(done), Qt::QueuedConnection);
        }
        idle_.notify_all();
      },
      Qt::QueuedConnection);
  return true;
}

void ScriptThread::stop() { stop_.request(); }

void ScriptThread::wait_idle() {
  std::unique_lock lock(idle_mutex_);
  idle_.wait(lock, [this] { return !busy_; });
}

}  // namespace script
