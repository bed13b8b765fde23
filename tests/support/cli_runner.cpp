/*
 * Runs the command-line tool as a child process and collects what it wrote. spawn writes the input
 * to a temporary file and uses posix_spawn file actions to point the child's standard input,
 * output and error at files. It then waits for the child and reads the files back into a
 * CliResult. A failure to start, a lost wait or an end by signal becomes a test failure. The
 * run_cli forms either hand one argument string to /bin/sh or pass an argument vector directly,
 * and run_cli_writing_to sends standard output to a given file instead.
 */
#include "support/cli_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace testing_support {
namespace {

// Standard input, output and error go through files so that no pipe can fill up and stall either side.
struct TempFiles {
  std::string in, out, err;
  TempFiles() {
    // Tests of one binary run as separate processes beside each other, so the names carry the process id.
    const std::string base = ::testing::TempDir() + "moheng_cli." + std::to_string(getpid()) + ".";
    in = base + "in";
    out = base + "out";
    err = base + "err";
  }
  // The files are removed when spawn returns, after their contents have been read.
  ~TempFiles() {
    std::remove(in.c_str());
    std::remove(out.c_str());
    std::remove(err.c_str());
  }
};

// Returns the file's bytes. A file that cannot be opened gives empty text.
std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string describe(const std::vector<std::string>& argv) {
  std::string d;
  for (const std::string& a : argv) d += (d.empty() ? "" : " ") + a;
  return d;
}

// When output is given, standard output goes to that file and r.out is left empty.
CliResult spawn(const std::vector<std::string>& argv, const std::string& input, const std::string& output = "") {
  CliResult r;
  TempFiles files;
  {
    std::ofstream in(files.in, std::ios::binary);
    in << input;
    // The stream state after writing shows whether the input reached the file.
    if (!in) {
      ADD_FAILURE() << "cannot write the input file " << files.in;
      return r;
    }
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, files.in.c_str(), O_RDONLY, 0);
  const std::string& out = output.empty() ? files.out : output;
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, files.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // args[0] is used as a path without a PATH search. The child inherits this process's
  // environment. posix_spawn returns an error number rather than setting errno.
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << args[0] << ": " << std::strerror(spawned);
    return r;
  }
  int status = 0;
  pid_t waited;
  // waitpid is retried while a signal interrupts it.
  while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  // The output is read before the exit is checked, so the error text can go into the failure
  // message when the child was killed.
  if (output.empty()) r.out = slurp(files.out);
  r.err = slurp(files.err);
  if (waited != pid) {
    ADD_FAILURE() << "lost the process of " << describe(argv) << ": " << std::strerror(errno);
  } else if (!WIFEXITED(status)) {
    ADD_FAILURE() << describe(argv) << " did not exit by itself (signal "
                  << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ")\n" << r.err;
  } else {
    r.status = WEXITSTATUS(status);
  }
  return r;
}

}  // namespace

// The tool path is single-quoted, while the argument string is left unquoted for the shell to
// split.
CliResult run_cli(const std::string& arguments, const std::string& input) {
  // The shell only splits the line; `exec` makes the tool itself the process whose end is checked.
  return spawn({"/bin/sh", "-c", std::string("exec '") + MOHENG_CLI + "' " + arguments}, input);
}

CliResult run_cli(const std::vector<std::string>& arguments, const std::string& input) {
  std::vector<std::string> argv{MOHENG_CLI};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return spawn(argv, input);
}

CliResult run_cli_writing_to(const std::string& output, const std::string& arguments) {
  // The tool gets empty input.
  return spawn({"/bin/sh", "-c", std::string("exec '") + MOHENG_CLI + "' " + arguments}, "", output);
}

}  // namespace testing_support
