// A small plug-in for the loader tests: an ordinal table with a gap, exports that show whether
// arguments arrive whole, and attach/detach hooks that leave a trace in the environment (which
// outlives the plug-in once it is unloaded).
#include <cstdlib>
#include <string>

#include "foundation/loader/plugin_exports.h"

namespace {
void trace(const char* event) {
  const char* old = std::getenv("MOHENG_FIXTURE_EVENTS");
  std::string s = old ? old : "";
  s += event;
  setenv("MOHENG_FIXTURE_EVENTS", s.c_str(), 1);
}
intptr_t attach() {
  trace("a");
  return FIXTURE_ATTACH_RESULT;
}
void detach() { trace("d"); }
}  // namespace

MOHENG_EXPORT(Add) { return a1 + a2 + a3 + a4 + a5 + a6 + a7 + a8 + a9 + a10; }
MOHENG_EXPORT(Echo) { return a1; }
// Writes the tenth argument through the address in the first one.
MOHENG_EXPORT(StoreLast) {
  *reinterpret_cast<intptr_t*>(a1) = a10;
  return 1;
}

static const moheng_export_fn kFunctions[] = {Add, nullptr, Echo, StoreLast};
extern "C" MOHENG_EXPORT_DATA const MohengExportTable moheng_export_table = {
    MOHENG_EXPORT_MAGIC, 5, 4, kFunctions, attach, detach,
};
