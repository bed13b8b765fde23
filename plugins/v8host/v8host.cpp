// The V8 host plug-in's exports. Each context handle owns its node children; code and call arrive
// as GBK texts, the result or the error text goes back into the caller's buffer as GBK.
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "codec/qt_text.h"
#include "foundation/loader/plugin_exports.h"
#include "node_child.h"

namespace {

constexpr int kDefaultTimeLimitMs = 10000;
// A time limit beyond an hour is a setting gone wrong; the wait below must not overflow either.
constexpr int kMaxTimeLimitMs = 3600 * 1000;
// Beyond the script's own limit (which node enforces) the child has this long to boot and answer.
constexpr long long kGraceMs = 3000;
// The driver cuts each text to this many characters: no buffer a caller passes holds more.
constexpr int kMaxReplyChars = 262144;

struct Context {
  v8host::NodeChild child;
  int time_limit_ms = kDefaultTimeLimitMs;
  bool last_failed = false;
  // Scripts evaluated around each run's code and call (a browser environment), and what the
  // epilogue of the last run reported.
  QString prelude, interlude, epilogue;
  Text last_notes;
  int stop_fd = -1;  // the caller's: readable when the run in progress is to be stopped
};

std::mutex g_mutex;
std::map<int, std::unique_ptr<Context>> g_contexts;
int g_next_handle = 1;

// Copies a GBK text into the buffer, cut before the buffer's last byte without splitting a
// double-byte character, and NUL-terminated.
int copy_out(const Text& text, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  size_t room = static_cast<size_t>(size) - 1;
  size_t n = 0;
  while (n < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[n]);
    size_t step = (c >= 0x81 && c <= 0xFE && n + 1 < text.size()) ? 2 : 1;
    if (n + step > room) break;
    n += step;
  }
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

QString one_line(QString s) { return s.replace(QLatin1String("\r"), QString()).replace(QLatin1Char('\n'), QLatin1Char(' ')); }

// The error layout callers read: line 2 the 1-based line, line 5 the description, line 8 the
// failing source line (split at CR LF).
Text error_text(int line, const QString& description, const QString& source) {
  QString s = QStringLiteral("V8运行出现错误\r\n%1\r\n\r\n错误描述：\r\n%2\r\n\r\n错误代码：\r\n%3")
                  .arg(line)
                  .arg(one_line(description))
                  .arg(one_line(source));
  return codec::from_qstring(s);
}

QString utf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Why a run produced no reply, in the words the result log shows.
QString outcome_text(const v8host::NodeChild::Outcome& o, int time_limit_ms) {
  using Outcome = v8host::NodeChild::Outcome;
  switch (o.kind) {
    case Outcome::Unavailable:
      return QStringLiteral("V8沙箱不可用：") + utf8(o.detail);
    case Outcome::StartFailed:
      return QStringLiteral("无法启动V8进程：") + utf8(o.detail);
    case Outcome::TimedOut:
      return QStringLiteral("Script execution timed out (the V8 process gave no answer within %1 ms and was ended)")
          .arg(static_cast<long long>(time_limit_ms) + kGraceMs);
    case Outcome::Ended:
      return QStringLiteral("V8进程意外结束") + (o.detail.empty() ? QString() : QStringLiteral("（%1）").arg(utf8(o.detail)));
    case Outcome::BadReply:
      return QStringLiteral("V8进程的应答无效（%1），已结束该进程").arg(utf8(o.detail));
    case Outcome::Stopped:
      return QStringLiteral("运行已被停止（V8进程已结束）");
    case Outcome::Reply:
      break;
  }
  return {};
}

}  // namespace

// 1 when a node executable is there to run scripts with.
MOHENG_EXPORT(V8EngineAvailable) { return v8host::find_node().empty() ? 0 : 1; }

// Creates a context; the handle, or 0 without node. Whether node can be sandboxed is found out in
// the background, and a run that cannot be sandboxed reports why.
MOHENG_EXPORT(InitializeV8) {
  // a1: the program's path (unused: the child is node itself).
  if (v8host::find_node().empty()) return 0;
  auto ctx = std::make_unique<Context>();
  ctx->child.prepare();
  std::lock_guard<std::mutex> lock(g_mutex);
  int handle = g_next_handle++;
  g_contexts[handle] = std::move(ctx);
  return handle;
}

MOHENG_EXPORT(UninitializeV8) {
  const int handle = static_cast<int>(a1);
  std::unique_ptr<Context> ctx;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_contexts.find(handle);
    if (it == g_contexts.end()) return 0;
    ctx = std::move(it->second);
    g_contexts.erase(it);
  }
  return 1;
}

// Time limit for each evaluation, in milliseconds (0 or less keeps the default of 10 s).
MOHENG_EXPORT(SetTimeLimitV8) {
  const int handle = static_cast<int>(a1);
  const intptr_t ms = a2;
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_contexts.find(handle);
  if (it == g_contexts.end()) return 0;
  it->second->time_limit_ms = ms > 0 ? static_cast<int>(std::min<intptr_t>(ms, kMaxTimeLimitMs)) : kDefaultTimeLimitMs;
  return 1;
}

// A descriptor the caller makes readable to stop the run in progress (-1: none). The caller owns it
// and empties it between runs; a run that finds it readable ends its node child at once.
MOHENG_EXPORT(StopDescriptorV8) {
  const int handle = static_cast<int>(a1);
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_contexts.find(handle);
  if (it == g_contexts.end()) return 0;
  it->second->stop_fd = a2 >= 0 && a2 <= INT32_MAX ? static_cast<int>(a2) : -1;
  return 1;
}

// 1 when the last ExecJavaScriptV8 of the handle wrote an error text (the script raised an
// exception or could not run), 0 when it wrote the call's value, whatever that value says.
MOHENG_EXPORT(LastRunFailedV8) {
  const int handle = static_cast<int>(a1);
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_contexts.find(handle);
  return it != g_contexts.end() && it->second->last_failed ? 1 : 0;
}

// Sets the scripts every later run of the handle evaluates: a1 handle, a2 prelude (before the
// code), a3 interlude (after the code), a4 epilogue (after the call; its value becomes the run's
// notes), each a GBK text or null for none.
MOHENG_EXPORT(SetRunExtrasV8) {
  const int handle = static_cast<int>(a1);
  auto text = [](intptr_t p) { return p ? codec::to_qstring(Text(reinterpret_cast<const char*>(p))) : QString(); };
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_contexts.find(handle);
  if (it == g_contexts.end()) return 0;
  it->second->prelude = text(a2);
  it->second->interlude = text(a3);
  it->second->epilogue = text(a4);
  return 1;
}

// Copies the last run's notes (GBK) into a2 (a3 bytes); the number of bytes written.
MOHENG_EXPORT(LastNotesV8) {
  const int handle = static_cast<int>(a1);
  char* buffer = reinterpret_cast<char*>(a2);
  const intptr_t size = a3;
  if (!buffer || size <= 0 || size > INT32_MAX) return 0;
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_contexts.find(handle);
  if (it == g_contexts.end()) {
    buffer[0] = '\0';
    return 0;
  }
  return copy_out(it->second->last_notes, buffer, static_cast<int>(size));
}

// Evaluates code, then call, in a fresh context of a fresh node child; writes the call's value as
// text, or the error text. Returns the number of bytes written.
MOHENG_EXPORT(ExecJavaScriptV8) {
  const int handle = static_cast<int>(a1);
  const char* code = reinterpret_cast<const char*>(a2);
  const char* call = reinterpret_cast<const char*>(a3);
  char* buffer = reinterpret_cast<char*>(a4);
  const intptr_t size_arg = a5;
  if (!buffer || size_arg <= 0 || size_arg > INT32_MAX) return 0;
  const int size = static_cast<int>(size_arg);
  buffer[0] = '\0';
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_contexts.find(handle);
  if (it == g_contexts.end()) return copy_out(error_text(0, QStringLiteral("V8引擎未初始化"), QString()), buffer, size);
  Context& ctx = *it->second;
  ctx.last_failed = true;
  ctx.last_notes.clear();

  QJsonObject request;
  request.insert(QStringLiteral("code"), codec::to_qstring(code ? Text(code) : Text()));
  request.insert(QStringLiteral("call"), codec::to_qstring(call ? Text(call) : Text()));
  request.insert(QStringLiteral("timeout"), ctx.time_limit_ms);
  request.insert(QStringLiteral("limit"), std::min(size, kMaxReplyChars));
  if (!ctx.prelude.isEmpty()) request.insert(QStringLiteral("prelude"), ctx.prelude);
  if (!ctx.interlude.isEmpty()) request.insert(QStringLiteral("interlude"), ctx.interlude);
  if (!ctx.epilogue.isEmpty()) request.insert(QStringLiteral("epilogue"), ctx.epilogue);
  const QByteArray body = QJsonDocument(request).toJson(QJsonDocument::Compact);

  // node's own limit interrupts a runaway script; ours ends a child that stopped answering at all.
  const long long wait = static_cast<long long>(ctx.time_limit_ms) + kGraceMs;
  const auto outcome = ctx.child.run(std::string(body.constData(), static_cast<size_t>(body.size())), wait, ctx.stop_fd);
  if (outcome.kind != v8host::NodeChild::Outcome::Reply)
    return copy_out(error_text(0, outcome_text(outcome, ctx.time_limit_ms), QString()), buffer, size);
  const v8host::Reply& reply = outcome.reply;
  ctx.last_notes = codec::from_qstring(reply.notes);
  if (reply.ok) {
    ctx.last_failed = false;
    return copy_out(codec::from_qstring(reply.text), buffer, size);
  }
  return copy_out(error_text(reply.line, reply.description, reply.source), buffer, size);
}
