#pragma once
// Window skins over the skin plug-in that the program carries and maps from memory. A skin is a
// Qt style sheet; skins 1-94 are carried in the program, and a skin server (a setting) may supply
// its own. Skin 0 is the platform's plain look.
#include <array>

#include "codec/types.h"
#include "foundation/loader/memory_module.h"

namespace app {

class SkinService {
 public:
  // Maps the skin plug-in; when that fails every operation does nothing and gives 0.
  SkinService();
  ~SkinService();
  SkinService(const SkinService&) = delete;
  SkinService& operator=(const SkinService&) = delete;

  // Keeps a copy of the skin and the three numbers, then hands them to the plug-in.
  int attach_res(const Bytes& skin, const Text& password, int hue, int saturation, int brightness);
  // Fetches "<SkinServer>/<number>.txt" when the server setting is not empty, else (or when that
  // gives nothing usable) takes the carried skin, and attaches it.
  int apply_skin_number(int number, const Text& password, int hue, int saturation, int brightness);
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

// The skin button's work: detach, apply the typed number (no digits: 0), store the text as typed
// in "Skin"/"ID". True when the setting was written (the caller then reports success).
bool set_skin_from_text(SkinService& skins, const Text& typed);

// Leading decimal digits of a text (none: 0), as the number boxes are read.
int leading_number(const Text& text);

}  // namespace app
