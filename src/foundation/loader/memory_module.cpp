/*
 * Loads an ELF shared object from bytes in memory. is_loadable_image checks the headers against
 * this build's class, byte order and machine. load_image then writes the bytes into a sealed
 * memfd, dlopens it by its /proc/self/fd path, finds the optional export table and runs its attach
 * hook. get_proc resolves ordinals through that table, or names through dlsym limited to the
 * plug-in itself. call_export_slots calls a resolved address with ten pointer-sized arguments. The
 * object owns the dlopen handle and the descriptor; free_image releases both, but keeps the
 * descriptor while the library stays resident.
 */
#include "foundation/loader/memory_module.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

namespace app {
namespace {

#if INTPTR_MAX == INT64_MAX
using Ehdr = Elf64_Ehdr;
using Phdr = Elf64_Phdr;
using Shdr = Elf64_Shdr;
// An image must match the pointer width of this build: ELF class 64 here, 32 in the other branch.
constexpr unsigned char kClass = ELFCLASS64;
#else
using Ehdr = Elf32_Ehdr;
using Phdr = Elf32_Phdr;
using Shdr = Elf32_Shdr;
constexpr unsigned char kClass = ELFCLASS32;
#endif

#if defined(__x86_64__)
// Images built for any other ELF machine are refused with "built for another machine".
constexpr unsigned kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr unsigned kMachine = EM_386;
#elif defined(__arm__)
constexpr unsigned kMachine = EM_ARM;
#elif defined(__riscv)
constexpr unsigned kMachine = EM_RISCV;
#elif defined(__powerpc64__)
constexpr unsigned kMachine = EM_PPC64;
#elif defined(__s390x__)
constexpr unsigned kMachine = EM_S390;
#else
#error "unknown machine: add its ELF machine number"
#endif

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kData = ELFDATA2LSB;
#else
constexpr unsigned char kData = ELFDATA2MSB;
#endif

// offset + count * size lies inside an image of `size` bytes (without overflowing).
bool table_fits(std::uint64_t offset, std::uint64_t count, std::uint64_t entry, std::size_t size) {
  // offset is compared first so that size - offset below cannot wrap around.
  if (offset > size) return false;
  // Dividing instead of multiplying keeps count * entry from overflowing; an entry size of 0
  // always fits when the offset does.
  if (entry != 0 && count > (std::numeric_limits<std::uint64_t>::max() / entry)) return false;
  return count * entry <= size - offset;
}

bool fail(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

bool write_all(int fd, const unsigned char* p, std::size_t n) {
  while (n > 0) {
    // A short write is allowed: the loop advances by what was written and writes the rest.
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

bool is_decimal_ordinal(const Text& name, long long& value) {
  // "Reads back unchanged": an optional minus and digits without leading zeros.
  if (name.empty() || name.size() > 18) return false;
  std::size_t i = name[0] == '-' ? 1 : 0;
  if (i == name.size()) return false;
  // Example: "12" gives 12 and "-3" gives -3. "012", "00", "+5", "-0" and "1a" are not ordinals
  // and fall through to a name lookup. The limit of 18 characters keeps v from overflowing.
  if (name[i] == '0' && name.size() > i + 1) return false;
  if (i == 1 && name == "-0") return false;
  long long v = 0;
  for (std::size_t k = i; k < name.size(); ++k) {
    if (name[k] < '0' || name[k] > '9') return false;
    v = v * 10 + (name[k] - '0');
  }
  value = i ? -v : v;
  return true;
}

}  // namespace

bool MemoryModule::is_loadable_image(const void* image, std::size_t size, std::string* why) {
  const auto* bytes = static_cast<const unsigned char*>(image);
  if (!bytes || size < sizeof(Ehdr)) return fail(why, "image too short");
  Ehdr eh;
  // The header is copied into a local, so nothing is read through a possibly misaligned pointer
  // into the image.
  std::memcpy(&eh, bytes, sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0) return fail(why, "not an ELF image");
  if (eh.e_ident[EI_CLASS] != kClass) return fail(why, "wrong ELF class for this machine");
  if (eh.e_ident[EI_DATA] != kData) return fail(why, "wrong byte order for this machine");
  if (eh.e_ident[EI_VERSION] != EV_CURRENT || eh.e_version != EV_CURRENT) return fail(why, "unknown ELF version");
  if (eh.e_type != ET_DYN) return fail(why, "not a shared object");
  if (eh.e_machine != kMachine) return fail(why, "built for another machine");
  // Entry sizes must equal this build's structures, because the headers are copied with
  // sizeof(Phdr) and compared by these layouts.
  if (eh.e_ehsize != sizeof(Ehdr)) return fail(why, "bad ELF header size");
  if (eh.e_phnum == 0 || eh.e_phentsize != sizeof(Phdr)) return fail(why, "no program headers");
  // The whole program header table is checked before the loop reads it, so each copy in the loop
  // stays inside the image.
  if (!table_fits(eh.e_phoff, eh.e_phnum, eh.e_phentsize, size)) return fail(why, "program headers past the end");
  if (eh.e_shnum != 0) {
    if (eh.e_shentsize != sizeof(Shdr)) return fail(why, "bad section header size");
    if (!table_fits(eh.e_shoff, eh.e_shnum, eh.e_shentsize, size)) return fail(why, "section headers past the end");
  }
  bool has_load = false, has_dynamic = false;
  for (unsigned i = 0; i < eh.e_phnum; ++i) {
    Phdr ph;
    std::memcpy(&ph, bytes + eh.e_phoff + i * sizeof(Phdr), sizeof ph);
    if (ph.p_type == PT_LOAD) {
      has_load = true;
      // Only the file part of each loadable segment is checked; p_memsz may be larger, because the
      // loader zero-fills the rest.
      if (!table_fits(ph.p_offset, 1, ph.p_filesz, size)) return fail(why, "segment past the end");
    } else if (ph.p_type == PT_DYNAMIC) {
      has_dynamic = true;
    }
  }
  // Both a PT_LOAD and a PT_DYNAMIC header are needed; an image that lacks either is never handed
  // to dlopen.
  if (!has_load || !has_dynamic) return fail(why, "not a loadable shared object");
  return true;
}

MemoryModule::~MemoryModule() { free_image(); }

bool MemoryModule::load_image(const Bytes& image) { return load_image(image.data(), image.size()); }

bool MemoryModule::load_image(const void* image, std::size_t size) {
  // Any earlier image is unloaded first, even when the new bytes then turn out to be unusable.
  free_image();
  error_.clear();
  if (!is_loadable_image(image, size, &error_)) return false;

  // MFD_ALLOW_SEALING is needed for the seals added after writing; MFD_CLOEXEC keeps the
  // descriptor out of child processes.
  int fd = memfd_create("moheng-plugin", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) {
    error_ = std::string("memfd_create: ") + std::strerror(errno);
    return false;
  }
  if (!write_all(fd, static_cast<const unsigned char*>(image), size)) {
    error_ = std::string("writing the memory file: ") + std::strerror(errno);
    ::close(fd);
    return false;
  }
  // Nobody may change the image under the loader's feet.
  fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);

  // The loader knows a library by the path it was opened with; the descriptor stays open while the
  // library is loaded so that no other image can come in under the same /proc path.
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  // RTLD_NOW resolves every symbol at once, so a missing dependency fails here rather than at a
  // later call. RTLD_LOCAL keeps the plug-in's symbols out of the global namespace.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* e = dlerror();
    error_ = e ? e : "dlopen failed";
    ::close(fd);
    return false;
  }

  struct link_map* map = nullptr;
  // The link map supplies the load address; without it base_ cannot be set, so the load is undone.
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map) {
    error_ = "no link map";
    dlclose(handle);
    ::close(fd);
    return false;
  }
  handle_ = handle;
  fd_ = fd;
  // l_addr is the offset the loader added to the image's addresses, so base_ plus e_entry is the
  // entry in memory.
  base_ = reinterpret_cast<void*>(map->l_addr);
  Ehdr eh;
  std::memcpy(&eh, image, sizeof eh);
  elf_entry_ = eh.e_entry;

  table_ = nullptr;
  // Clears any stale dlerror state before the lookup.
  dlerror();
  if (void* sym = dlsym(handle_, MOHENG_EXPORT_TABLE_SYMBOL)) {
    Dl_info info{};
    struct link_map* owner = nullptr;
    // The table is accepted only when it lies in this plug-in, not in a dependency, and carries
    // the expected magic value; otherwise ordinals find nothing.
    if (dladdr1(sym, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) && owner == map) {
      const auto* t = static_cast<const MohengExportTable*>(sym);
      if (t->magic == MOHENG_EXPORT_MAGIC) table_ = t;
    }
  }
  // An attach hook that returns 0 refuses the load. The hook runs only after handle_ and fd_ are
  // set, so free_image can undo everything.
  if (table_ && table_->attach && table_->attach() == 0) {
    table_ = nullptr;  // no detach for a plug-in that never attached
    free_image();
    error_ = "the plug-in refused to attach";
    return false;
  }
  return true;
}

bool MemoryModule::free_image() {
  if (!handle_) return true;
  // detach runs before dlclose, while the plug-in's code is still mapped.
  if (table_ && table_->detach) table_->detach();
  const std::string path = "/proc/self/fd/" + std::to_string(fd_);
  dlclose(handle_);
  handle_ = nullptr;
  table_ = nullptr;
  base_ = nullptr;
  elf_entry_ = 0;
  // A library that cannot be unloaded (C++ unique symbols pin it, for example) keeps its /proc
  // name, so its descriptor is kept too: closing it would let the next image alias the old one.
  if (void* still = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
    // RTLD_NOLOAD only takes an extra reference on a library that is still resident; this dlclose
    // drops that reference again, and the descriptor stays open.
    dlclose(still);
  } else {
    ::close(fd_);
  }
  fd_ = -1;
  return true;
}

void* MemoryModule::get_proc(const Text& name) const {
  // Nothing is looked up while no image is loaded, or for an empty name.
  if (!handle_ || name.empty()) return nullptr;
  long long ordinal = 0;
  if (is_decimal_ordinal(name, ordinal)) {
    if (!table_ || !table_->functions) return nullptr;
    // Example: with ordinal_base 1 and count 12, "1" is index 0 and "13" is out of range.
    long long index = ordinal - static_cast<long long>(table_->ordinal_base);
    if (index < 0 || index >= static_cast<long long>(table_->count)) return nullptr;
    return reinterpret_cast<void*>(table_->functions[index]);
  }
  // A name with an embedded zero would be cut short by c_str() and could match another symbol.
  if (name.find('\0') != Text::npos) return nullptr;
  dlerror();
  void* sym = dlsym(handle_, name.c_str());
  if (!sym) return nullptr;
  // dlsym also searches the plug-in's own dependencies; an export must live in the plug-in.
  Dl_info info{};
  struct link_map* owner = nullptr;
  struct link_map* self = nullptr;
  // dladdr1 with RTLD_DL_LINKMAP reports which loaded object holds the address; only the plug-in's
  // own map is accepted.
  if (!dladdr1(sym, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP)) return nullptr;
  if (dlinfo(handle_, RTLD_DI_LINKMAP, &self) != 0 || owner != self) return nullptr;
  return sym;
}

void* MemoryModule::entry_point() const {
  if (!handle_) return nullptr;
  // The table's attach hook takes precedence over the ELF entry address.
  if (table_ && table_->attach) return reinterpret_cast<void*>(table_->attach);
  // An e_entry of 0 means the image sets no entry address.
  if (elf_entry_ == 0) return nullptr;
  return static_cast<char*>(base_) + elf_entry_;
}

void* MemoryModule::base_address() const { return handle_ ? base_ : nullptr; }

// Every export is called through one signature of ten pointer-sized arguments; call_export fills
// unused slots with 0.
intptr_t call_export_slots(void* address, const std::array<intptr_t, 10>& a) {
  if (!address) return 0;
  auto fn = reinterpret_cast<moheng_export_fn>(address);
  return fn(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
}

}  // namespace app
