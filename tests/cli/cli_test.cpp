// moheng-cli's own frame: help, version and usage errors.
#include <gtest/gtest.h>

#include <string>

#include "support/cli_runner.h"

namespace {

using Result = testing_support::CliResult;

Result run(const std::string& args) { return testing_support::run_cli(args); }

}  // namespace

TEST(Cli, HelpVersionAndUsageErrors) {
  Result help = run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("moheng-cli GROUP COMMAND"), std::string::npos);
  for (const char* group : {"text", "json", "regex", "cipher", "rsa", "rsa2", "http", "script", "codegen"}) {
    EXPECT_NE(help.out.find(std::string("  ") + group), std::string::npos) << group;
  }
  Result version = run("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "moheng-cli 2.1.0\n");
  // With no arguments, or with an unknown group, the exit status is 2, the usage-error code.
  EXPECT_EQ(run("").status, 2);
  EXPECT_EQ(run("nosuchgroup").status, 2);
  // Unknown commands are reported at each depth, under the nested "codegen cipher" path as well as
  // under the top-level groups.
  for (const char* path : {"codegen", "codegen cipher", "text"}) {
    const Result unknown = run(std::string(path) + " no-such-command");
    EXPECT_EQ(unknown.status, 2) << path;
    EXPECT_EQ(unknown.err, "moheng-cli: unknown " + std::string(path) + " command: no-such-command\n");
  }
}
