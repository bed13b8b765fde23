#pragma once
// What a crypto call gives back: the text the page shows, or the reason there is none. An empty
// text without a reason is an answer (a wrong key can leave nothing); a reason is a failure that the
// page shows in a message box and the command line reports with exit status 1.
#include "codec/types.h"

namespace crypto {

struct CryptoResult {
  Text text;
  Text error;  // GBK message for the user; empty when the call ran

  bool failed() const { return !error.empty(); }
  static CryptoResult fail(Text why) { return {Text(), std::move(why)}; }
};

}  // namespace crypto
