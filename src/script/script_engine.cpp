#include "script/script_engine.h"

#include <QLoggingCategory>
#include <QHash>
#include <QSet>
#include <QJSEngine>
#include <QJSValue>
#include <QRegularExpression>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "codec/qt_text.h"
#include "script/stop_signal.h"

namespace script {
namespace {

// Error numbers in the style of the host we replace; callers only test them against "0".
constexpr int kSyntaxErrorNumber = 1002;
constexpr int kUndefinedNumber = 5009;
constexpr int kTypeErrorNumber = 5007;
constexpr int kThrownNumber = 5022;
constexpr int kStoppedNumber = 5000;

// The compiler's lint about the script libraries' own style would otherwise reach stderr (and the
// CLI's output). QJSEngine needs an application object, which the program, the CLI and the test
// mains create.
void quiet_compiler_lint() {
  static const bool quiet = [] {
    QLoggingCategory::setFilterRules(QStringLiteral("qt.qml.compiler.warning=false\nqt.qml.compiler=false"));
    return true;
  }();
  (void)quiet;
}

// The process's resident size in bytes (0 when it cannot be read).
size_t resident_bytes() {
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buf[128];
  const ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return 0;
  buf[n] = '\0';
  unsigned long long size = 0, resident = 0;
  if (std::sscanf(buf, "%llu %llu", &size, &resident) != 2) return 0;
  return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Converts a script value to the text the callers see: undefined and null give "", booleans the
// host's "-1"/"0", everything else its string form, cut at the first zero character.
Text value_text(const QJSValue& v) {
  if (v.isUndefined() || v.isNull()) return {};
  if (v.isBool()) return v.toBool() ? Text("-1") : Text("0");
  QString s = v.toString();
  const qsizetype zero = s.indexOf(QChar(u'\0'));
  if (zero >= 0) s.truncate(zero);
  return codec::from_qstring(s);
}

// Stops a runaway script from a second thread (QJSEngine::setInterrupted may be called from any
// thread): when the time limit passes, or when the process has grown by more than the memory limit
// since the call began. QJSEngine has no heap limit of its own, and a string-building loop would
// otherwise take all the machine's memory.
class Watchdog {
 public:
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void arm(QJSEngine* engine, int ms, size_t memory_limit) {
    std::lock_guard lock(mutex_);
    engine_ = engine;
    timed_ = ms > 0;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms > 0 ? ms : 0);
    memory_limit_ = memory_limit;
    baseline_ = memory_limit > 0 ? resident_bytes() : 0;
    armed_ = timed_ || memory_limit_ > 0;
    fired_ = StopReason::None;
    if (armed_ && !thread_.joinable()) thread_ = std::thread([this] { loop(); });
    cv_.notify_all();
  }

  // Why the guarded call was stopped, if it was.
  StopReason disarm() {
    std::lock_guard lock(mutex_);
    armed_ = false;
    const StopReason fired = fired_;
    fired_ = StopReason::None;
    cv_.notify_all();
    return fired;
  }

 private:
  static constexpr std::chrono::milliseconds kMemoryPoll{20};

  void loop() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
      if (!armed_) {
        cv_.wait(lock);
        continue;
      }
      auto wake = std::chrono::steady_clock::now() + kMemoryPoll;
      if (timed_ && (memory_limit_ == 0 || deadline_ < wake)) wake = deadline_;
      cv_.wait_until(lock, wake);
      if (!armed_ || stop_) continue;
      StopReason reason = StopReason::None;
      if (timed_ && std::chrono::steady_clock::now() >= deadline_) {
        reason = StopReason::TimeLimit;
      } else if (memory_limit_ > 0) {
        const size_t now = resident_bytes();
        if (now > baseline_ && now - baseline_ > memory_limit_) reason = StopReason::MemoryLimit;
      }
      if (reason != StopReason::None) {
        engine_->setInterrupted(true);
        fired_ = reason;
        armed_ = false;
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::thread thread_;
  QJSEngine* engine_ = nullptr;
  std::chrono::steady_clock::time_point deadline_;
  bool timed_ = false;
  size_t memory_limit_ = 0;
  size_t baseline_ = 0;
  bool armed_ = false;
  StopReason fired_ = StopReason::None;
  bool stop_ = false;
};

}  // namespace

struct ScriptEngine::Impl {
  std::unique_ptr<QJSEngine> js;
  QHash<QString, QJSValue> builtins;  // the global object's own members before any code was loaded
  QJSValue own_names;                 // Object.getOwnPropertyNames as it was at creation
  QJSValue trampoline;                // calls a function and tells a thrown value from a returned one
  QStringList declared;               // names the loaded code added to the global object, in source order
  bool environment = false;           // an environment script ran since the last reset
  ScriptError err;
  Text last;
  int limit_ms = 10000;
  size_t memory_limit = kDefaultMemoryLimitMb << 20;
  StopReason stop = StopReason::None;
  Watchdog watchdog;
  const StopSignal* stop_signal = nullptr;
  StopSignal::Guard stop_guard;
  std::atomic<bool> signalled{false};

  // Brackets every call into the engine; after end(), `stop` says whether a limit or a stop
  // request ended it.
  void begin() {
    signalled = false;
    watchdog.arm(js.get(), limit_ms, memory_limit);
    if (stop_signal) {
      QJSEngine* engine = js.get();
      stop_guard = stop_signal->on_request([this, engine] {
        signalled = true;
        engine->setInterrupted(true);
      });
    }
  }
  StopReason end() {
    stop_guard = StopSignal::Guard();
    StopReason why = watchdog.disarm();
    if (signalled) why = StopReason::Stopped;
    if (why != StopReason::None) js->setInterrupted(false);
    if (why != StopReason::None) stop = why;
    return why;
  }

  void create() {
    quiet_compiler_lint();
    js = std::make_unique<QJSEngine>();
    QJSValue global = js->globalObject();
    own_names = global.property(QStringLiteral("Object")).property(QStringLiteral("getOwnPropertyNames"));
    snapshot_builtins();
    trampoline = js->evaluate(QStringLiteral(
        "(function (f, a) { try { return [0, f.apply(undefined, a)]; } catch (e) { return [1, e]; } })"));
  }

  // The global object's members as they are now count as the engine's own from here on.
  void snapshot_builtins() {
    QJSValue global = js->globalObject();
    builtins.clear();
    const QJSValue names = own_names.call({global});
    const int n = names.property(QStringLiteral("length")).toInt();
    for (int i = 0; i < n; ++i) {
      const QString name = names.property(static_cast<quint32>(i)).toString();
      builtins.insert(name, global.property(name));
    }
  }

  QStringList global_names() {
    QJSValue global = js->globalObject();
    const QJSValue names = own_names.call({global});
    QStringList out;
    const int n = names.property(QStringLiteral("length")).toInt();
    for (int i = 0; i < n; ++i) out << names.property(static_cast<quint32>(i)).toString();
    return out;
  }

  // The engine hoists declarations in an order of its own, so the names a piece of code added are put
  // in the order in which the code declares them ("function name(" first, else "name =").
  void record_declarations(const QStringList& before, const QString& code) {
    static const QRegularExpression function_re(QStringLiteral("\\bfunction\\s+([\\p{L}\\p{N}_$]+)\\s*\\("));
    static const QRegularExpression assign_re(QStringLiteral("(?<![\\p{L}\\p{N}_$.])([\\p{L}\\p{N}_$]+)\\s*=(?!=)"));
    QHash<QString, qsizetype> function_pos, assign_pos;
    for (auto it = function_re.globalMatch(code); it.hasNext();) {
      const auto m = it.next();
      if (!function_pos.contains(m.captured(1))) function_pos.insert(m.captured(1), m.capturedStart());
    }
    for (auto it = assign_re.globalMatch(code); it.hasNext();) {
      const auto m = it.next();
      if (!assign_pos.contains(m.captured(1))) assign_pos.insert(m.captured(1), m.capturedStart());
    }
    QList<QPair<qsizetype, QString>> added;
    const QSet<QString> old(before.begin(), before.end());
    const QSet<QString> known(declared.begin(), declared.end());
    const QJSValue global = js->globalObject();
    for (const QString& name : global_names()) {
      if (known.contains(name)) continue;
      // A built-in the code replaced counts as declared by it.
      const auto builtin = builtins.constFind(name);
      const bool replaced = builtin != builtins.constEnd() && !builtin->strictlyEquals(global.property(name));
      if (old.contains(name) && !replaced) continue;
      added.append({function_pos.value(name, assign_pos.value(name, code.size())), name});
    }
    std::stable_sort(added.begin(), added.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& a : added) declared << a.second;
  }

  void clear_error() {
    err = ScriptError{};
    last.clear();
    stop = StopReason::None;
  }

  // Records the error of a failed call. stack holds "function:line:column:file" frames when known.
  void set_error(const QJSValue& thrown, const QStringList& stack, StopReason stopped) {
    QString line, column;
    if (!stack.isEmpty()) {
      const QStringList parts = stack.first().split(QLatin1Char(':'));
      if (parts.size() >= 3) {
        line = parts[1];
        if (parts[2].toInt() >= 0) column = parts[2];
      }
    }
    QString name, description;
    int number = kThrownNumber;
    if (stopped == StopReason::Stopped) {
      description = QStringLiteral("脚本已被停止运行");
      name = QStringLiteral("Error");
      number = kStoppedNumber;
    } else if (stopped == StopReason::MemoryLimit) {
      description = QStringLiteral("脚本占用内存超过 %1 MB，已被中止").arg(static_cast<qulonglong>(memory_limit >> 20));
      name = QStringLiteral("Error");
      number = kStoppedNumber;
    } else if (stopped == StopReason::TimeLimit) {
      description = QStringLiteral("脚本运行超过 %1 毫秒，已被中止").arg(limit_ms);
      name = QStringLiteral("Error");
      number = kStoppedNumber;
    } else if (thrown.isError()) {
      name = thrown.property(QStringLiteral("name")).toString();
      description = thrown.property(QStringLiteral("message")).toString();
      const QJSValue ln = thrown.property(QStringLiteral("lineNumber"));
      if (ln.isNumber()) line = QString::number(ln.toInt());
      if (name == QLatin1String("ReferenceError")) {
        number = kUndefinedNumber;
        // The callers compare the host's wording for an undefined identifier.
        static const QRegularExpression undefined(QStringLiteral("^(.*) is not defined$"));
        const auto m = undefined.match(description);
        if (m.hasMatch()) description = QStringLiteral("'%1' 未定义").arg(m.captured(1));
      } else if (name == QLatin1String("SyntaxError")) {
        number = kSyntaxErrorNumber;
      } else if (name == QLatin1String("TypeError")) {
        number = kTypeErrorNumber;
      }
    } else {
      description = thrown.toString();
    }
    err.number = std::to_string(number);
    err.description = codec::from_qstring(description);
    err.line = codec::from_qstring(line.isEmpty() ? QStringLiteral("0") : line);
    err.column = codec::from_qstring(column.isEmpty() ? QStringLiteral("0") : column);
    last = codec::from_qstring(name.isEmpty() ? description : name + QStringLiteral(": ") + description);
  }

  // Evaluates code as the global program; true with the value in *out when nothing was thrown.
  bool evaluate(const QString& code, const QString& file, QJSValue* out) {
    clear_error();
    QStringList stack;
    begin();
    QJSValue v = js->evaluate(code, file, 1, &stack);
    const StopReason stopped = end();
    const bool thrown = !stack.isEmpty() || (stopped != StopReason::None && v.isError());
    if (thrown) {
      set_error(v, stack, stopped);
      return false;
    }
    if (out) *out = v;
    return true;
  }
};

ScriptEngine::ScriptEngine() : impl_(std::make_unique<Impl>()) { impl_->create(); }

ScriptEngine::~ScriptEngine() = default;

bool ScriptEngine::execute_statement(const Text& code) {
  const QString source = codec::to_qstring(code);
  const QStringList before = impl_->global_names();
  const bool ok = impl_->evaluate(source, QStringLiteral("script"), nullptr);
  impl_->record_declarations(before, source);
  return ok;
}

Text ScriptEngine::last_error() const { return impl_->last; }

Text ScriptEngine::eval(const Text& expression) {
  QJSValue v;
  if (!impl_->evaluate(codec::to_qstring(expression), QStringLiteral("eval"), &v)) return {};
  return value_text(v);
}

bool ScriptEngine::install_environment(const Text& code) {
  const bool ok = impl_->evaluate(codec::to_qstring(code), QStringLiteral("environment"), nullptr);
  impl_->snapshot_builtins();
  impl_->environment = true;
  return ok;
}

bool ScriptEngine::has_environment() const { return impl_->environment; }

bool ScriptEngine::execute_statement_utf8(const std::string& code) {
  return impl_->evaluate(QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size())), QStringLiteral("script"),
                         nullptr);
}

std::optional<std::string> ScriptEngine::eval_string_utf8(const std::string& expression) {
  QJSValue v;
  if (!impl_->evaluate(QString::fromUtf8(expression.data(), static_cast<qsizetype>(expression.size())),
                       QStringLiteral("eval"), &v) ||
      !v.isString())
    return std::nullopt;
  return v.toString().toStdString();
}

void ScriptEngine::reset() {
  impl_->js.reset();
  impl_->declared.clear();
  impl_->environment = false;
  impl_->create();
  impl_->clear_error();
}

ScriptError ScriptEngine::error() const { return impl_->err; }

std::vector<Procedure> ScriptEngine::procedures() const {
  std::vector<Procedure> out;
  QJSValue global = impl_->js->globalObject();
  impl_->begin();
  // Declared names first, in source order; then anything a later evaluation added.
  QStringList names = impl_->declared;
  const QSet<QString> known(names.begin(), names.end());
  for (const QString& name : impl_->global_names())
    if (!known.contains(name)) names << name;
  for (const QString& name : names) {
    const QJSValue v = global.property(name);
    if (!v.isCallable()) continue;
    const auto builtin = impl_->builtins.constFind(name);
    if (builtin != impl_->builtins.constEnd() && builtin->strictlyEquals(v)) continue;
    out.push_back({codec::from_qstring(name), v.property(QStringLiteral("length")).toInt()});
  }
  impl_->end();
  return out;
}

namespace {

ValueKind kind_of(const QJSValue& v) {
  if (v.isUndefined()) return ValueKind::Empty;
  if (v.isNull()) return ValueKind::Null;
  if (v.isNumber()) return ValueKind::Number;
  if (v.isString()) return ValueKind::String;
  if (v.isBool()) return ValueKind::Boolean;
  if (v.isDate()) return ValueKind::Date;
  if (v.isError()) return ValueKind::Error;
  if (v.isArray()) return ValueKind::Array;
  if (v.isCallable()) return ValueKind::Function;
  return ValueKind::Object;
}

// A member's value as the object viewer shows it: script spelling for booleans, undefined and null;
// objects, arrays and functions are described by their members instead.
Text member_text(const QJSValue& v, ValueKind kind) {
  switch (kind) {
    case ValueKind::Empty: return "undefined";
    case ValueKind::Null: return "null";
    case ValueKind::Boolean: return v.toBool() ? "true" : "false";
    case ValueKind::Object:
    case ValueKind::Array:
    case ValueKind::Function: return {};
    default: return value_text(v);
  }
}

// Takes the own members of v with their values, `depth` levels down and within *budget members in
// all; `path` holds the objects above, so that an object that contains itself is marked, not followed.
// False when the budget ran out before all of v's members were taken.
bool take_members(const QJSValue& own_names, const QJSValue& v, int depth, int* budget, QList<QJSValue>& path,
                         std::vector<Member>& out) {
  const QJSValue names = own_names.call({v});
  const int n = names.property(QStringLiteral("length")).toInt();
  for (int i = 0; i < n; ++i) {
    if (*budget <= 0) return false;
    --*budget;
    const QString name = names.property(static_cast<quint32>(i)).toString();
    const QJSValue m = v.property(name);
    Member item;
    item.name = codec::from_qstring(name);
    item.kind = kind_of(m);
    item.text = member_text(m, item.kind);
    if (item.kind == ValueKind::Object || item.kind == ValueKind::Array) {
      const bool seen = std::any_of(path.begin(), path.end(), [&](const QJSValue& p) { return p.strictlyEquals(m); });
      if (seen) {
        item.cycle = true;
      } else if (depth <= 1) {
        item.cut = true;
      } else {
        path.append(m);
        item.cut = !take_members(own_names, m, depth - 1, budget, path, item.members);
        path.removeLast();
      }
    }
    out.push_back(std::move(item));
  }
  return true;
}

}  // namespace

Text value_kind_name(ValueKind kind) {
  switch (kind) {
    case ValueKind::Empty: return "Empty";
    case ValueKind::Null: return "Null";
    case ValueKind::Number: return "Number";
    case ValueKind::String: return "String";
    case ValueKind::Boolean: return "Boolean";
    case ValueKind::Date: return "Date";
    case ValueKind::Error: return "Error";
    case ValueKind::Array: return "Array";
    case ValueKind::Object: return "Object";
    case ValueKind::Function: return "Function";
  }
  return {};
}

TypedValue ScriptEngine::eval_typed(const Text& expression) {
  TypedValue out;
  QJSValue v;
  if (!impl_->evaluate(codec::to_qstring(expression), QStringLiteral("eval"), &v)) return out;
  impl_->begin();
  out.kind = kind_of(v);
  out.text = value_text(v);
  if (out.kind == ValueKind::Array) {
    const quint32 n = v.property(QStringLiteral("length")).toUInt();
    for (quint32 i = 0; i < n; ++i) {
      const Text k = value_kind_name(kind_of(v.property(i)));
      if (i == 0) {
        out.array_element_kind = k;
      } else if (k != out.array_element_kind) {
        out.array_element_kind.clear();
        break;
      }
    }
  }
  if (out.kind == ValueKind::Array || out.kind == ValueKind::Object) {
    int budget = kMemberBudget;
    QList<QJSValue> path{v};
    out.cut = !take_members(impl_->own_names, v, kMemberDepth, &budget, path, out.members);
  }
  impl_->end();
  return out;
}

Text ScriptEngine::run(const Text& name, const Text& a1, const Text& a2, const Text& a3, const Text& a4,
                       const Text& a5, const Text& a6) {
  impl_->clear_error();
  const QString fname = codec::to_qstring(name);
  const QJSValue f = impl_->js->globalObject().property(fname);
  if (!f.isCallable()) {
    impl_->err.number = std::to_string(f.isUndefined() ? kUndefinedNumber : kTypeErrorNumber);
    impl_->err.description = codec::from_qstring(f.isUndefined() ? QStringLiteral("'%1' 未定义").arg(fname)
                                                                 : QStringLiteral("'%1' 不是函数").arg(fname));
    impl_->err.line = "0";
    impl_->err.column = "0";
    impl_->last = impl_->err.description;
    return {};
  }
  const Text* args[] = {&a1, &a2, &a3, &a4, &a5, &a6};
  int count = 6;
  while (count > 0 && args[count - 1]->empty()) --count;
  QJSValue list = impl_->js->newArray(static_cast<uint>(count));
  for (int i = 0; i < count; ++i) list.setProperty(static_cast<quint32>(i), codec::to_qstring(*args[i]));
  impl_->begin();
  const QJSValue r = impl_->trampoline.call({f, list});
  const StopReason stopped = impl_->end();
  // An interrupt cannot be caught by the script, so it arrives as the call's own result.
  if (stopped != StopReason::None && !(r.isArray() && r.property(0).toInt() == 0)) {
    impl_->set_error(r, {}, stopped);
    return {};
  }
  if (r.property(0).toInt() != 0) {
    impl_->set_error(r.property(1), {}, StopReason::None);
    return {};
  }
  return value_text(r.property(1));
}

void ScriptEngine::set_time_limit_ms(int ms) { impl_->limit_ms = ms < 0 ? 0 : ms; }

void ScriptEngine::set_memory_limit_mb(int mb) { impl_->memory_limit = mb > 0 ? static_cast<size_t>(mb) << 20 : 0; }

StopReason ScriptEngine::last_stop() const { return impl_->stop; }

void ScriptEngine::set_stop_signal(const StopSignal* signal) { impl_->stop_signal = signal; }

}  // namespace script
