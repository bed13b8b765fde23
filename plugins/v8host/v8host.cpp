// The V8 host plug-in's exports. Each context handle owns one node child; code and call arrive as
// GBK texts, the result or the error text goes back into the caller's buffer as GBK.
#include <QJsonDocument>
#include <cstring>
#include <QJsonObject>
#include <QString>
#include <map>
#include <memory>
#include <mutex>

#include "codec/qt_text.h"
#include "foundation/loader/plugin_exports.h"
#include "node_child.h"


namespace {

struct Context {
  v8host::NodeChild child;
  int time_limit_ms = 10000;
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

// The error layout callers read: line 2 the 1-based line, line 5 the description, line 8 the
// failing source line (split at CR LF).
Text error_text(int line, const QString& description, const QString& source) {
  QString s = QStringLiteral("V8运行出现错误\r\n%1\r\n\r\n错误描述：\r\n%2\r\n\r\n错误代码：\r\n%3")
                  .arg(line)
                  .arg(QString(description).replace(QLatin1String("\r"), QString()).replace(QLatin1Char('\n'), QLatin1Char(' ')))
                  .arg(QString(source).replace(QLatin1String("\r"), QString()).replace(QLatin1Char('\n'), QLatin1Char(' ')));
  return codec::from_qstring(s);
}

}  // namespace

// 1 when a node executable is there to run scripts with.
MOHENG_EXPORT(V8EngineAvailable) { return v8host::find_node().empty() ? 0 : 1; }

// Creates a context and starts its node child; the handle, or 0 when node cannot be started.
MOHENG_EXPORT(InitializeV8) {
  // a1: the program's path (unused: the child is node itself).
  auto ctx = std::make_unique<Context>();
  if (!ctx->child.ensure_started()) return 0;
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

// Time limit for each evaluation, in milliseconds (0 keeps the default of 10 s).
MOHENG_EXPORT(SetTimeLimitV8) {
  const int handle = static_cast<int>(a1);
  const int ms = static_cast<int>(a2);
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_contexts.find(handle);
  if (it == g_contexts.end()) return 0;
  it->second->time_limit_ms = ms > 0 ? ms : 10000;
  return 1;
}

// Evaluates code, then call, in a fresh context; writes the call's value as text, or the error
// text. Returns the number of bytes written.
MOHENG_EXPORT(ExecJavaScriptV8) {
  const int handle = static_cast<int>(a1);
  const char* code = reinterpret_cast<const char*>(a2);
  const char* call = reinterpret_cast<const char*>(a3);
  char* buffer = reinterpret_cast<char*>(a4);
  const int size = static_cast<int>(a5);
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_contexts.find(handle);
  if (it == g_contexts.end()) return copy_out(error_text(0, QStringLiteral("V8引擎未初始化"), QString()), buffer, size);
  Context& ctx = *it->second;

  QJsonObject request;
  request.insert(QStringLiteral("code"), codec::to_qstring(code ? Text(code) : Text()));
  request.insert(QStringLiteral("call"), codec::to_qstring(call ? Text(call) : Text()));
  request.insert(QStringLiteral("timeout"), ctx.time_limit_ms);
  const QByteArray body = QJsonDocument(request).toJson(QJsonDocument::Compact);

  std::string answer;
  // node's own limit interrupts a runaway script; ours ends a child that stopped answering at all
  // (and the next run starts a fresh one).
  const int wait = ctx.time_limit_ms + 3000;
  if (!ctx.child.round_trip(std::string(body.constData(), static_cast<size_t>(body.size())), answer, wait)) {
    return copy_out(error_text(0, QStringLiteral("Script execution timed out or the V8 process ended"), QString()),
                    buffer, size);
  }
  const QJsonObject reply = QJsonDocument::fromJson(QByteArray::fromStdString(answer)).object();
  if (reply.value(QStringLiteral("ok")).toBool()) {
    return copy_out(codec::from_qstring(reply.value(QStringLiteral("text")).toString()), buffer, size);
  }
  return copy_out(error_text(reply.value(QStringLiteral("line")).toInt(), reply.value(QStringLiteral("description")).toString(),
                             reply.value(QStringLiteral("source")).toString()),
                  buffer, size);
}
