#include "cli/command_table.h"

#include <string_view>

namespace cli {
namespace {

constexpr std::size_t kWidth = 100;      // help lines are laid out to this many columns
constexpr std::size_t kOptionColumn = 26;  // where an option's description starts

bool is_help(const std::string& word) { return word == "-h" || word == "--help"; }

// The columns a UTF-8 text takes in a terminal: a Chinese character takes two.
std::size_t columns(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) {
    if (c < 0x80) ++n;
    else if (c >= 0xE0) n += 2;  // the lead byte of a three- or four-byte sequence
  }
  return n;
}

// Each line of `text` after `indent` spaces, every line ending in LF; a line too long for the
// width is broken at its blanks, and its continuation lines take the same indent.
void append_indented(std::string& out, std::string_view text, std::size_t indent) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    while (indent + columns(line) > kWidth) {
      // The last blank that leaves the piece within the width, else the first blank at all.
      std::size_t cut = std::string_view::npos;
      for (std::size_t i = line.find(' '); i != std::string_view::npos; i = line.find(' ', i + 1)) {
        if (cut != std::string_view::npos && indent + columns(line.substr(0, i)) > kWidth) break;
        cut = i;
      }
      if (cut == std::string_view::npos) break;
      out.append(indent, ' ');
      out.append(line.substr(0, cut));
      out += '\n';
      line.remove_prefix(cut + 1);
    }
    if (!line.empty()) out.append(indent, ' ');
    out.append(line);
    out += '\n';
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// A usage synopsis laid out after `head`: it breaks only before an option, a bracket or a bar, so
// an option stays beside its value; continuation lines start at `indent`.
void append_synopsis(std::string& out, const std::string& head, std::string_view synopsis, std::size_t indent) {
  std::vector<std::string> units;
  std::size_t at = 0;
  while (at < synopsis.size()) {
    std::size_t end = synopsis.find(' ', at);
    if (end == std::string_view::npos) end = synopsis.size();
    const std::string_view token = synopsis.substr(at, end - at);
    const bool starts_unit = units.empty() || token.empty() || std::string_view("-[(|").find(token[0]) != std::string_view::npos;
    if (starts_unit) units.emplace_back(token);
    else units.back().append(" ").append(token);
    at = end + 1;
  }
  std::string line = head;
  for (const std::string& unit : units) {
    if (unit.empty()) continue;
    if (columns(line) + 1 + columns(unit) > kWidth && columns(line) > indent) {
      out += line + '\n';
      line.assign(indent, ' ');
      line += unit;
    } else {
      if (!line.empty() && line.back() != ' ') line += ' ';
      line += unit;
    }
  }
  out += line + '\n';
}

// An option's name and value, as the usage and the option list show it.
std::string option_label(const Option& o) { return o.value.empty() ? o.name : o.name + " " + o.value; }

void append_option(std::string& out, const std::string& label, std::string_view help) {
  std::string line = "  " + label;
  if (help.empty()) {
    out += line + '\n';
    return;
  }
  if (columns(line) + 2 > kOptionColumn) {
    out += line + '\n';
    line.clear();
  }
  line.append(kOptionColumn - columns(line), ' ');
  // The description is laid out at its column, and its first line then joins the label.
  std::string described;
  append_indented(described, help, kOptionColumn);
  out += line;
  out.append(described, kOptionColumn, std::string::npos);
}

// The row's usage; a row that leaves it empty takes only the options it lists, each optional.
std::string synopsis(const Command& c) {
  if (!c.usage.empty()) return c.usage;
  std::string usage;
  for (const Option& o : c.options) usage += (usage.empty() ? "[" : " [") + option_label(o) + "]";
  return usage;
}

std::string common_usage(const Command& c) { return c.reads_input ? "[--text T] [--gbk]" : "[--gbk]"; }

const Command* find_row(const Group& g, const std::string& word) {
  for (const Command& c : g.commands) {
    std::string_view names = c.name;
    while (true) {
      const std::size_t bar = names.find('|');
      if (names.substr(0, bar) == word) return &c;
      if (bar == std::string_view::npos) break;
      names.remove_prefix(bar + 1);
    }
  }
  return nullptr;
}

// True when -h or --help stands where an option may: not as the value of one, nor after "--".
bool asks_for_help(const Command& c, const std::vector<std::string>& args) {
  auto takes_value = [&c](const std::string& word) {
    for (const std::vector<Option>* list : {&c.options, &common_options()}) {
      for (const Option& o : *list) {
        if (o.name == word) return !o.value.empty();
      }
    }
    return false;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--") return false;
    if (is_help(args[i])) return true;
    if (takes_value(args[i])) ++i;
  }
  return false;
}

// The group's rows as the group help lists them; a row that opens a group lists that group's rows.
void append_rows(std::string& out, const Group& g, const std::string& prefix) {
  for (const Command& c : g.commands) {
    if (c.group) {
      append_rows(out, *c.group, prefix + c.name + " ");
      continue;
    }
    // Continuation lines line up after the command's name, or a little in when the name is long.
    const std::size_t name_end = 3 + columns(prefix) + columns(c.name);
    append_synopsis(out, "  " + prefix + c.name, synopsis(c), name_end <= 24 ? name_end : 8);
    append_indented(out, c.about, 6);
  }
}

void append_examples(std::string& out, const std::vector<std::string>& examples) {
  if (examples.empty()) return;
  out += "\nExamples:\n";
  for (const std::string& e : examples) out += "  " + e + '\n';
}

// The first example of every row, nested groups' rows included.
void first_examples(const Group& g, std::vector<std::string>& out) {
  for (const Command& c : g.commands) {
    if (c.group) first_examples(*c.group, out);
    else if (!c.examples.empty()) out.push_back(c.examples.front());
  }
}

}  // namespace

std::vector<Option> joined(const std::vector<Option>& options, std::vector<Option> more) {
  std::vector<Option> all = options;
  all.insert(all.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  return all;
}

std::string group_help(const Group& g) {
  std::string out = "Usage: moheng-cli " + g.path + " COMMAND [OPTIONS]\n";
  append_indented(out, g.about, 0);
  out += "\nCommands:\n";
  append_rows(out, g, "");
  out += "\nEvery command takes --gbk (GBK bytes in and out, unconverted); those that read input take --text T\n"
         "in place of standard input.\n";
  for (const OptionSet& set : g.option_sets) {
    std::string names;
    for (const Option& o : set.options) names += (names.empty() ? "" : " ") + option_label(o);
    out += '\n';
    append_synopsis(out, set.title + ":", names, 2);
  }
  if (!g.notes.empty()) {
    out += '\n';
    append_indented(out, g.notes, 0);
  }
  std::vector<std::string> examples;
  first_examples(g, examples);
  append_examples(out, examples);
  out += "\n'moheng-cli " + g.path + " COMMAND --help' describes one command and each of its options.\n";
  return out;
}

std::string command_help(const Group& g, const Command& c, const std::string& word) {
  std::string out;
  append_synopsis(out, "Usage: moheng-cli " + g.path + " " + word, synopsis(c) + " " + common_usage(c), 4);
  append_indented(out, c.about, 0);
  out += "\nOptions:\n";
  for (const Option& o : c.options) append_option(out, option_label(o), o.help);
  for (const Option& o : common_options()) {
    if (c.reads_input || o.name != "--text") append_option(out, option_label(o), o.help);
  }
  append_option(out, "-h, --help", "this help");
  if (!g.notes.empty()) {
    out += '\n';
    append_indented(out, g.notes, 0);
  }
  append_examples(out, c.examples);
  return out;
}

int run_group(const Group& g, std::vector<std::string> args) {
  if (args.empty() || is_help(args[0])) {
    write_usage(group_help(g), args.empty());
    return args.empty() ? 2 : 0;
  }
  const Command* row = find_row(g, args[0]);
  if (!row) return usage_error("unknown " + g.path + " command: " + args[0]);
  std::string word = std::move(args[0]);
  args.erase(args.begin());
  if (row->group) return run_group(*row->group, std::move(args));
  if (asks_for_help(*row, args)) {
    write_usage(command_help(g, *row, word), false);
    return 0;
  }
  Args options(std::move(args), row->options);
  const Io io = take_io_options(options);
  Call call{std::move(word), options, io};
  return row->run(call);
}

}  // namespace cli
