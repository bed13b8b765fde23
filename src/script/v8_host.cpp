#include "script/v8_host.h"

// The loader's header comes before any Qt header: Qt defines "slots" as a macro.
#include "foundation/loader/memory_module.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QFile>
#include <atomic>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "script/stop_signal.h"

namespace script {
namespace {

constexpr int kBufferSize = 1024;
constexpr int kExtendedBufferSize = 204800;
// The driver cuts notes to 65536 characters; two GBK bytes each at most.
constexpr int kNotesBufferSize = 2 * 65536 + 1;

std::string executable_path() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

}  // namespace

Bytes v8_plugin_image() {
  QFile f(QStringLiteral(":/moheng/plugins/v8host.so"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray data = f.readAll();
  return Bytes(data.begin(), data.end());
}

struct V8Host::Impl {
  app::MemoryModule module;
  bool mapped = false;
  bool node_found = false;
  // Read by a run on the script thread while the window thread may release it at shutdown.
  std::atomic<std::intptr_t> handle{0};
  int time_limit_ms = 10000;
  // Readable while a stop is pending: the plug-in watches it beside its node child's answer.
  int stop_fd = -1;

  void* proc(const char* name) const { return mapped ? module.get_proc(name) : nullptr; }
  void drain_stop() const {
    std::uint64_t count = 0;
    if (stop_fd >= 0) (void)!::read(stop_fd, &count, sizeof count);
  }
  void raise_stop() const {
    const std::uint64_t one = 1;
    if (stop_fd >= 0) (void)!::write(stop_fd, &one, sizeof one);
  }
};

V8Host::V8Host() : V8Host(v8_plugin_image()) {}

V8Host::V8Host(const Bytes& image) : impl_(std::make_unique<Impl>()) {
  impl_->mapped = !image.empty() && impl_->module.load_image(image);
  if (!impl_->mapped) return;
  const bool exports = impl_->proc("InitializeV8") && impl_->proc("UninitializeV8") && impl_->proc("ExecJavaScriptV8") &&
                       impl_->proc("LastRunFailedV8") && impl_->proc("SetRunExtrasV8") && impl_->proc("LastNotesV8");
  impl_->node_found = exports && app::call_export(impl_->proc("V8EngineAvailable")) != 0;
}

V8Host::~V8Host() {
  // UninitializeV8 is not called again here; releasing the mapping is enough at process end.
  if (impl_->mapped) impl_->module.free_image();
  if (impl_->stop_fd >= 0) ::close(impl_->stop_fd);
}

bool V8Host::loaded() const { return impl_->mapped && impl_->node_found; }

void V8Host::initialize() {
  if (!loaded() || impl_->handle != 0) return;
  const std::string path = executable_path();
  impl_->handle = app::call_export(impl_->proc("InitializeV8"), path.c_str());
  if (impl_->handle == 0) return;
  set_time_limit_ms(impl_->time_limit_ms);
  // Without the descriptor a run still ends at its time limit; it just cannot be stopped sooner.
  if (impl_->stop_fd < 0) impl_->stop_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (impl_->stop_fd >= 0 && impl_->proc("StopDescriptorV8"))
    app::call_export(impl_->proc("StopDescriptorV8"), impl_->handle.load(), impl_->stop_fd);
}

void V8Host::uninitialize() {
  if (!loaded() || impl_->handle == 0) return;
  // A run still in progress is ended first: releasing the context waits for it.
  impl_->raise_stop();
  app::call_export(impl_->proc("UninitializeV8"), impl_->handle.exchange(0));
}

bool V8Host::ready() const { return loaded() && impl_->handle != 0; }

void V8Host::set_time_limit_ms(int ms) {
  impl_->time_limit_ms = ms;
  if (ready())
    app::call_export(impl_->proc("SetTimeLimitV8"), impl_->handle.load(), ms);
}

Text V8Host::execute(const Text& code, const Text& call, bool extended, bool* failed, const StopSignal* stop,
                     const V8RunScripts* scripts, Text* notes) {
  if (failed) *failed = true;
  if (notes) notes->clear();
  const std::intptr_t handle = impl_->handle.load();
  if (!loaded() || handle == 0) return {};
  // The extras are the handle's state: every run sets them, so one without leaves none behind.
  auto ptr = [](const Text& t) { return t.empty() ? static_cast<const char*>(nullptr) : t.c_str(); };
  app::call_export(impl_->proc("SetRunExtrasV8"), handle, scripts ? ptr(scripts->prelude) : nullptr,
                   scripts ? ptr(scripts->interlude) : nullptr, scripts ? ptr(scripts->epilogue) : nullptr);
  const int size = extended ? kExtendedBufferSize : kBufferSize;
  std::vector<char> buffer(static_cast<size_t>(size), '\0');
  // A stop left over from an earlier run must not end this one; one requested from now on does.
  impl_->drain_stop();
  StopSignal::Guard guard;
  if (stop) guard = stop->on_request([this] { impl_->raise_stop(); });
  app::call_export(impl_->proc("ExecJavaScriptV8"), handle, code.c_str(), call.c_str(), buffer.data(), size);
  guard = StopSignal::Guard();
  buffer.back() = '\0';
  // The plug-in says whether it wrote an exception: a value may contain any text at all.
  if (failed) *failed = app::call_export(impl_->proc("LastRunFailedV8"), handle) != 0;
  if (notes && scripts && !scripts->epilogue.empty()) {
    std::vector<char> note_buffer(kNotesBufferSize, '\0');
    app::call_export(impl_->proc("LastNotesV8"), handle, note_buffer.data(), kNotesBufferSize);
    note_buffer.back() = '\0';
    *notes = Text(note_buffer.data());
  }
  return Text(buffer.data());
}

}  // namespace script
