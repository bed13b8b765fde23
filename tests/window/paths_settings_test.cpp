// Directory helpers and config.ini reading/writing.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>

#include "foundation/file_dialogs.h"
#include "foundation/paths.h"
#include "foundation/settings.h"

namespace fs = std::filesystem;

// Type 0 names the same folder as type 3, and 13 and -1 fall outside the known types and give an
// empty string. Any folder found for types 1 to 12 ends in a slash, but a type with no folder on
// this system may give an empty string.
TEST(Paths, SpecialFolders) {
  EXPECT_EQ(app::special_folder_path(0), app::special_folder_path(3));
  EXPECT_EQ(app::special_folder_path(13), "");
  EXPECT_EQ(app::special_folder_path(-1), "");
  for (int type = 1; type <= 12; ++type) {
    const std::string p = app::special_folder_path(type);
    if (!p.empty()) EXPECT_EQ(p.back(), '/') << "type " << type;
  }
}

TEST(Paths, EnsureDirectoryAppendsSlashAndCreatesChain) {
  QTemporaryDir tmp;
  // Neither folder exists yet, so the call must create the whole chain. It takes the path by
  // reference and rewrites it with a trailing slash.
  std::string path = tmp.path().toStdString() + "/one/two";
  ASSERT_TRUE(app::ensure_directory(path));
  EXPECT_EQ(path, tmp.path().toStdString() + "/one/two/");
  EXPECT_TRUE(fs::is_directory(path));
}

TEST(Paths, RemoveFileByMove) {
  QTemporaryDir tmp;
  const std::string missing = tmp.path().toStdString() + "/nothing-here";
  // A path with nothing at it counts as removed, so the call reports success.
  EXPECT_TRUE(app::remove_file_by_move(missing));

  // A real file is written first, so this call has something to move away and can be checked for
  // being gone afterwards.
  const std::string file = tmp.path().toStdString() + "/VO.V0";
  ASSERT_TRUE(app::write_file(file, "bytes"));
  EXPECT_TRUE(app::remove_file_by_move(file));
  EXPECT_FALSE(fs::exists(file));
}

TEST(Settings, IniReadWriteKeepsOtherEntries) {
  QTemporaryDir tmp;
  const std::string ini = tmp.path().toStdString() + "/config.ini";
  EXPECT_EQ(app::ini_read(ini, "Skin", "ID"), "");
  // ID is written, then a second section is added, then ID is rewritten. The file read at the end
  // shows the rewrite replaced the value inside [Skin] instead of adding a line. Sections are
  // separated by a blank line, and lines end in CRLF.
  ASSERT_TRUE(app::ini_write(ini, "Skin", "ID", "24"));
  ASSERT_TRUE(app::ini_write(ini, "FileName", "FileName", " "));
  ASSERT_TRUE(app::ini_write(ini, "Skin", "ID", "47"));
  EXPECT_EQ(app::ini_read(ini, "skin", "id"), "47");  // names are case-insensitive, as INI files are
  bool found = false;
  EXPECT_EQ(app::ini_read(ini, "FileName", "FileName", &found), " ");  // a single blank is a value
  EXPECT_TRUE(found);
  EXPECT_EQ(app::read_file(ini), "[Skin]\r\nID=47\r\n\r\n[FileName]\r\nFileName= \r\n");
}

TEST(Settings, MakerSettingsHaveReservedDefaultsAndFileOverrides) {
  QTemporaryDir tmp;
  // The data directory is taken from the environment, and reset_data_directory must follow so the
  // new value is used. The end of the test undoes both, so later tests see the usual directory.
  qputenv("MOHENG_DATA_DIR", tmp.path().toUtf8());
  app::reset_data_directory();
  // With no config.ini, each maker setting falls back to its built-in default; SkinServer's
  // default is empty.
  EXPECT_NE(app::maker_setting("Site").find("moheng.example"), std::string::npos);
  EXPECT_EQ(app::maker_setting("SkinServer"), "");
  ASSERT_TRUE(app::config_write("Maker", "Site", "http://127.0.0.1:1/"));
  EXPECT_EQ(app::maker_setting("Site"), "http://127.0.0.1:1/");
  // With no [Script] entry, the limit is the default of 10000 ms.
  EXPECT_EQ(app::script_timeout_ms(), 10000);
  // The time limit is clamped where it is read: nothing else has to guard against its size.
  const std::pair<const char*, int> limits[] = {{"2147483647", app::kMaxScriptTimeoutMs},
                                                {"99999999999999999999999", app::kMaxScriptTimeoutMs},
                                                {"250", 250},
                                                {"0", 10000},
                                                {"-5", 10000},
                                                {"abc", 10000}};
  // Values too large, including one beyond 64 bits, become kMaxScriptTimeoutMs. Zero, negative and
  // non-numeric text give back the default.
  for (const auto& [text, ms] : limits) {
    ASSERT_TRUE(app::config_write("Script", "TimeoutMs", text));
    EXPECT_EQ(app::script_timeout_ms(), ms) << text;
  }
  qunsetenv("MOHENG_DATA_DIR");
  app::reset_data_directory();
}

TEST(Settings, NumbersAreHeldToTheirRanges) {
  // As the cases show, the fields are the default, the lowest value, the highest value, and
  // whether an out-of-range number is moved to the nearest bound (true) or replaced by the default
  // (false).
  const app::NumberRange clamped{10000, 100, 600000, true};
  const app::NumberRange strict{0, 0, 94, false};
  struct Case {
    const char* text;
    long long clamped, strict;
  };
  // Worked example: "95" is above strict's 94, so it gives strict's default 0, and below clamped's
  // 100, so it is raised to 100. " 94x" reads as 94, ignoring the blank and the trailing letter.
  // "0" is only below the range, so clamped gives 100 rather than its default.
  const Case cases[] = {
      {"", 10000, 0},         {"abc", 10000, 0},      {"250", 250, 0},
      {"47", 100, 47},        {" 94x", 100, 94},      {"95", 100, 0},
      {"-5", 100, 0},         {"0", 100, 0},          {"2147483647", 600000, 0},
      {"99999999999999999999999999", 600000, 0},    {"-99999999999999999999999999", 100, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::setting_number(c.text, clamped), c.clamped) << c.text;
    EXPECT_EQ(app::setting_number(c.text, strict), c.strict) << c.text;
  }
}

TEST(FileDialogs, FilterPairsBecomeQtFilters) {
  // Each "label|pattern" pair becomes "label (pattern)", and pairs are joined with ";;".
  EXPECT_EQ(app::qt_filter_from_pairs(QStringLiteral("Js文件(*.js)|*.js|Txt文档(*.txt)|*.txt")),
            QStringLiteral("Js文件(*.js) (*.js);;Txt文档(*.txt) (*.txt)"));
  EXPECT_EQ(app::qt_filter_from_pairs(QString()), QString());
}
