#pragma once
// Work on big texts off the window thread: a function runs on a thread of this object's own, and
// its result comes back to a function on the window thread. Results never reach a holder that is
// gone: the destructor waits for running work, and undelivered results go with the object.
#include <QMetaObject>
#include <QObject>
#include <QThreadPool>
#include <functional>
#include <memory>

namespace json {

class Background : public QObject {
 public:
  Background() { pool_.setMaxThreadCount(1); }
  ~Background() override { pool_.waitForDone(); }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  template <class Result>
  void run(std::function<Result()> work, std::function<void(Result)> done) {
    pool_.start([this, work = std::move(work), done = std::move(done)]() mutable {
      auto result = std::make_shared<Result>(work());
      QMetaObject::invokeMethod(
          this, [done = std::move(done), result]() mutable { done(std::move(*result)); }, Qt::QueuedConnection);
    });
  }

 private:
  QThreadPool pool_;
};

}  // namespace json
