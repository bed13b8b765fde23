#pragma once
// Runs the built moheng-cli as a whole process, the way scripts and pipelines meet it.
#include <string>
#include <vector>

namespace testing_support {

struct CliResult {
  int status = -1;  // the exit status; -1 when the tool could not run or did not exit by itself
  std::string out;  // standard output, byte for byte
  std::string err;  // standard error
};

// `arguments` is one command line after the program's name, split as the shell splits it (quotes
// work); `input` is standard input. A tool that cannot be started or ends by a signal fails the
// running test.
CliResult run_cli(const std::string& arguments, const std::string& input = "");
// The same with the arguments given one by one, untouched by any shell.
CliResult run_cli(const std::vector<std::string>& arguments, const std::string& input = "");
// The same with standard output opened on `output` (a file, or a device such as /dev/full) instead
// of being collected: `out` stays empty.
CliResult run_cli_writing_to(const std::string& output, const std::string& arguments);

}  // namespace testing_support
