// The services' creation and destruction order, observed by stand-ins that record their own lifetime.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/services.h"

namespace {

// Each Recorder appends its name with + when built and with - when destroyed, so this vector
// records the order of lifetimes.
std::vector<std::string> lifetimes;

// N is the index into kNames, and each RecordingTypes alias takes its own index.
template <int N>
struct Recorder {
  static constexpr const char* kNames[] = {"RegexObject", "GzipService", "JsonDocument", "V8Host",       "RequestSpec",
                                           "FileDialogs", "SkinService", "CryptApi",     "ScriptEngine", "DefaultScripts"};
  Recorder() { lifetimes.push_back(std::string("+") + kNames[N]); }
  ~Recorder() { lifetimes.push_back(std::string("-") + kNames[N]); }
};

struct RecordingTypes {
  using Regex = Recorder<0>;
  using Gzip = Recorder<1>;
  using Json = Recorder<2>;
  using V8 = Recorder<3>;
  using Request = Recorder<4>;
  using Dialogs = Recorder<5>;
  using Skin = Recorder<6>;
  using Crypt = Recorder<7>;
  using Script = Recorder<8>;
  using ScriptList = Recorder<9>;
};

// Construction follows index order 0 to 9. Destruction follows the same order rather than the
// reverse, except RequestSpec, which is destroyed last, after DefaultScripts.
TEST(ServicesOrder, CreatedOneToTenAndTheServicesDestroyedBeforeTheListAndTheRecord) {
  lifetimes.clear();
  { app::BasicServices<RecordingTypes> services; }
  const std::vector<std::string> expected = {
      "+RegexObject",  "+GzipService",  "+JsonDocument", "+V8Host",      "+RequestSpec",   "+FileDialogs",
      "+SkinService",  "+CryptApi",     "+ScriptEngine", "+DefaultScripts", "-RegexObject", "-GzipService",
      "-JsonDocument", "-V8Host",       "-FileDialogs",  "-SkinService", "-CryptApi",      "-ScriptEngine",
      "-DefaultScripts", "-RequestSpec",
  };
  EXPECT_EQ(lifetimes, expected);
}

}  // namespace
