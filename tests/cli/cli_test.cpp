// moheng-cli's own frame: help, version and usage errors.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct Result {
  int status;
  std::string out;
};

Result run(const std::string& args) {
  std::string cmd = std::string(MOHENG_CLI) + " " + args + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  Result r{-1, {}};
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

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
  EXPECT_EQ(run("").status, 2);
  EXPECT_EQ(run("nosuchgroup").status, 2);
  EXPECT_EQ(run("codegen nosuchsubject").status, 2);
}
