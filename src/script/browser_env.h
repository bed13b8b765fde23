#pragma once
// The browser environment of the script runs: a carried script that gives both engines the names a
// page's signing code touches (window, navigator, location, document, storage, atob/btoa, timers),
// filled from the request page, followed by the user's own environment script from the data
// directory. After a run it reports what the script read and the environment lacked.
#include <string>
#include <vector>

#include "codec/types.h"

namespace script {

// What the environment takes from the request page (GBK texts).
struct BrowserEnvOptions {
  Text url;         // 编辑框_请求地址: location, document.URL
  Text referrer;    // 编辑框_来源地址: document.referrer
  Text user_agent;  // 编辑框_浏览器头: navigator.userAgent
  Text cookie;      // 编辑框_Cookie: document.cookie
};

// Expressions the engines evaluate around a run: settle runs the queued timers (after the code and
// after the call); finish runs what is still queued and gives the report as JSON text.
inline constexpr const char* kEnvSettle = "__mohengEnvSettle__()";
inline constexpr const char* kEnvFinish = "__mohengEnvFinish__()";

// The user's environment script: "<data dir>browser-env.js".
std::string user_env_path(const std::string& data_dir);
// Its text, written first with a short explanation when the file is missing (GBK); "" when the
// data directory cannot be written or read.
Text user_env_script(const std::string& data_dir);

// The carried environment script with the options filled in, then the user's script.
Text browser_env_prelude(const BrowserEnvOptions& options, const Text& user_script);

// What finish reported.
struct EnvReport {
  std::vector<Text> missing;  // "navigator.plugins", "screen.width", … in the order first read
  std::vector<Text> errors;   // what queued callbacks raised
  int pending = 0;            // timers still queued when the run stopped running them
  bool valid = false;         // false when the text was not a report (the run ended before it)
};
EnvReport parse_env_report(const Text& json);

// The result-box lines for a report (GBK, without "-->"); none when nothing is worth saying.
std::vector<Text> env_report_lines(const EnvReport& report, const std::string& user_env_file);

// A JavaScript string literal holding `text` (quotes, backslashes, line ends and the separators
// that end a line in JavaScript escaped).
Text js_string_literal(const Text& text);

}  // namespace script
