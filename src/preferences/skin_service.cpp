#include "preferences/skin_service.h"

#include <QFile>
#include <climits>
#include <string>

#include "codec/qt_text.h"
#include "foundation/settings.h"
#include "http/object_engine.h"

namespace app {
namespace {

Bytes resource_bytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray all = f.readAll();
  return Bytes(all.begin(), all.end());
}

// The server's copy of a skin, or empty when there is no server or it gave nothing.
Bytes fetch_skin(int number) {
  Text server = maker_setting("SkinServer");
  if (server.empty()) return {};
  if (server.back() != '/') server += '/';
  const Text body = http::网页_访问_对象_文本(server + std::to_string(number) + ".txt");
  return Bytes(body.begin(), body.end());
}

}  // namespace

int leading_number(const Text& text) {
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
    if (v > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(v);
}

Bytes SkinService::plugin_image() { return resource_bytes(QStringLiteral(":/moheng/plugins/skin.so")); }

Bytes SkinService::catalogue_skin(int number) {
  if (number < 1 || number > 94) return {};
  return resource_bytes(QStringLiteral(":/moheng/skins/%1.qss").arg(number));
}

SkinService::SkinService() { module_.load_image(plugin_image()); }

SkinService::~SkinService() {
  // The plug-in's detach hook takes the skin off the windows before it goes.
  module_.free_image();
}

template <class... Args>
int SkinService::call(const char* name, Args... args) {
  return static_cast<int>(call_export(module_.get_proc(name), args...));
}

int SkinService::attach_res(const Bytes& skin, const Text& password, int hue, int saturation, int brightness) {
  skin_ = skin;
  hue_ = hue, saturation_ = saturation, brightness_ = brightness;
  return call("SkinH_AttachRes", skin_.data(), skin_.size(), password.c_str(), hue, saturation, brightness);
}

int SkinService::apply_skin_number(int number, const Text& password, int hue, int saturation, int brightness) {
  // Skin 0 is the plain look: nothing to fetch or attach.
  if (number <= 0) return 0;
  const Bytes fetched = fetch_skin(number);
  if (!fetched.empty()) {
    if (int rc = attach_res(fetched, password, hue, saturation, brightness)) return rc;
  }
  const Bytes carried = catalogue_skin(number);
  if (carried.empty()) return fetched.empty() ? attach_res({}, password, hue, saturation, brightness) : 0;
  return attach_res(carried, password, hue, saturation, brightness);
}

int SkinService::adjust_hsv(int hue, int saturation, int brightness) {
  hue_ = hue, saturation_ = saturation, brightness_ = brightness;
  return call("SkinH_AdjustHSV", hue, saturation, brightness);
}

void SkinService::detach() {
  skin_.clear();
  call("SkinH_Detach");
}

int SkinService::set_window_alpha(void* window, int alpha) { return call("SkinH_SetWindowAlpha", window, alpha); }

int SkinService::set_aero(int on) {
  aero_ = on == 1;
  return call("SkinH_SetAero", on);
}

int SkinService::attach_ex(const Text& path, const Text& password) {
  const std::string file_name = codec::utf8(path);  // file names are UTF-8 here
  return call("SkinH_AttachEx", file_name.c_str(), password.c_str());
}

int SkinService::detach_ex(void* window) { return call("SkinH_DetachEx", window); }

int SkinService::adjust_aero(const std::array<int, 9>& v) {
  aero_values_ = v;
  return call("SkinH_AdjustAero", v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
}

bool set_skin_from_text(SkinService& skins, const Text& typed) {
  skins.detach();
  skins.apply_skin_number(leading_number(typed), Text(), 0, 0, 0);
  return config_write("Skin", "ID", typed);
}

}  // namespace app
