#pragma once
// Window skins over the skin plug-in (filled in by the skin issue).
#include "codec/types.h"
namespace app {
class SkinService {
 public:
  SkinService() = default;
  bool apply_skin_number(int number, const Text& password, int hue, int saturation, int brightness) {
    (void)number, (void)password, (void)hue, (void)saturation, (void)brightness;
    return false;
  }
  void detach() {}
};
}  // namespace app
