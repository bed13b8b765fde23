// MemoryModule: what it refuses, how exports are found by name and by ordinal, that arguments
// travel at full pointer width, and that the plug-in's hooks run once each.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "foundation/loader/gzip_service.h"
#include "foundation/loader/memory_module.h"

namespace {

Bytes read_bytes(const char* path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string events() {
  const char* e = std::getenv("MOHENG_FIXTURE_EVENTS");
  return e ? e : "";
}

void clear_events() { unsetenv("MOHENG_FIXTURE_EVENTS"); }

template <class T>
void put(Bytes& image, std::size_t offset, T value) {
  std::memcpy(image.data() + offset, &value, sizeof value);
}

TEST(MemoryModule, RefusesWhatIsNotASharedObjectOfThisMachine) {
  const Bytes good = app::GzipService::plugin_image();
  ASSERT_GT(good.size(), 4096u);
  struct Case {
    const char* what;
    Bytes image;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"63 bytes", Bytes(good.begin(), good.begin() + 63)});
  {
    Bytes b = good;
    b[0] = 'M', b[1] = 'Z';
    cases.push_back({"wrong magic", b});
  }
  {
    Bytes b = good;
    b[EI_CLASS] = ELFCLASS32;
    cases.push_back({"wrong class", b});
  }
  {
    Bytes b = good;
    put<Elf64_Half>(b, offsetof(Elf64_Ehdr, e_machine), EM_ARM);
    cases.push_back({"wrong machine", b});
  }
  {
    Bytes b = good;
    put<Elf64_Half>(b, offsetof(Elf64_Ehdr, e_type), ET_EXEC);
    cases.push_back({"not a shared object", b});
  }
  {
    Bytes b = good;
    put<Elf64_Off>(b, offsetof(Elf64_Ehdr, e_shoff), good.size() - 10);
    cases.push_back({"section table past the end", b});
  }
  {
    Bytes b = good;
    put<Elf64_Off>(b, offsetof(Elf64_Ehdr, e_phoff), ~Elf64_Off{0} - 8);
    cases.push_back({"program headers at an overflowing offset", b});
  }
  cases.push_back({"cut in half", Bytes(good.begin(), good.begin() + good.size() / 2)});
  cases.push_back({"text", Bytes{'h', 'e', 'l', 'l', 'o'}});

  for (const Case& c : cases) {
    app::MemoryModule m;
    EXPECT_FALSE(m.load_image(c.image)) << c.what;
    EXPECT_FALSE(m.loaded()) << c.what;
    EXPECT_EQ(m.base_address(), nullptr) << c.what;
    EXPECT_EQ(m.get_proc("1"), nullptr) << c.what;
    EXPECT_FALSE(m.error().empty()) << c.what;
  }
}

TEST(MemoryModule, FindsGzipExportsByOrdinalAndExactName) {
  app::MemoryModule m;
  ASSERT_TRUE(m.load_image(app::GzipService::plugin_image())) << m.error();
  EXPECT_NE(m.base_address(), nullptr);

  EXPECT_NE(m.get_proc("12"), nullptr);
  EXPECT_EQ(m.get_proc("12"), m.get_proc("ResetDecompression"));
  EXPECT_EQ(m.get_proc("6"), m.get_proc("Decompress"));
  std::set<void*> distinct;
  for (int i = 1; i <= 12; ++i) distinct.insert(m.get_proc(std::to_string(i)));
  EXPECT_EQ(distinct.size(), 12u);
  EXPECT_EQ(distinct.count(nullptr), 0u);

  const char* absent[] = {
      "13",                  // ordinal base + number of functions
      "0", "-1", "99999999999",
      "012",                 // does not read back unchanged: a name, and no export has it
      "resetdecompression",  // names are case-sensitive
      "inflate",             // zlib's, not the plug-in's
      "malloc", "",
  };
  for (const char* name : absent) EXPECT_EQ(m.get_proc(name), nullptr) << name;

  EXPECT_TRUE(m.free_image());
  EXPECT_FALSE(m.loaded());
  EXPECT_EQ(m.get_proc("12"), nullptr);
  EXPECT_EQ(m.base_address(), nullptr);
  EXPECT_TRUE(m.free_image());
}

TEST(MemoryModule, CallsExportsWithPointerSizedArguments) {
  clear_events();
  app::MemoryModule m;
  ASSERT_TRUE(m.load_image(read_bytes(FIXTURE_ACCEPT))) << m.error();
  EXPECT_EQ(events(), "a");
  EXPECT_NE(m.entry_point(), nullptr);

  // Ordinals 5..8, with 6 left empty.
  EXPECT_EQ(m.get_proc("5"), m.get_proc("Add"));
  EXPECT_EQ(m.get_proc("6"), nullptr);
  EXPECT_EQ(m.get_proc("7"), m.get_proc("Echo"));
  EXPECT_EQ(m.get_proc("9"), nullptr);
  EXPECT_EQ(m.get_proc("4"), nullptr);

  EXPECT_EQ(app::call_export(m.get_proc("Add"), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10), 55);
  EXPECT_EQ(app::call_export(m.get_proc("Add"), 40, 2), 42);  // missing slots arrive as 0
  const intptr_t wide = static_cast<intptr_t>(0x123456789abcLL);
  EXPECT_EQ(app::call_export(m.get_proc("Echo"), wide), wide);
  int local = 0;
  EXPECT_EQ(app::call_export(m.get_proc("Echo"), &local), reinterpret_cast<intptr_t>(&local));
  intptr_t slot = 0;
  EXPECT_EQ(app::call_export(m.get_proc("StoreLast"), &slot, 0, 0, 0, 0, 0, 0, 0, 0, wide), 1);
  EXPECT_EQ(slot, wide);
  EXPECT_EQ(app::call_export(m.get_proc("Missing"), 1), 0);  // no export: no call, 0

  EXPECT_TRUE(m.free_image());
  EXPECT_EQ(events(), "ad");
  EXPECT_EQ(m.entry_point(), nullptr);
}

TEST(MemoryModule, AttachRefusalLeavesNothingMapped) {
  clear_events();
  app::MemoryModule m;
  EXPECT_FALSE(m.load_image(read_bytes(FIXTURE_REFUSE)));
  EXPECT_FALSE(m.loaded());
  EXPECT_EQ(events(), "a");  // attached once, never detached
  EXPECT_EQ(m.get_proc("Add"), nullptr);
}

TEST(MemoryModule, ReloadingReplacesTheImage) {
  clear_events();
  app::MemoryModule m;
  ASSERT_TRUE(m.load_image(read_bytes(FIXTURE_ACCEPT)));
  // A second image unloads the first (its detach runs) and its own table answers afterwards.
  ASSERT_TRUE(m.load_image(app::GzipService::plugin_image())) << m.error();
  EXPECT_EQ(events(), "ad");
  EXPECT_EQ(m.get_proc("Add"), nullptr);
  EXPECT_EQ(m.get_proc("12"), m.get_proc("ResetDecompression"));
  EXPECT_NE(m.get_proc("12"), nullptr);

  // Free and load again, many times, alternating images: each load must see its own image even
  // though the system hands out the same descriptor numbers again.
  for (int i = 0; i < 6; ++i) {
    const bool fixture = i % 2 == 0;
    ASSERT_TRUE(m.free_image());
    ASSERT_TRUE(m.load_image(fixture ? read_bytes(FIXTURE_ACCEPT) : app::GzipService::plugin_image())) << i;
    EXPECT_EQ(m.get_proc("Add") != nullptr, fixture) << i;
    EXPECT_EQ(m.get_proc("ResetDecompression") != nullptr, !fixture) << i;
  }

  // A plug-in that stays in memory after unloading keeps its name there; the next image must
  // still be the one that gets loaded.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(m.load_image(read_bytes(FIXTURE_PINNED))) << i;
    EXPECT_NE(m.get_proc("Add"), nullptr);
    ASSERT_TRUE(m.load_image(app::GzipService::plugin_image())) << i;
    EXPECT_EQ(m.get_proc("Add"), nullptr) << i;
    EXPECT_NE(m.get_proc("ResetDecompression"), nullptr) << i;
  }

  // Two modules can hold the same image at once, independently.
  app::MemoryModule other;
  ASSERT_TRUE(other.load_image(app::GzipService::plugin_image()));
  EXPECT_NE(other.get_proc("12"), nullptr);
}

}  // namespace
