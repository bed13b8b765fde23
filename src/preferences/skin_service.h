#pragma once
// Window skins over the skin plug-in that the program carries and maps from memory. A skin is a
// Qt style sheet; skins 1-94 are carried in the program, and a skin server (a setting) may supply
// its own. Skin 0 is the platform's plain look.
#include <array>
#include <atomic>

#include "codec/types.h"
#include "foundation/loader/memory_module.h"
#include "foundation/settings.h"

namespace app {

// The numbers of the carried catalogue; 0 is the platform's plain look.
inline constexpr int kSkinCount = 94;
inline bool known_skin_number(int number) { return number >= 0 && number <= kSkinCount; }
// [Skin] ID as start-up reads it: a number of the catalogue, or 0 for anything else.
inline constexpr NumberRange kSkinIdRange{0, 0, kSkinCount, false};

// What the skin server gave for a number, or why it gave nothing usable.
struct SkinFetch {
  bool asked = false;  // a server is set and was asked
  Bytes sheet;
  Text problem;  // GBK; empty when a sheet arrived
};

// The sheet to attach for a number, and why a fetched one was not taken (GBK, empty when it was
// or when nothing was fetched).
struct SkinChoice {
  int number = 0;
  Bytes sheet;
  bool from_server = false;
  Text problem;
};

class SkinService {
 public:
  // Maps the skin plug-in; when that fails every operation does nothing and gives 0.
  SkinService();
  ~SkinService();
  SkinService(const SkinService&) = delete;
  SkinService& operator=(const SkinService&) = delete;

  // Keeps a copy of the skin and the three numbers, then hands them to the plug-in.
  int attach_res(const Bytes& skin, const Text& password, int hue, int saturation, int brightness);
  // Fetches "<SkinServer>/<number>.txt" when the server setting is not empty and takes it when it
  // passes the sheet check, else takes the carried skin, and attaches it. Numbers outside the
  // catalogue attach nothing. Waits for the server: the window uses the parts below instead.
  // `problem` (when given) receives the status text for a fetched sheet that was not used.
  int apply_skin_number(int number, const Text& password, int hue, int saturation, int brightness,
                        Text* problem = nullptr);
  // Attaches a choice; when a fetched sheet does not take, the carried one stands in.
  int apply_choice(SkinChoice& choice, const Text& password, int hue, int saturation, int brightness);

  // True when a skin server is set ([Maker] SkinServer).
  static bool server_set();
  // Asks the skin server for a number's sheet. Blocks for the exchange (at most a bounded time),
  // so the window calls it off its own thread; `cancel` ends it early. Safe on any thread.
  static SkinFetch fetch_skin(int number, const std::atomic<bool>* cancel = nullptr);
  // The fetched sheet when there is one and it passes the check, else the carried one.
  static SkinChoice choose_skin(int number, const SkinFetch& fetch);
  // The status-line text for a choice (GBK): empty when the server's sheet was used or none was asked for.
  static Text choice_status(const SkinChoice& choice);
  int adjust_hsv(int hue, int saturation, int brightness);
  // Empties the kept skin and gives the windows their plain look back.
  void detach();
  // window: the address of a QWidget (nullptr: every skinned window); alpha 0-255.
  int set_window_alpha(void* window, int alpha);
  int set_aero(int on);
  int attach_ex(const Text& path, const Text& password);
  int detach_ex(void* window);
  int adjust_aero(const std::array<int, 9>& values);

  bool ready() const { return module_.loaded(); }
  const Bytes& skin_data() const { return skin_; }
  int hue() const { return hue_; }
  int saturation() const { return saturation_; }
  int brightness() const { return brightness_; }
  const MemoryModule& module() const { return module_; }

  // The carried style sheet of a skin number (UTF-8), or empty for 0 and numbers without one.
  static Bytes catalogue_skin(int number);
  // The plug-in image as the program carries it.
  static Bytes plugin_image();

 private:
  template <class... Args>
  int call(const char* name, Args... args);

  MemoryModule module_;
  Bytes skin_;
  int hue_ = 0, saturation_ = 0, brightness_ = 0;
  bool aero_ = false;
  std::array<int, 9> aero_values_{};
};

// The skin button's work after the fetch (if any): detach, attach the choice, store the text as
// typed in "Skin"/"ID". The caller refuses numbers outside the catalogue before it gets here.
struct SkinChange {
  bool setting_written = false;
  Text status;  // why a fetched sheet was not used (GBK), or empty
};
SkinChange finish_skin_change(SkinService& skins, const Text& typed, const SkinFetch& fetch);
// The same, fetching first (blocking): for callers that may wait.
SkinChange set_skin_from_text(SkinService& skins, const Text& typed);
// The refusal for a number the catalogue does not have (GBK).
Text unknown_skin_message(const Text& typed);

// The skin number a box holds: its leading decimal digits (none: 0), at most INT_MAX.
int skin_number(const Text& typed);

}  // namespace app
