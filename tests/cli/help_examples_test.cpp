// Help at every level, found by walking the help itself, and every example that the README and the
// help texts show, run in a shell as a user would run it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "http/running_server.h"
#include "support/cli_runner.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testing_support::CliResult;

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

CliResult cli(const std::string& path, const std::vector<std::string>& more = {}) {
  std::vector<std::string> args = words(path);
  args.insert(args.end(), more.begin(), more.end());
  return testing_support::run_cli(args);
}

// The lines of a help's section: those after its title line, up to the next blank line.
std::vector<std::string> section(const std::string& help, const std::string& title) {
  std::vector<std::string> lines;
  std::istringstream in(help);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (inside && line.empty()) break;
    if (inside) lines.push_back(line);
    if (line == title) inside = true;
  }
  return lines;
}

// The entries of a group's help: the first word of each line that starts two blanks in.
std::vector<std::string> entries(const std::vector<std::string>& lines) {
  std::vector<std::string> names;
  for (const std::string& line : lines) {
    if (line.size() > 2 && line.compare(0, 2, "  ") == 0 && line[2] != ' ') names.push_back(words(line)[0]);
  }
  return names;
}

struct Walk {
  std::set<std::string> commands;  // every path whose help is a command's
  std::set<std::string> groups;
  std::vector<std::string> examples;
};

// Visits a group or command path and, for a group, each of its commands, gathering their examples.
// When thorough, each help is checked to answer -h and --help alike wherever an option may stand,
// and a group to refuse a missing command.
void walk(const std::string& path, Walk& w, bool thorough) {
  if (w.groups.count(path) || w.commands.count(path)) return;
  const CliResult help = cli(path, {"--help"});
  ASSERT_EQ(help.status, 0) << path << ": " << help.err;
  EXPECT_EQ(help.err, "") << path;
  EXPECT_EQ(help.out.rfind("Usage: moheng-cli " + path + " ", 0), 0u) << help.out;
  for (const std::string& e : section(help.out, "Examples:")) w.examples.push_back(e.substr(2));
  const std::vector<std::string> names = entries(section(help.out, "Commands:"));
  if (names.empty()) {
    w.commands.insert(path);
    if (thorough) {
      // -h is the same help, also when asked for after other options.
      const CliResult late = cli(path, {"--gbk", "-h"});
      EXPECT_EQ(late.status, 0) << path;
      EXPECT_EQ(late.out, help.out) << path;
    }
    return;
  }
  w.groups.insert(path);
  for (const std::string& name : names) {
    // A row that answers to several words is reached by each of them.
    std::istringstream alternatives(name);
    for (std::string word; std::getline(alternatives, word, '|');) walk(path + " " + word, w, thorough);
  }
  if (!thorough) return;
  const CliResult short_help = cli(path, {"-h"});
  EXPECT_EQ(short_help.status, 0) << path;
  EXPECT_EQ(short_help.out, help.out) << path;
  // A group without a command is a usage error that shows the group's help on stderr.
  const CliResult bare = cli(path);
  EXPECT_EQ(bare.status, 2) << path;
  EXPECT_EQ(bare.out, "") << path;
  EXPECT_EQ(bare.err, help.out) << path;
}

Walk walk_everything(bool thorough) {
  Walk w;
  const CliResult top = cli("--help");
  EXPECT_EQ(top.status, 0);
  if (thorough) {
    EXPECT_EQ(cli("-h").out, top.out);
  }
  for (const std::string& e : section(top.out, "Examples:")) w.examples.push_back(e.substr(2));
  for (const std::string& group : entries(section(top.out, "Groups and their commands:"))) walk(group, w, thorough);
  return w;
}

TEST(CliHelp, EveryGroupAndCommandAnswersHelp) {
  const Walk w = walk_everything(true);
  // What the command-line contract names, at least, is reachable through the help.
  for (const char* path : {"text", "json", "regex", "cipher", "rsa", "rsa2", "http", "script", "codegen",
                           "codegen cipher"}) {
    EXPECT_TRUE(w.groups.count(path)) << path;
  }
  for (const char* path :
       {"text url-encode", "text digest", "json nodes", "json get", "json path", "regex match", "regex build",
        "cipher encrypt", "cipher decrypt", "cipher search", "cipher precise", "rsa encrypt", "rsa2 encrypt",
        "http send", "http assemble", "http analyze", "script load", "script run", "script format",
        "script jsfuck", "codegen request", "codegen regex", "codegen json", "codegen script",
        "codegen cipher encrypt", "codegen cipher precise", "codegen cipher rsa", "codegen cipher rsa2"}) {
    EXPECT_TRUE(w.commands.count(path)) << path;
  }
}

// -h and --help are help only where an option may stand: as an option's value or after "--" they
// are what the command works on.
TEST(CliHelp, HelpWordsAsValuesAndOperandsAreData) {
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"text", "base64-encode", "--text", "--help"}, "LS1oZWxw\r\n"},
      {{"text", "base64-encode", "--text=-h"}, "LWg=\r\n"},
      {{"regex", "match", "--text", "a-h", "--", "-h"}, "1\t-h\n"},
      {{"json", "get", "--text", "{\"-h\":1}", "--", "-h"}, "1"},
  };
  for (const auto& c : cases) {
    const CliResult r = testing_support::run_cli(c.args);
    EXPECT_EQ(r.status, 0) << c.args[0] << " " << c.args[1] << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[0] << " " << c.args[1];
  }
}

// The README's command-line block.
std::vector<std::string> readme_examples() {
  std::ifstream f(README_PATH);
  std::vector<std::string> lines;
  bool section = false, block = false;
  for (std::string line; std::getline(f, line);) {
    if (line.rfind("## ", 0) == 0) section = line == "## Command line";
    if (!section) continue;
    if (line.rfind("```", 0) == 0) {
      if (block) break;
      block = true;
    } else if (block && !line.empty()) {
      lines.push_back(line);
    }
  }
  return lines;
}

struct Shell {
  int status = -1;
  std::string out, err;
};

std::string slurp(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs one command line with /bin/sh in `dir`, standard input empty.
Shell run_in_shell(const fs::path& dir, const std::string& line) {
  const std::string script = "cd '" + dir.string() + "' || exit 99\n" + line + "\n";
  const std::string out = (dir / ".out").string(), err = (dir / ".err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
  pid_t pid = 0;
  Shell r;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start /bin/sh: " << std::strerror(spawned);
    return r;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = slurp(out);
  r.err = slurp(err);
  return r;
}

// An example that sends a request: its address must be this machine's, where the test's own server
// answers in place of the one the example names; others are not run.
bool sends_outside(const std::string& line) {
  if (line.find("http send") == std::string::npos) return false;
  for (std::size_t at = line.find("://"); at != std::string::npos; at = line.find("://", at + 3)) {
    const std::size_t host = at + 3;
    const std::size_t end = line.find_first_of("/:'\" ", host);
    if (line.substr(host, end - host) != "127.0.0.1") return true;
  }
  return false;
}

TEST(CliExamples, EveryExampleInTheReadmeAndTheHelpRuns) {
  std::vector<std::string> examples = readme_examples();
  ASSERT_FALSE(examples.empty()) << "no command-line block found in " << README_PATH;
  const Walk w = walk_everything(false);
  examples.insert(examples.end(), w.examples.begin(), w.examples.end());

  // A folder with the files the examples name, moheng-cli and the clipboard tool on PATH, and a
  // data directory of its own.
  const fs::path dir = fs::path(::testing::TempDir()) / ("moheng_examples." + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::copy(EXAMPLES_DIR, dir, fs::copy_options::recursive);
  fs::create_symlink(MOHENG_CLI, dir / "bin" / "moheng-cli");
  const char* inherited = std::getenv("PATH");
  const std::string path = (dir / "bin").string() + ":" + (inherited ? inherited : "/usr/bin:/bin");
  setenv("PATH", path.c_str(), 1);
  setenv("MOHENG_DATA_DIR", (dir / "data").c_str(), 1);

  httplib::Server server;
  std::atomic<int> requests{0};
  auto answer = [&requests](const httplib::Request& req, httplib::Response& res) {
    ++requests;
    res.set_header("Set-Cookie", "seen=1; Path=/");
    res.set_content("answered " + req.method + " " + req.path + " " + req.body, "text/plain; charset=utf-8");
  };
  server.Get(".*", answer);
  server.Post(".*", answer);
  http_test::RunningServer running(&server);
  ASSERT_GT(running.port, 0);

  std::set<std::string> seen;
  int ran = 0;
  for (std::string line : examples) {
    if (!seen.insert(line).second) continue;
    if (sends_outside(line)) {
      std::cout << "not run, it would send a request off this machine: " << line << "\n";
      continue;
    }
    const std::string shown = line;
    for (std::size_t at; (at = line.find("127.0.0.1:8080")) != std::string::npos;) {
      line.replace(at, 14, "127.0.0.1:" + std::to_string(running.port));
    }
    const Shell r = run_in_shell(dir, line);
    EXPECT_EQ(r.status, 0) << shown << "\n" << r.err;
    if (line.find(" > ") == std::string::npos) {
      EXPECT_NE(r.out, "") << shown;
    }
    ++ran;
  }
  EXPECT_GT(ran, 30);
  // The request examples reached the server the test started.
  EXPECT_GT(requests.load(), 0);
  fs::remove_all(dir);
}

}  // namespace
