/*
 * Drives the skin plug-in mapped from memory and decides which style sheet a skin number gets. A
 * sheet comes either from the skin server, fetched by fetch_skin and vetted by choose_skin through
 * skin_sheet_problem, or from the carried resources through catalogue_skin. apply_choice attaches
 * the chosen sheet and falls back to the carried one when the plug-in refuses a fetched sheet.
 * Plug-in exports are looked up by name on each call. The free functions run the preferences
 * button in a fixed order: fetch, detach, attach, then store the typed text.
 */
#include "preferences/skin_service.h"

#include <QFile>
#include <algorithm>
#include <climits>
#include <string>

#include "codec/qt_text.h"
#include "codec/text_ops.h"
#include "foundation/settings.h"
#include "http/object_engine.h"
#include "preferences/skin_sheet.h"

namespace app {
namespace {

Bytes resource_bytes(const QString& path) {
  QFile f(path);
  // An empty result stands for a resource that could not be opened, which callers treat as having
  // no sheet.
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray all = f.readAll();
  return Bytes(all.begin(), all.end());
}

}  // namespace

Bytes SkinService::plugin_image() { return resource_bytes(QStringLiteral(":/moheng/plugins/skin.so")); }

Bytes SkinService::catalogue_skin(int number) {
  // Uses the same bound as kSkinCount; for number 24 the path is ':/moheng/skins/24.qss'.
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
  // Looks the export up by name on every call and narrows its result to int.
  return static_cast<int>(call_export(module_.get_proc(name), args...));
}

int SkinService::attach_res(const Bytes& skin, const Text& password, int hue, int saturation, int brightness) {
  skin_ = skin;
  hue_ = hue, saturation_ = saturation, brightness_ = brightness;
  // The plug-in receives the kept copy's buffer, which stays unchanged until the next attach_res
  // or detach.
  return call("SkinH_AttachRes", skin_.data(), skin_.size(), password.c_str(), hue, saturation, brightness);
}

bool SkinService::server_set() { return !maker_setting("SkinServer").empty(); }

SkinFetch SkinService::fetch_skin(int number, const std::atomic<bool>* cancel) {
  SkinFetch out;
  Text server = maker_setting("SkinServer");
  // With no server setting, asked stays false, so choose_skin goes straight to the carried sheet.
  if (server.empty()) return out;
  out.asked = true;
  // For number 24 and a server setting without a trailing slash, this asks for '<server>/24.txt'.
  if (server.back() != '/') server += '/';
  Text url = server + std::to_string(number) + ".txt";
  http::ObjectArgs args;
  // A sheet is small and the window is already usable with the carried skin: a server that
  // sends more, or takes longer, is not waited for.
  http::TransferLimits limits;
  limits.deadline_ms = 20000;
  limits.max_body = kMaxSkinSheetBytes;
  args.limits = limits;
  args.timeout = 10;
  int status = 0;
  args.status = &status;
  args.cancel = cancel;
  http::EngineReport report;
  args.report = &report;
  const Bytes body = http::网页_访问_对象(url, args);
  // The checks run in this order, so a transport failure hides the status. A sheet is kept only
  // with status 200 and a non-empty body, so problem and sheet are never both set.
  if (report.failure) {
    out.problem = codec::gbk("无法从皮肤服务器获取：") + http::failure_message(report.failure, limits);
  } else if (status != 200) {
    out.problem = codec::gbk("皮肤服务器回答 HTTP ") + std::to_string(status);
  } else if (body.empty()) {
    out.problem = codec::gbk("皮肤服务器返回了空内容");
  } else {
    out.sheet = body;
  }
  return out;
}

SkinChoice SkinService::choose_skin(int number, const SkinFetch& fetch) {
  SkinChoice choice;
  choice.number = number;
  // A fetched sheet is used only when both the fetch and the sheet check left no problem.
  // Otherwise the problem is kept for choice_status and the carried sheet is taken, which may
  // itself be empty.
  if (fetch.asked) {
    choice.problem = fetch.problem;
    if (choice.problem.empty()) {
      const std::string_view text(reinterpret_cast<const char*>(fetch.sheet.data()), fetch.sheet.size());
      choice.problem = skin_sheet_problem(text);
    }
    if (choice.problem.empty()) {
      choice.sheet = fetch.sheet;
      choice.from_server = true;
      return choice;
    }
  }
  choice.sheet = catalogue_skin(number);
  return choice;
}

Text SkinService::choice_status(const SkinChoice& choice) {
  if (choice.problem.empty()) return {};
  return codec::gbk("皮肤 ") + std::to_string(choice.number) + codec::gbk("：服务器的皮肤未被采用（") +
         choice.problem + codec::gbk("），已使用内置皮肤");
}

int SkinService::apply_choice(SkinChoice& choice, const Text& password, int hue, int saturation, int brightness) {
  if (choice.sheet.empty()) return 0;
  // A zero result counts as the plug-in refusing the sheet; any other result is returned at once.
  if (int rc = attach_res(choice.sheet, password, hue, saturation, brightness)) return rc;
  if (!choice.from_server) return 0;
  // The style engine refused a sheet that passed our check: the carried one stands in.
  choice.from_server = false;
  choice.problem = codec::gbk("样式表无法解析");
  choice.sheet = catalogue_skin(choice.number);
  // The fallback keeps the number and records why it happened, so choice_status reports it. An
  // empty carried sheet gives 0 without a second attach.
  return choice.sheet.empty() ? 0 : attach_res(choice.sheet, password, hue, saturation, brightness);
}

int SkinService::apply_skin_number(int number, const Text& password, int hue, int saturation, int brightness,
                                   Text* problem) {
  // Skin 0 is the plain look, and numbers outside the catalogue have no sheet to fall back on.
  if (number <= 0 || number > kSkinCount) return 0;
  SkinChoice choice = choose_skin(number, fetch_skin(number));
  const int rc = apply_choice(choice, password, hue, saturation, brightness);
  if (problem) *problem = choice_status(choice);
  return rc;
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

int skin_number(const Text& typed) {
  // Clamping turns a long run of digits into INT_MAX, which lies outside 1..kSkinCount, instead of
  // letting it wrap into the catalogue.
  return static_cast<int>(std::min<long long>(codec::leading_number(typed), INT_MAX));
}

SkinChange finish_skin_change(SkinService& skins, const Text& typed, const SkinFetch& fetch) {
  SkinChange change;
  // Detaches first in every case, so a number outside the catalogue leaves the plain look. The
  // text is stored exactly as typed, whatever number it holds.
  skins.detach();
  const int number = skin_number(typed);
  if (number > 0 && number <= kSkinCount) {
    SkinChoice choice = SkinService::choose_skin(number, fetch);
    // Attached with an empty password and zero hue, saturation and brightness.
    skins.apply_choice(choice, Text(), 0, 0, 0);
    change.status = SkinService::choice_status(choice);
  }
  change.setting_written = config_write("Skin", "ID", typed);
  return change;
}

SkinChange set_skin_from_text(SkinService& skins, const Text& typed) {
  const int number = skin_number(typed);
  // Only catalogue numbers reach the server; any other number gets an unasked fetch.
  const SkinFetch fetch = number > 0 && number <= kSkinCount ? SkinService::fetch_skin(number) : SkinFetch{};
  return finish_skin_change(skins, typed, fetch);
}

Text unknown_skin_message(const Text& typed) {
  return codec::gbk("皮肤编号“") + typed + codec::gbk("”不存在：请输入 1-") + std::to_string(kSkinCount) +
         codec::gbk(" 之间的编号（留空或 0 为默认外观）。");
}

}  // namespace app
