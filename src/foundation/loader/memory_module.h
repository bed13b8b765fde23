#pragma once
// Maps a plug-in image that the program carries in its own data, from memory: the bytes go into an
// anonymous memory file (memfd_create, sealed) and the system loader maps that (dlopen of
// /proc/self/fd/N). The image is never written to disk. How plug-ins publish their functions, and
// the calling convention of call_export, are described in foundation/loader/plugin_exports.h.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "codec/types.h"
#include "foundation/loader/plugin_exports.h"

namespace app {

class MemoryModule {
 public:
  MemoryModule() = default;
  ~MemoryModule();
  MemoryModule(const MemoryModule&) = delete;
  MemoryModule& operator=(const MemoryModule&) = delete;

  // Unloads a previous image first, then maps this one. False (nothing mapped) when the bytes are
  // not an ELF shared object of this machine, when the system loader refuses them (a missing
  // library, for example) or when the plug-in's attach hook refuses.
  bool load_image(const Bytes& image);
  bool load_image(const void* image, std::size_t size);
  // Runs the plug-in's detach hook and unloads it; true when nothing is mapped any more.
  bool free_image();
  // The address of an export, or nullptr. A name that reads back unchanged as a decimal integer
  // ("12") is an ordinal looked up in the plug-in's export table; any other text is an exact,
  // case-sensitive export name of the plug-in itself.
  void* get_proc(const Text& name) const;
  // The plug-in's attach hook when it has one, else base + the ELF entry address when that is
  // set; nullptr when nothing is mapped.
  void* entry_point() const;
  // Where the image was mapped (its load address), or nullptr.
  void* base_address() const;

  bool loaded() const { return handle_ != nullptr; }
  // Why the last load_image failed (for logs and tests); empty after a success.
  const std::string& error() const { return error_; }

  // The checks load_image makes before handing the bytes to the system loader.
  static bool is_loadable_image(const void* image, std::size_t size, std::string* why = nullptr);

 private:
  void* handle_ = nullptr;
  int fd_ = -1;
  const MohengExportTable* table_ = nullptr;
  void* base_ = nullptr;
  std::uintptr_t elf_entry_ = 0;
  std::string error_;
};

// Calls the export at address with up to ten pointer-sized arguments (pointers or integers);
// missing ones are passed as 0. A null address makes no call and gives 0.
intptr_t call_export_slots(void* address, const std::array<intptr_t, 10>& slots);

template <class T>
intptr_t export_arg(T value) {
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<intptr_t>(value);
  } else if constexpr (std::is_null_pointer_v<T>) {
    return 0;
  } else {
    static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "exports take pointers and integers");
    return static_cast<intptr_t>(value);
  }
}

template <class... Args>
intptr_t call_export(void* address, Args... args) {
  static_assert(sizeof...(Args) <= 10, "an export takes at most ten arguments");
  std::array<intptr_t, 10> packed{export_arg(args)...};
  return call_export_slots(address, packed);
}

}  // namespace app
