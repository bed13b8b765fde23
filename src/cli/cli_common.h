#pragma once
// What every moheng-cli command shares: reading the input, options, and writing results.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/types.h"

namespace cli {

// One option of a command, as its table declares it: `value` names what follows it in the usage
// ("K"), and is empty for a flag.
struct Option {
  std::string name;
  std::string value;
  std::string help;
};

// The options every command takes: --text T and --gbk.
const std::vector<Option>& common_options();

// The command's arguments after GROUP COMMAND, with simple option parsing. Everything after a lone
// "--" is an operand, even when it starts with "-". Only the options the command's table declares
// (and the common ones) may be asked for: the table is what the help shows, so an option read but
// not declared is a fault of the program, and it stops at once rather than go unlisted.
class Args {
 public:
  Args(std::vector<std::string> args, const std::vector<Option>& declared);
  // True (and removes it) when the flag is present.
  bool flag(const std::string& name);
  // The value after an option (removes both); nullopt when absent. A missing value is a usage error.
  std::optional<std::string> value(const std::string& name);
  // What is left once all options were taken: operands (and any unknown option, which
  // leftover_error reports).
  const std::vector<std::string>& rest() const { return args_; }
  // A usage error message when an unknown option ("-..." left over) remains, else "".
  std::string leftover_error() const;
  bool missing_value() const { return missing_value_; }

 private:
  void check_declared(const std::string& name, bool takes_value) const;

  std::vector<std::string> args_;
  std::size_t options_end_;  // args_ before this index may be options; after it only operands
  const std::vector<Option>* declared_;
  bool missing_value_ = false;
};

struct Io {
  bool gbk = false;              // --gbk: input and output are GBK bytes, unconverted
  std::optional<std::string> text;  // --text T
};

// All of standard input, read in large blocks into memory reserved once when the size is known (a
// file) and doubled while a pipe keeps giving; big buffers ask for large pages. The bytes can be
// taken as a text without a copy.
class RawInput {
 public:
  // False (errno says why) when a read failed; what was read so far stays.
  bool read_stdin();
  std::string_view view() const { return bytes_; }
  std::string take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

// Fills block with the next `size` bytes of standard input (fewer only at its end), for commands
// that work a block at a time. A read error ends the process with status 1 and the reason on stderr.
void read_stdin_block(std::string& block, std::size_t size);
// The size of standard input when it is a file, else 0.
std::size_t stdin_file_size();

// Takes the common options (--gbk, --text) out of args.
Io take_io_options(Args& args);
// The input as GBK text: --text or all of standard input, converted from UTF-8 unless --gbk. A read
// error ends the process with status 1 and the reason on stderr.
Text read_input(const Io& io);
// Converts an option value (UTF-8) to GBK.
Text option_text(const std::string& utf8_value);
// Every byte moheng-cli writes to standard output goes through these, so a failed or short write is
// never lost: once one fails, later writes are skipped and finish_stdout reports it.
void write_stdout(std::string_view bytes);
void flush_stdout();
// A usage text: on stderr when the command line was incomplete, else (asked for) on standard output.
void write_usage(std::string_view text, bool on_stderr);
// Flushes standard output; false, with the reason on stderr, when any write to it failed.
bool finish_stdout();

// Writes a GBK result to standard output (as UTF-8 unless --gbk), nothing added.
void write_output(const Io& io, const Text& text);
// The same for one piece of a result, left in the output buffer: a result written in pieces must be
// cut between characters.
void write_text(const Io& io, std::string_view text);
// Writes a part "== NAME", LF, the text, LF.
void write_part(const Io& io, const std::string& name, const Text& text);
// One row of cells: TAB between, LF at the end; backslash, TAB, CR and LF escaped in cells.
void write_row(const Io& io, const std::vector<Text>& cells);
// A failure message (GBK) as one line on stderr; returns 1.
int fail(const Text& message);
// A usage error on stderr; returns 2.
int usage_error(const std::string& message);

}  // namespace cli
