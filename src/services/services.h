#pragma once
// The ten process-wide services, created in one fixed order and destroyed in another.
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
#include "script/script_thread.h"
#include "script/v8_host.h"

namespace app {

// The type of each service. The order code below is written once for any set of types, so a test
// can run it over types that record their own construction and destruction.
struct ServiceTypes {
  using Regex = regex::RegexObject;
  using Gzip = GzipService;
  using Json = json::JsonDocument;
  using V8 = script::V8Host;
  using Request = http::RequestSpec;
  using Dialogs = FileDialogs;
  using Skin = SkinService;
  using Crypt = crypto::CryptApi;
  using Script = script::ScriptThread;  // the shared script engine, on a thread of its own
  using ScriptList = std::vector<Text>;
};

// Creates the services in the order 1 regex object, 2 gzip, 3 JSON document, 4 V8 host, 5 request
// record, 6 file dialogs, 7 skins, 8 CryptoAPI, 9 script engine, 10 default-script list. Destroys
// 1-4 and 6-9 in that same order (each may still be used by the ones after it), then drops the
// list and the record, which hold only data.
template <class T>
class BasicServices {
 public:
  BasicServices() {
    regex_ = std::make_unique<typename T::Regex>();
    gzip_ = std::make_unique<typename T::Gzip>();
    json_ = std::make_unique<typename T::Json>();
    v8_ = std::make_unique<typename T::V8>();
    request_ = std::make_unique<typename T::Request>();
    dialogs_ = std::make_unique<typename T::Dialogs>();
    skin_ = std::make_unique<typename T::Skin>();
    crypt_ = std::make_unique<typename T::Crypt>();
    script_ = std::make_unique<typename T::Script>();
    default_scripts_ = std::make_unique<typename T::ScriptList>();
  }
  ~BasicServices() {
    regex_.reset();
    gzip_.reset();
    json_.reset();
    v8_.reset();
    dialogs_.reset();
    skin_.reset();
    crypt_.reset();
    script_.reset();
    default_scripts_.reset();
    request_.reset();
  }
  BasicServices(const BasicServices&) = delete;
  BasicServices& operator=(const BasicServices&) = delete;

  typename T::Regex& regex() { return *regex_; }
  typename T::Gzip& gzip() { return *gzip_; }
  typename T::Json& json() { return *json_; }
  typename T::V8& v8() { return *v8_; }
  typename T::Request& request() { return *request_; }
  typename T::Dialogs& dialogs() { return *dialogs_; }
  typename T::Skin& skin() { return *skin_; }
  typename T::Crypt& crypt() { return *crypt_; }
  typename T::Script& script() { return *script_; }
  typename T::ScriptList& default_scripts() { return *default_scripts_; }

 private:
  std::unique_ptr<typename T::Regex> regex_;
  std::unique_ptr<typename T::Gzip> gzip_;
  std::unique_ptr<typename T::Json> json_;
  std::unique_ptr<typename T::V8> v8_;
  std::unique_ptr<typename T::Request> request_;
  std::unique_ptr<typename T::Dialogs> dialogs_;
  std::unique_ptr<typename T::Skin> skin_;
  std::unique_ptr<typename T::Crypt> crypt_;
  std::unique_ptr<typename T::Script> script_;
  std::unique_ptr<typename T::ScriptList> default_scripts_;
};

extern template class BasicServices<ServiceTypes>;

// The program's services (a class of its own so that pages can name it ahead of its definition).
class Services : public BasicServices<ServiceTypes> {};

}  // namespace app
