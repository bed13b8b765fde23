// Start-up without a window: the resource pack and the command-line hand-over.
#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <QTemporaryDir>
#include <filesystem>
#include <set>

#include "codec/qt_text.h"

#include "foundation/paths.h"
#include "foundation/startup.h"
#include "window/main_window.h"

namespace fs = std::filesystem;

namespace {

// A zip made with minizip's writer, as bytes; `method` 0 stores, Z_DEFLATED compresses.
std::string make_zip(const std::vector<std::pair<std::string, std::string>>& entries, int method = Z_DEFLATED) {
  // The archive goes through a file because minizip writes to a path. The bytes are read back
  // before the temporary folder is removed at return.
  QTemporaryDir tmp;
  const std::string path = tmp.path().toStdString() + "/made.zip";
  zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  EXPECT_NE(z, nullptr);
  for (const auto& [name, content] : entries) {
    zip_fileinfo info{};
    // The arguments pass compression level 6 and raw 0, so minizip compresses and computes the
    // checksum itself; method 0 stores the content unchanged.
    EXPECT_EQ(zipOpenNewFileInZip64(z, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, 6, 0), ZIP_OK);
    EXPECT_EQ(zipWriteInFileInZip(z, content.data(), static_cast<unsigned>(content.size())), ZIP_OK);
    EXPECT_EQ(zipCloseFileInZip(z), ZIP_OK);
  }
  EXPECT_EQ(zipClose(z, nullptr), ZIP_OK);
  return app::read_file(path);
}

// Every name under a folder, relative to it (links not followed).
std::set<std::string> tree(const std::string& dir) {
  // The error_code form makes a missing folder give an empty set instead of throwing, and the loop
  // stops at the first error.
  std::set<std::string> names;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); ++it) {
    names.insert(fs::relative(it->path(), dir).string());
  }
  return names;
}

class Unpack : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    // Each test gets its own data folder one level inside a fresh temporary folder. An entry that
    // climbs out would land in that parent, which is where the hostile-archive test looks for it.
    dir_ = tmp_.path().toStdString() + "/data/";
    // A copy is passed because ensure_directory rewrites its argument.
    std::string d = dir_;
    ASSERT_TRUE(app::ensure_directory(d));
  }
  QTemporaryDir tmp_;
  std::string dir_;
};

}  // namespace

TEST_F(Unpack, FirstStartUnpacksFromMemoryAndAgainOverwrites) {
  const std::string pack = app::resource_pack_bytes();
  // This size check makes sure the built-in pack holds real content.
  ASSERT_GT(pack.size(), 100000u);
  // The pack is unpacked straight from memory; the check on 1.zip shows no archive file is left in
  // the folder.
  const app::UnpackResult r = app::install_resource_pack(pack, dir_);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_GT(r.files, 10);
  EXPECT_TRUE(fs::is_regular_file(dir_ + "bootstrap/dist/css/bootstrap.min.css"));
  EXPECT_TRUE(fs::is_regular_file(dir_ + "bootstrap/dist/js/bootstrap.min.js"));
  EXPECT_TRUE(fs::is_directory(dir_ + "bootstrap/dist/fonts"));
  EXPECT_TRUE(fs::is_regular_file(dir_ + "bootstrap/logo.png"));
  EXPECT_FALSE(fs::exists(dir_ + "1.zip"));

  // A second start overwrites what the user changed in the unpacked folder.
  ASSERT_TRUE(app::write_file(dir_ + "bootstrap/logo.png", "changed"));
  ASSERT_TRUE(app::install_resource_pack(pack, dir_).ok);
  EXPECT_NE(app::read_file(dir_ + "bootstrap/logo.png"), "changed");
}

TEST_F(Unpack, NamesOfAnyLengthAndFoldersResolved) {
  // 4,205 bytes of name that come down to one short path.
  std::string long_name;
  while (long_name.size() < 4200) long_name += "./";
  long_name += "a.txt";
  // The long name is 2,100 copies of "./" followed by "a.txt", and it resolves to a.txt.
  // "ok/./x/../kept.txt" resolves to ok/kept.txt. "empty/" is a folder entry: it creates a
  // directory but is not counted, so two files are reported.
  const app::UnpackResult r =
      app::unpack_zip(make_zip({{long_name, "long"}, {"ok/./x/../kept.txt", "kept"}, {"empty/", ""}}), dir_);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.files, 2);
  EXPECT_EQ(app::read_file(dir_ + "a.txt"), "long");
  EXPECT_EQ(app::read_file(dir_ + "ok/kept.txt"), "kept");
  EXPECT_TRUE(fs::is_directory(dir_ + "empty"));
}

// Each hostile or damaged archive is refused with a message and leaves the folder as it was:
// nothing is written before every entry has been read and checked.
TEST_F(Unpack, RefusesHostileAndCorruptArchivesWritingNothing) {
  // Method 0 stores the text as it is, so find reaches the data bytes. XOR 0x20 turns 'h' into
  // 'H', which leaves the stored checksum wrong.
  const std::string stored = make_zip({{"good.txt", "fine"}, {"b.txt", "hello, checksum"}}, 0);
  std::string flipped = stored;
  flipped[flipped.find("hello, checksum")] ^= 0x20;  // the stored data, not a header
  const std::string deflated = make_zip({{"good.txt", "fine"}, {"c.txt", std::string(5000, 'z') + "tail"}});
  std::string broken = deflated;
  broken[broken.find("c.txt") + 5 + 8] ^= 0xff;  // into the compressed stream after the local header
  struct Case {
    const char* what;
    std::string zip;
    const char* message;  // a piece of the message
  };
  // A valid good.txt comes first in each hostile archive, so an empty tree afterwards shows even
  // that earlier entry was not written.
  const Case cases[] = {
      {"climbs out", make_zip({{"good.txt", "fine"}, {"../outside.txt", "bad"}}), "不安全的路径"},
      {"climbs out later", make_zip({{"good.txt", "fine"}, {"ok/../../up.txt", "bad"}}), "不安全的路径"},
      {"absolute", make_zip({{"good.txt", "fine"}, {"/abs.txt", "bad"}}), "不安全的路径"},
      {"one name of 5,000 bytes", make_zip({{"good.txt", "fine"}, {std::string(5000, 'n'), "x"}}), "名称过长"},
      {"33 levels deep", make_zip({{"good.txt", "fine"}, {[] {
                                     // 33 short "d/" levels plus a file name: no single part is
                                     // long, but the depth is refused with the path-too-long
                                     // message.
                                     std::string deep;
                                     for (int i = 0; i < 33; ++i) deep += "d/";
                                     return deep + "f.txt";
                                   }(),
                                                                    "x"}}),
       "路径过长"},
      {"checksum", flipped, "校验和"},
      {"damaged stream", broken, "资源包已损坏"},
      {"cut short", stored.substr(0, stored.size() / 2), "资源包已损坏"},
      {"not a zip", "PK\x03\x04 not really", "资源包已损坏"},
      {"empty", "", "资源包"},
  };
  for (const Case& c : cases) {
    const app::UnpackResult r = app::unpack_zip(c.zip, dir_);
    EXPECT_FALSE(r.ok) << c.what;
    // Errors come back GBK-encoded, so the expected piece is converted to GBK and the error is
    // converted to UTF-8 for printing.
    EXPECT_NE(r.error.find(codec::gbk(c.message)), std::string::npos) << c.what << ": " << codec::utf8(r.error);
    EXPECT_EQ(tree(dir_), std::set<std::string>()) << c.what;
  }
  // Climbing entries would have landed in the temporary folder above the data folder.
  EXPECT_FALSE(fs::exists(tmp_.path().toStdString() + "/outside.txt"));
  EXPECT_FALSE(fs::exists(tmp_.path().toStdString() + "/up.txt"));
  // The same archives before the damage unpack.
  EXPECT_TRUE(app::unpack_zip(stored, dir_).ok);
  EXPECT_TRUE(app::unpack_zip(deflated, dir_).ok);
  // 5000 'z' plus "tail" gives 5004 bytes, so the deflated entry was expanded in full.
  EXPECT_EQ(app::read_file(dir_ + "c.txt").size(), 5004u);
}

TEST_F(Unpack, SizesBeyondTheLimitsAreRefused) {
  // Each limit is set alone on fresh defaults: 1001 bytes against 1000, a total of 2000 against
  // 1500, and 2 entries against 1.
  app::UnpackLimits limits;
  limits.max_entry_bytes = 1000;
  EXPECT_FALSE(app::unpack_zip(make_zip({{"big.txt", std::string(1001, 'b')}}), dir_, limits).ok);
  limits = {};
  limits.max_total_bytes = 1500;
  EXPECT_FALSE(
      app::unpack_zip(make_zip({{"a.txt", std::string(1000, 'a')}, {"b.txt", std::string(1000, 'b')}}), dir_, limits).ok);
  limits = {};
  limits.max_entries = 1;
  EXPECT_FALSE(app::unpack_zip(make_zip({{"a.txt", "a"}, {"b.txt", "b"}}), dir_, limits).ok);
  EXPECT_EQ(tree(dir_), std::set<std::string>());
}

// Links in the data directory are never written through: the pack is refused and what they point
// to stays as it was.
TEST_F(Unpack, NeverWritesThroughSymbolicLinks) {
  const std::string outside = tmp_.path().toStdString() + "/outside/";
  std::string o = outside;
  ASSERT_TRUE(app::ensure_directory(o));
  ASSERT_TRUE(app::write_file(outside + "precious.txt", "keep me"));
  // The pack's bootstrap folder becomes a link to a folder outside, and 1.zip becomes a link to a
  // file outside.
  fs::create_symlink(outside, dir_ + "bootstrap");
  fs::create_symlink(outside + "precious.txt", dir_ + "1.zip");
  const std::string pack = app::resource_pack_bytes();

  app::UnpackResult r = app::install_resource_pack(pack, dir_);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find(codec::gbk("符号链接")), std::string::npos) << codec::utf8(r.error);
  // Only the original file is left outside, so nothing was written through either link.
  EXPECT_EQ(tree(outside), std::set<std::string>{"precious.txt"});
  EXPECT_EQ(app::read_file(outside + "precious.txt"), "keep me");

  // A link to a file, deeper down.
  fs::remove(dir_ + "bootstrap");
  ASSERT_TRUE(app::install_resource_pack(pack, dir_).ok);
  fs::remove(dir_ + "bootstrap/logo.png");
  fs::create_symlink(outside + "precious.txt", dir_ + "bootstrap/logo.png");
  r = app::install_resource_pack(pack, dir_);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(app::read_file(outside + "precious.txt"), "keep me");
  // The refused install leaves the link in place instead of replacing it.
  EXPECT_TRUE(fs::is_symlink(dir_ + "bootstrap/logo.png"));
}

// A file that cannot be put in place (a folder stands in its way) fails with a message and leaves
// no temporary file behind.
TEST_F(Unpack, AFailedWriteLeavesNoPartialFile) {
  // A folder stands where sub/file.txt must go.
  ASSERT_TRUE(fs::create_directories(dir_ + "sub/file.txt/inner"));
  const app::UnpackResult r = app::unpack_zip(make_zip({{"sub/first.txt", "1"}, {"sub/file.txt", "data"}}), dir_);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("sub/file.txt"), std::string::npos) << codec::utf8(r.error);
  // first.txt was already written and stays. The exact listing shows no temporary file is left
  // next to the blocked entry.
  EXPECT_EQ(tree(dir_ + "sub"), (std::set<std::string>{"first.txt", "file.txt", "file.txt/inner"}));
}

namespace {

// Records what the seams receive instead of opening editors or starting processes. waits is the
// total of the requested milliseconds.
struct HandoverRecord {
  std::vector<std::pair<int, std::string>> opened;
  std::vector<QStringList> started;
  int waits = 0;
};

// The lambdas hold r by reference, so the record must outlive every call through the seams.
// start_ok sets what each start attempt reports.
app::HandoverSeams recording_seams(HandoverRecord& r, bool start_ok = true) {
  app::HandoverSeams s;
  s.open_in_editor = [&r](int n, const std::string& p) { r.opened.emplace_back(n, p); };
  s.wait_processing_events = [&r](int ms) { r.waits += ms; };
  s.start_instance = [&r, start_ok](const QString&, const QStringList& args) {
    r.started.push_back(args);
    return start_ok;
  };
  s.executable_path = QStringLiteral("/opt/moheng/moheng");
  return s;
}

std::vector<std::string> files(int n) {
  std::vector<std::string> v;
  // Each name contains a blank, so splitting on blanks would break it.
  for (int i = 1; i <= n; ++i) v.push_back("/tmp/my scripts/f" + std::to_string(i) + ".js");
  return v;
}

}  // namespace

TEST(Handover, SixFilesFillTheEditorsAndStartNothing) {
  QTemporaryDir tmp;
  const std::string dir = tmp.path().toStdString() + "/";
  HandoverRecord r;
  app::run_command_line_handover(files(6), dir, recording_seams(r));
  ASSERT_EQ(r.opened.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(r.opened[i].first, i + 1);
    EXPECT_EQ(r.opened[i].second, files(6)[i]);
  }
  EXPECT_TRUE(r.started.empty());
  // dmbjk.txt holds the number of files given; with six files nothing is handed on, so dmbjk1.txt
  // is never written.
  EXPECT_EQ(app::read_file(dir + "dmbjk.txt"), "6");
  EXPECT_FALSE(fs::exists(dir + "dmbjk1.txt"));
}

TEST(Handover, SevenAndThirteenFilesSpreadOverInstances) {
  QTemporaryDir tmp;
  const std::string dir = tmp.path().toStdString() + "/";
  HandoverRecord r;
  // The seventh file goes to a single new instance as its only argument, after 200 ms of
  // event-processing waits in total. dmbjk1.txt ends as "0" after the start succeeds.
  app::run_command_line_handover(files(7), dir, recording_seams(r));
  EXPECT_EQ(r.opened.size(), 6u);
  ASSERT_EQ(r.started.size(), 1u);
  // Names with blanks stay whole because the new instance gets an argument list.
  EXPECT_EQ(r.started[0], QStringList{QStringLiteral("/tmp/my scripts/f7.js")});
  EXPECT_EQ(r.waits, 200);
  EXPECT_EQ(app::read_file(dir + "dmbjk1.txt"), "0");

  HandoverRecord first;
  // Of 13 files, 1 to 6 are opened here and 7 to 13 all go to one new instance as seven arguments.
  app::run_command_line_handover(files(13), dir, recording_seams(first));
  ASSERT_EQ(first.started.size(), 1u);
  ASSERT_EQ(first.started[0].size(), 7);
  EXPECT_EQ(first.started[0].front(), QStringLiteral("/tmp/my scripts/f7.js"));
  EXPECT_EQ(first.started[0].back(), QStringLiteral("/tmp/my scripts/f13.js"));

  // The second instance handles files 7 to 13 the same way and hands on file 13.
  std::vector<std::string> second_args;
  for (const QString& a : first.started[0]) second_args.push_back(a.toStdString());
  HandoverRecord second;
  // Given the seven handed-on names, the second instance opens f7 to f12 and passes only f13 on.
  app::run_command_line_handover(second_args, dir, recording_seams(second));
  EXPECT_EQ(second.opened.size(), 6u);
  ASSERT_EQ(second.started.size(), 1u);
  EXPECT_EQ(second.started[0], QStringList{QStringLiteral("/tmp/my scripts/f13.js")});
}

TEST(Handover, FailedStartLeavesTheWaitingMark) {
  QTemporaryDir tmp;
  const std::string dir = tmp.path().toStdString() + "/";
  HandoverRecord r;
  // When the start fails, dmbjk1.txt keeps "1" and dmbjk.txt still records all eight files.
  app::run_command_line_handover(files(8), dir, recording_seams(r, false));
  EXPECT_EQ(app::read_file(dir + "dmbjk1.txt"), "1");
  EXPECT_EQ(app::read_file(dir + "dmbjk.txt"), "8");
}
