#pragma once
// The process-wide services, created in their documented order and destroyed in theirs.
#include <memory>
#include <vector>

#include "codec/types.h"
#include "crypto/crypt_api.h"
#include "foundation/file_dialogs.h"
#include "foundation/loader/gzip_service.h"
#include "http/request_spec.h"
#include "json/json_document.h"
#include "preferences/skin_service.h"
#include "regex/regex_object.h"
#include "script/script_engine.h"
#include "script/v8_host.h"

namespace app {

class Services {
 public:
  Services();
  ~Services();
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  regex::RegexObject& regex() { return *regex_; }
  GzipService& gzip() { return *gzip_; }
  json::JsonDocument& json() { return *json_; }
  script::V8Host& v8() { return *v8_; }
  http::RequestSpec& request() { return *request_; }
  FileDialogs& dialogs() { return *dialogs_; }
  SkinService& skin() { return *skin_; }
  crypto::CryptApi& crypt() { return *crypt_; }
  script::ScriptEngine& script() { return *script_; }
  std::vector<Text>& default_scripts() { return default_scripts_; }

  // Names of the services in the order they were created and then destroyed (for tests and logs).
  static std::vector<std::string>& lifecycle_log();

 private:
  std::unique_ptr<regex::RegexObject> regex_;
  std::unique_ptr<GzipService> gzip_;
  std::unique_ptr<json::JsonDocument> json_;
  std::unique_ptr<script::V8Host> v8_;
  std::unique_ptr<http::RequestSpec> request_;
  std::unique_ptr<FileDialogs> dialogs_;
  std::unique_ptr<SkinService> skin_;
  std::unique_ptr<crypto::CryptApi> crypt_;
  std::unique_ptr<script::ScriptEngine> script_;
  std::vector<Text> default_scripts_;
};

}  // namespace app
