#pragma once
// How a plug-in carried inside the program publishes its functions to MemoryModule (C and C++).
//
// A plug-in is an ordinary ELF shared object of this machine, built by the project, linked with
// -fvisibility=hidden so that only its exports are visible.
//
// * Calling convention: every function that the program calls through call_export has the type
//   moheng_export_fn — ten pointer-sized integer arguments and a pointer-sized result. Declare it
//   with MOHENG_EXPORT(Name) { ... } and read the arguments a1 … a10 (unused ones arrive as 0).
//   Addresses travel whole in these arguments: pointer-sized slots are what lets a 64-bit process
//   pass a buffer's address at all. Out-parameters are addresses of intptr_t variables.
// * By name: MemoryModule::get_proc finds any exported function of the plug-in itself by its
//   exact, case-sensitive name (never a symbol of the libraries the plug-in links against).
// * By ordinal: a plug-in that wants ordinals defines
//       extern "C" MOHENG_EXPORT_DATA const MohengExportTable moheng_export_table = {...};
//   ordinal n names functions[n - ordinal_base]; a null entry is an ordinal with nothing behind it.
// * Optional hooks in the same table: attach() runs right after loading (0 refuses the load, which
//   then fails and leaves nothing loaded) and detach() runs before unloading. They are the
//   plug-in's entry point (MemoryModule::entry_point gives attach when it is set).
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef intptr_t (*moheng_export_fn)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                                     intptr_t, intptr_t, intptr_t);

#define MOHENG_EXPORT_MAGIC 0x4D48454Bu /* "MHEK" */
#define MOHENG_EXPORT_TABLE_SYMBOL "moheng_export_table"

typedef struct MohengExportTable {
  uint32_t magic;                     /* MOHENG_EXPORT_MAGIC */
  uint32_t ordinal_base;              /* ordinal of functions[0] */
  uint32_t count;                     /* entries in functions */
  const moheng_export_fn* functions;  /* by ordinal; null entries are unused ordinals */
  intptr_t (*attach)(void);           /* optional: 0 refuses the load */
  void (*detach)(void);               /* optional */
} MohengExportTable;

#ifdef __cplusplus
}
#define MOHENG_EXPORT_LINKAGE extern "C" __attribute__((visibility("default")))
#else
#define MOHENG_EXPORT_LINKAGE __attribute__((visibility("default")))
#endif

#define MOHENG_EXPORT_DATA __attribute__((visibility("default")))
#define MOHENG_EXPORT(name)                                                                                \
  MOHENG_EXPORT_LINKAGE intptr_t name(intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5, \
                                      intptr_t a6, intptr_t a7, intptr_t a8, intptr_t a9, intptr_t a10)
