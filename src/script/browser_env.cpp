/*
 * Assembles the browser environment script and reads back what it reports. browser_env_prelude
 * takes the environment script carried as a Qt resource and fills its config placeholder with the
 * request page's values, each as a JavaScript string literal. It then appends the user's script,
 * which user_env_script reads from the data directory after writing a template when the file is
 * missing. After a run, parse_env_report turns the finish JSON into an EnvReport, and
 * env_report_lines turns that into result-box lines. Texts stay GBK and pass through QString only
 * at the edges.
 */
#include "script/browser_env.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sys/stat.h>

#include "codec/qt_text.h"
#include "foundation/paths.h"

namespace script {
namespace {

// Turns a UTF-8 literal into GBK text through codec::gbk, so messages can be joined with other
// Text values.
Text g(const char* utf8) { return codec::gbk(utf8); }

// Returns an empty text when the resource cannot be opened; browser_env_prelude then finds no
// placeholder and returns an empty prelude.
Text carried_env_script() {
  QFile f(QStringLiteral(":/moheng/script/browser_env.js"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

constexpr char kUserEnvName[] = "browser-env.js";

// What a new environment script says; the user reads it the first time the log points to it.
constexpr char kUserEnvTemplate[] =
    "// 浏览器环境补充脚本：勾选“浏览器环境”运行时，在加载的脚本之前执行。\r\n"
    "// 运行结束后日志会列出脚本读取了而环境没有提供的名称，可以在这里补上，例如：\r\n"
    "// screen.width = 1920; screen.height = 1080;\r\n"
    "// navigator.plugins = { length: 0 };\r\n";

}  // namespace

// Plain concatenation, so data_dir must already end with a separator: "data/" gives
// "data/browser-env.js".
std::string user_env_path(const std::string& data_dir) { return data_dir + kUserEnvName; }

Text user_env_script(const std::string& data_dir) {
  const std::string path = user_env_path(data_dir);
  struct stat st{};
  // A path that stat cannot see gets the directory made and the template written, and either
  // failure returns empty. An existing file is never overwritten.
  if (stat(path.c_str(), &st) != 0) {
    std::string dir = data_dir;
    if (!app::ensure_directory(dir) || !app::write_file(path, g(kUserEnvTemplate))) return {};
  }
  bool ok = false;
  Text text = app::read_file(path, &ok);
  return ok ? text : Text();
}

Text js_string_literal(const Text& text) {
  const QString s = codec::to_qstring(text);
  QString out;
  out.reserve(s.size() + 2);
  out += QLatin1Char('"');
  for (const QChar c : s) {
    switch (c.unicode()) {
      case '"': out += QLatin1String("\\\""); break;
      case '\\': out += QLatin1String("\\\\"); break;
      case '\n': out += QLatin1String("\\n"); break;
      case '\r': out += QLatin1String("\\r"); break;
      case 0x2028: out += QLatin1String("\\u2028"); break;
      case 0x2029: out += QLatin1String("\\u2029"); break;
      default: out += c;
    }
  }
  out += QLatin1Char('"');
  return codec::from_qstring(out);
}

Text browser_env_prelude(const BrowserEnvOptions& o, const Text& user_script) {
  const Text config = "{url:" + js_string_literal(o.url) + ",referrer:" + js_string_literal(o.referrer) +
                      ",userAgent:" + js_string_literal(o.user_agent) + ",cookie:" + js_string_literal(o.cookie) + "}";
  Text env = carried_env_script();
  const Text placeholder = "__MOHENG_ENV_CONFIG__";
  // Only the last occurrence is replaced, so an earlier mention of the placeholder in the carried
  // script is left alone.
  const size_t at = env.rfind(placeholder);
  if (at == Text::npos) return {};
  env.replace(at, placeholder.size(), config);
  // The user's script starts on a line of its own, so a comment at the end of ours cannot swallow it.
  return env + "\n" + user_script + "\n";
}

EnvReport parse_env_report(const Text& json) {
  EnvReport r;
  // The Text goes through QString and then to UTF-8, because QJsonDocument parses UTF-8 bytes.
  const QJsonDocument doc = QJsonDocument::fromJson(codec::to_qstring(json).toUtf8());
  // Anything that is not a JSON object leaves valid false, and env_report_lines then produces
  // nothing.
  if (!doc.isObject()) return r;
  const QJsonObject o = doc.object();
  // Non-string entries in either array are skipped.
  for (const QJsonValue& v : o.value(QStringLiteral("missing")).toArray())
    if (v.isString()) r.missing.push_back(codec::from_qstring(v.toString()));
  for (const QJsonValue& v : o.value(QStringLiteral("errors")).toArray())
    if (v.isString()) r.errors.push_back(codec::from_qstring(v.toString()));
  // A missing or non-numeric pending value reads as 0.
  r.pending = o.value(QStringLiteral("pending")).toInt();
  r.valid = true;
  return r;
}

std::vector<Text> env_report_lines(const EnvReport& report, const std::string& user_env_file) {
  std::vector<Text> lines;
  if (!report.valid) return lines;
  for (const Text& e : report.errors) lines.push_back(g("浏览器环境：定时回调出错：") + e);
  if (report.pending > 0)
    lines.push_back(g("浏览器环境：还有 ") + std::to_string(report.pending) + g(" 个定时回调未执行（已达执行上限）"));
  if (!report.missing.empty()) {
    Text names;
    // Names are joined with ", " in the order the report lists them.
    for (const Text& m : report.missing) names += (names.empty() ? "" : ", ") + m;
    lines.push_back(g("浏览器环境未提供：") + names);
    // The file path is treated as UTF-8 and converted to GBK to match the other lines.
    lines.push_back(g("提示：可在 ") + codec::gbk(user_env_file) + g(" 中补充这些值"));
  }
  return lines;
}

}  // namespace script
