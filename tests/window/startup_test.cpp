// Start-up without a window: the resource pack and the command-line hand-over.
#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <QTemporaryDir>
#include <filesystem>

#include "foundation/paths.h"
#include "foundation/startup.h"
#include "window/main_window.h"

namespace fs = std::filesystem;

namespace {

// Writes a zip with the given (name, content) entries using minizip's writer.
void make_zip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(z, nullptr);
  for (const auto& [name, content] : entries) {
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip64(z, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0), ZIP_OK);
    zipWriteInFileInZip(z, content.data(), static_cast<unsigned>(content.size()));
    zipCloseFileInZip(z);
  }
  zipClose(z, nullptr);
}

}  // namespace

TEST(ResourcePack, FirstStartUnpacksAndLeavesNoZip) {
  QTemporaryDir tmp;
  const std::string dir = tmp.path().toStdString() + "/data/";
  std::string d = dir;
  ASSERT_TRUE(app::ensure_directory(d));
  const std::string pack = app::resource_pack_bytes();
  ASSERT_GT(pack.size(), 100000u);
  app::install_resource_pack(pack, dir);
  EXPECT_TRUE(fs::is_regular_file(dir + "bootstrap/dist/css/bootstrap.min.css"));
  EXPECT_TRUE(fs::is_regular_file(dir + "bootstrap/dist/js/bootstrap.min.js"));
  EXPECT_TRUE(fs::is_directory(dir + "bootstrap/dist/fonts"));
  EXPECT_TRUE(fs::is_regular_file(dir + "bootstrap/logo.png"));
  EXPECT_FALSE(fs::exists(dir + "1.zip"));

  // A second start overwrites what the user changed in the unpacked folder.
  ASSERT_TRUE(app::write_file(dir + "bootstrap/logo.png", "changed"));
  app::install_resource_pack(pack, dir);
  EXPECT_NE(app::read_file(dir + "bootstrap/logo.png"), "changed");
}

TEST(ResourcePack, EntriesOutsideTheFolderAreRefused) {
  QTemporaryDir tmp;
  const std::string dir = tmp.path().toStdString() + "/data/";
  std::string d = dir;
  ASSERT_TRUE(app::ensure_directory(d));
  const std::string zip = tmp.path().toStdString() + "/evil.zip";
  make_zip(zip, {{"ok/inside.txt", "fine"}, {"../outside.txt", "bad"}, {"ok/../../up.txt", "bad"},
                 {"/abs.txt", "bad"}, {"ok/./x/../kept.txt", "kept"}});
  ASSERT_TRUE(app::extract_zip(zip, dir));
  EXPECT_EQ(app::read_file(dir + "ok/inside.txt"), "fine");
  EXPECT_EQ(app::read_file(dir + "ok/kept.txt"), "kept");
  EXPECT_FALSE(fs::exists(tmp.path().toStdString() + "/outside.txt"));
  EXPECT_FALSE(fs::exists(tmp.path().toStdString() + "/up.txt"));
  EXPECT_FALSE(app::extract_zip(tmp.path().toStdString() + "/missing.zip", dir));
}

namespace {

struct HandoverRecord {
  std::vector<std::pair<int, std::string>> opened;
  std::vector<QStringList> started;
  int waits = 0;
};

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
  EXPECT_EQ(app::read_file(dir + "dmbjk.txt"), "6");
  EXPECT_FALSE(fs::exists(dir + "dmbjk1.txt"));
}

TEST(Handover, SevenAndThirteenFilesSpreadOverInstances) {
  QTemporaryDir tmp;
  const std::string dir = tmp.path().toStdString() + "/";
  HandoverRecord r;
  app::run_command_line_handover(files(7), dir, recording_seams(r));
  EXPECT_EQ(r.opened.size(), 6u);
  ASSERT_EQ(r.started.size(), 1u);
  // Names with blanks stay whole because the new instance gets an argument list.
  EXPECT_EQ(r.started[0], QStringList{QStringLiteral("/tmp/my scripts/f7.js")});
  EXPECT_EQ(r.waits, 200);
  EXPECT_EQ(app::read_file(dir + "dmbjk1.txt"), "0");

  HandoverRecord first;
  app::run_command_line_handover(files(13), dir, recording_seams(first));
  ASSERT_EQ(first.started.size(), 1u);
  ASSERT_EQ(first.started[0].size(), 7);
  EXPECT_EQ(first.started[0].front(), QStringLiteral("/tmp/my scripts/f7.js"));
  EXPECT_EQ(first.started[0].back(), QStringLiteral("/tmp/my scripts/f13.js"));

  // The second instance handles files 7 to 13 the same way and hands on file 13.
  std::vector<std::string> second_args;
  for (const QString& a : first.started[0]) second_args.push_back(a.toStdString());
  HandoverRecord second;
  app::run_command_line_handover(second_args, dir, recording_seams(second));
  EXPECT_EQ(second.opened.size(), 6u);
  ASSERT_EQ(second.started.size(), 1u);
  EXPECT_EQ(second.started[0], QStringList{QStringLiteral("/tmp/my scripts/f13.js")});
}

TEST(Handover, FailedStartLeavesTheWaitingMark) {
  QTemporaryDir tmp;
  const std::string dir = tmp.path().toStdString() + "/";
  HandoverRecord r;
  app::run_command_line_handover(files(8), dir, recording_seams(r, false));
  EXPECT_EQ(app::read_file(dir + "dmbjk1.txt"), "1");
  EXPECT_EQ(app::read_file(dir + "dmbjk.txt"), "8");
}
