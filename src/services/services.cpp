#include "services/services.h"

namespace app {

std::vector<std::string>& Services::lifecycle_log() {
  static std::vector<std::string> log;
  return log;
}

Services::Services() {
  auto& log = lifecycle_log();
  regex_ = std::make_unique<regex::RegexObject>();
  log.push_back("+RegexObject");
  gzip_ = std::make_unique<GzipService>();
  log.push_back("+GzipService");
  json_ = std::make_unique<json::JsonDocument>();
  log.push_back("+JsonDocument");
  v8_ = std::make_unique<script::V8Host>();
  log.push_back("+V8Host");
  request_ = std::make_unique<http::RequestSpec>();
  log.push_back("+RequestSpec");
  dialogs_ = std::make_unique<FileDialogs>();
  log.push_back("+FileDialogs");
  skin_ = std::make_unique<SkinService>();
  log.push_back("+SkinService");
  crypt_ = std::make_unique<crypto::CryptApi>();
  log.push_back("+CryptApi");
  script_ = std::make_unique<script::ScriptEngine>();
  log.push_back("+ScriptEngine");
  log.push_back("+DefaultScripts");
}

Services::~Services() {
  auto& log = lifecycle_log();
  // Destroyed in the documented order 1, 2, 3, 4, 6, 7, 8, 9; the record and the list are simply dropped.
  regex_.reset();
  log.push_back("-RegexObject");
  gzip_.reset();
  log.push_back("-GzipService");
  json_.reset();
  log.push_back("-JsonDocument");
  v8_.reset();
  log.push_back("-V8Host");
  dialogs_.reset();
  log.push_back("-FileDialogs");
  skin_.reset();
  log.push_back("-SkinService");
  crypt_.reset();
  log.push_back("-CryptApi");
  script_.reset();
  log.push_back("-ScriptEngine");
}

}  // namespace app
