#pragma once
// The command tables: each group lists its commands once, with their options, a description and
// examples, and both the help at every level and the dispatch are made from that list. A new
// command is one row; a new option is one line in its row.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_common.h"

namespace cli {

// What a command's handler gets: the word that chose its row, its options and operands (--text and
// --gbk already taken) and how to read and write.
struct Call {
  std::string word;
  Args& args;
  const Io& io;
};

using Handler = std::function<int(Call&)>;

struct Group;

struct Command {
  std::string name;   // the word that runs it; "encrypt|decrypt" for a row that answers to several
  std::string usage;  // operands and options after the name as the usage shows them; empty: each
                      // option of the row, optional
  std::string about;  // what it does; lines separated by LF
  std::vector<Option> options;
  std::vector<std::string> examples;  // whole shell command lines
  Handler run;
  bool reads_input = true;             // the input is standard input or --text
  std::shared_ptr<const Group> group = nullptr;  // a row that opens a group of its own (codegen cipher)
};

// Options shared by several commands of a group (the request fields), listed once in its help.
struct OptionSet {
  std::string title;
  std::vector<Option> options;
};

struct Group {
  std::string path;   // the words before COMMAND: "cipher", "codegen cipher"
  std::string about;  // one line or a few
  std::vector<Command> commands;
  std::vector<OptionSet> option_sets = {};
  std::string notes = {};  // what every command of the group shares, shown in each of its helps
};

// `options` followed by `more`, for rows that take a shared set and some of their own.
std::vector<Option> joined(const std::vector<Option>& options, std::vector<Option> more);

// The help of a group (every command with its usage and description) and of one command as `word`
// chose it (its usage, every option, the group's notes and the examples).
std::string group_help(const Group& group);
std::string command_help(const Group& group, const Command& command, const std::string& word);

// Runs the command that args (the words after the group's path) name: the group's help with
// -h/--help or (on stderr, status 2) when no command is given, the command's help when -h/--help
// stands where an option may, else the row's handler.
int run_group(const Group& group, std::vector<std::string> args);

}  // namespace cli
