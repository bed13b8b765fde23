/*
 * Vets a style sheet from the network and returns the first reason to refuse it, or an empty text.
 * skin_sheet_problem first runs whole-text screens: size, unterminated comments, url( and
 * qproperty- anywhere, and forbidden characters. It then hands the comment-free text to Checker,
 * which walks it rule by rule, splitting each rule into selectors and a declaration body.
 * Selectors may use only the listed widget types, sub-controls and states. Each declaration must
 * name a listed property, with a value built from hex colours, bounded numbers with known units,
 * words and the listed colour functions.
 */
#include "preferences/skin_sheet.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "codec/qt_text.h"

namespace app {
namespace {

// The vocabulary of our 94 carried sheets (one template, resources/skins/skin.qss.in); a test
// checks that every carried sheet passes.
constexpr std::string_view kTypes[] = {
    "QWidget",   "QLabel",    "QCheckBox",     "QRadioButton", "QTabWidget",        "QStackedWidget", "QTabBar",
    "QGroupBox", "QPushButton", "QLineEdit",   "QPlainTextEdit", "QTextEdit",       "QSpinBox",       "QComboBox",
    "QAbstractItemView", "QHeaderView", "QScrollBar", "QToolTip", "QMenu",
};
// Names allowed after '::' in a selector, at most one per compound.
constexpr std::string_view kSubControls[] = {
    "pane", "tab", "title", "indicator", "item", "section", "handle", "add-line", "sub-line", "add-page", "sub-page",
};
// Names allowed after ':' or ':!' in a selector.
constexpr std::string_view kStates[] = {
    "disabled", "hover", "selected", "pressed", "checked", "focus", "vertical", "horizontal",
};

// How far a length in a property may go, in pixels.
struct Range {
  // Inclusive bounds, compared against the value after it is converted to pixels.
  double low, high;
};
constexpr Range kBoxRange{0, 64};        // borders, radii, padding, spacing
constexpr Range kOffsetRange{-64, 64};   // margins and the positions of sub-controls
constexpr Range kExtentRange{0, 400};    // widths and heights

struct Property {
  std::string_view name;
  Range range;
};
// Names are matched exactly against the lower-cased declaration name. A range applies only to bare
// numbers outside functions, so 'color: #fff' is never range-checked but 'color: 80' fails the
// 0-64 box range.
constexpr Property kProperties[] = {
    {"background-color", kBoxRange},
    {"color", kBoxRange},
    {"selection-background-color", kBoxRange},
    {"selection-color", kBoxRange},
    {"background", kBoxRange},
    {"spacing", kBoxRange},
    {"border", kBoxRange},
    {"border-bottom", kBoxRange},
    {"border-right", kBoxRange},
    {"border-color", kBoxRange},
    {"border-radius", kBoxRange},
    {"border-top-left-radius", kBoxRange},
    {"border-top-right-radius", kBoxRange},
    {"padding", kBoxRange},
    {"padding-top", kBoxRange},
    {"margin", kOffsetRange},
    {"margin-top", kOffsetRange},
    {"margin-right", kOffsetRange},
    {"top", kOffsetRange},
    {"left", kOffsetRange},
    {"subcontrol-origin", kBoxRange},
    {"subcontrol-position", kBoxRange},
    {"width", kExtentRange},
    {"height", kExtentRange},
    {"min-width", kExtentRange},
    {"min-height", kExtentRange},
};

// Colour and gradient functions are the only ones a value may call.
constexpr std::string_view kFunctions[] = {"qlineargradient", "qradialgradient", "qconicalgradient",
                                           "rgb", "rgba", "hsv", "hsva", "hsl", "hsla"};
// Numbers inside those functions are coordinates, stops and colour parts.
constexpr double kFunctionNumberLimit = 1000;

// Bounds on the shape of a sheet, far above what a real skin needs, so that matching stays cheap.
constexpr int kMaxSelectors = 2000;
// 'QWidget QTabWidget > QTabBar::tab:hover' has three compounds; a fifth type in one selector is
// refused.
constexpr int kMaxCompoundsPerSelector = 4;
// 'qlineargradient(stop:0 rgb(1,2,3))' reaches depth 2; a function nested inside the inner one is
// refused.
constexpr int kMaxFunctionDepth = 2;

template <std::size_t N>
bool listed(const std::string_view (&list)[N], std::string_view name) {
  return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

const Property* find_property(std::string_view name) {
  for (const Property& p : kProperties) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A name as a message shows it: printable ASCII, cut short.
std::string shown(std::string_view s) {
  // A 45-character name shows as its first 40 characters plus '...'; a name of exactly 40
  // characters is shown whole.
  std::string out;
  for (unsigned char c : s) {
    if (out.size() >= 40) {
      out += "...";
      break;
    }
    // Bytes outside printable ASCII, including each byte of a multi-byte character, become '?'.
    out += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
  }
  return out;
}

// A vertical tab is not among these, so it is later refused as a control character.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }
bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// The sheet without its comments (each replaced by a blank); false when a comment never ends.
bool strip_comments(std::string_view sheet, std::string* out) {
  out->clear();
  out->reserve(sheet.size());
  std::size_t i = 0;
  while (i < sheet.size()) {
    if (sheet.compare(i, 2, "/*") == 0) {
      const std::size_t end = sheet.find("*/", i + 2);
      if (end == std::string_view::npos) return false;
      out->push_back(' ');
      i = end + 2;
    } else {
      out->push_back(sheet[i++]);
    }
  }
  return true;
}

class Checker {
 public:
  Text problem;

  void check(std::string_view text) {
    std::size_t i = 0;
    // Each round takes one 'selectors { body }' rule. When only blanks are left the loop ends, so
    // a sheet of nothing but blanks passes.
    while (problem.empty()) {
      while (i < text.size() && is_space(text[i])) ++i;
      if (i >= text.size()) return;
      const std::size_t open = text.find('{', i);
      if (open == std::string_view::npos) return fail_syntax();
      const std::string_view selectors = text.substr(i, open - i);
      // A '}' or ';' before the brace means a stray block end or a declaration outside any rule.
      if (selectors.find_first_of("};") != std::string_view::npos) return fail_syntax();
      const std::size_t close = text.find('}', open + 1);
      if (close == std::string_view::npos) return fail_syntax();
      const std::string_view body = text.substr(open + 1, close - open - 1);
      // The body runs to the first '}', so a '{' inside it would open a nested block, which is
      // refused.
      if (body.find('{') != std::string_view::npos) return fail_syntax();
      check_selectors(selectors);
      if (problem.empty()) check_declarations(body);
      i = close + 1;
    }
  }

 private:
  int selectors_ = 0;

  void fail(const char* what, std::string_view name = {}) {
    // Only the first failure is kept; later calls leave it as it is.
    if (!problem.empty()) return;
    problem = codec::gbk(what);
    if (!name.empty()) problem += codec::gbk("“") + shown(name) + codec::gbk("”");
  }
  void fail_syntax() { fail("无法识别的写法"); }

  void check_selectors(std::string_view list) {
    std::size_t start = 0;
    // Using '<=' lets a trailing comma produce an empty last selector, so 'QLabel,' fails as
    // syntax, while 'QLabel, QMenu' yields two selectors.
    while (problem.empty() && start <= list.size()) {
      std::size_t comma = list.find(',', start);
      if (comma == std::string_view::npos) comma = list.size();
      const std::string_view one = trim(list.substr(start, comma - start));
      if (one.empty()) return fail_syntax();
      if (++selectors_ > kMaxSelectors) return fail("选择器过多");
      check_selector(one);
      start = comma + 1;
    }
  }

  // Widget types joined by blanks or ">", each with at most one sub-control and any states.
  void check_selector(std::string_view s) {
    std::size_t i = 0;
    int compounds = 0;
    while (problem.empty()) {
      if (++compounds > kMaxCompoundsPerSelector) return fail("选择器层级过多", s);
      const std::size_t type_start = i;
      while (i < s.size() && is_name_char(s[i])) ++i;
      const std::string_view type = s.substr(type_start, i - type_start);
      // A listed type must come first, so '*', '.name', '#name' and a bare ':hover' all end here
      // with an empty or unknown type.
      if (type.empty() || !listed(kTypes, type)) return fail("使用了不支持的选择器", s);
      bool sub_control = false;
      while (i < s.size() && s[i] == ':') {
        // '::tab' is a sub-control and ':hover' is a state. A '!' negates a state, as in
        // ':!checked', and is not taken after '::'.
        const bool pseudo_element = i + 1 < s.size() && s[i + 1] == ':';
        i += pseudo_element ? 2 : 1;
        if (!pseudo_element && i < s.size() && s[i] == '!') ++i;
        const std::size_t name_start = i;
        while (i < s.size() && is_name_char(s[i])) ++i;
        const std::string_view name = s.substr(name_start, i - name_start);
        if (pseudo_element) {
          // States may follow the sub-control, as in 'QTabBar::tab:selected', but a second '::' in
          // the same compound is refused.
          if (sub_control || !listed(kSubControls, name)) return fail("使用了不支持的选择器", s);
          sub_control = true;
        } else if (!listed(kStates, name)) {
          return fail("使用了不支持的选择器", s);
        }
      }
      const std::size_t before_gap = i;
      while (i < s.size() && is_space(s[i])) ++i;
      if (i >= s.size()) return;
      if (s[i] == '>') {
        ++i;
        while (i < s.size() && is_space(s[i])) ++i;
      } else if (i == before_gap) {
        return fail("使用了不支持的选择器", s);
      }
    }
  }

  void check_declarations(std::string_view body) {
    std::size_t start = 0;
    while (problem.empty() && start < body.size()) {
      std::size_t end = body.find(';', start);
      if (end == std::string_view::npos) end = body.size();
      const std::string_view declaration = trim(body.substr(start, end - start));
      start = end + 1;
      // Empty pieces, from ';;' or a final ';', are skipped.
      if (declaration.empty()) continue;
      const std::size_t colon = declaration.find(':');
      if (colon == std::string_view::npos) return fail_syntax();
      // Lower-cased so 'Color' matches. The value is everything after the first colon and may
      // itself hold colons inside functions.
      const std::string name = lower(trim(declaration.substr(0, colon)));
      if (name.rfind("qproperty-", 0) == 0) return fail("试图设置控件属性", name);
      const Property* property = find_property(name);
      if (!property) return fail("使用了不支持的属性", name);
      check_value(*property, trim(declaration.substr(colon + 1)));
    }
  }

  // Reads a number with its unit at s[i]; false when it is not one we take.
  bool read_number(std::string_view s, std::size_t& i, double* value, std::string* unit) {
    double sign = 1;
    // A sign is taken only here, so a '-' or '+' with no digits fails below as an out-of-range
    // number.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) sign = s[i++] == '-' ? -1 : 1;
    // Read by hand rather than by the C library, whose decimal point follows the user's locale.
    // Seven digits before the point are far beyond any range below; longer numbers are refused.
    int whole = 0, fraction = 0;
    double number = 0, scale = 1;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
      number = number * 10 + (s[i++] - '0');
      ++whole;
    }
    if (i < s.size() && s[i] == '.') {
      ++i;
      while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        scale /= 10;
        number += (s[i++] - '0') * scale;
        ++fraction;
      }
    }
    // Refuses a sign or point with no digits, more than seven whole digits, or more than six
    // digits after the point. For example, '12.5px' gives 12.5 with unit 'px'.
    if (whole + fraction == 0 || whole > 7 || fraction > 6) return false;
    *value = sign * number;
    // Letters and '%' directly after the digits form the unit, lower-cased, so '1E5' yields 1 with
    // unit 'e' and is refused later.
    const std::size_t unit_start = i;
    while (i < s.size() && (std::isalpha(static_cast<unsigned char>(s[i])) || s[i] == '%')) ++i;
    *unit = lower(s.substr(unit_start, i - unit_start));
    return true;
  }

  void check_value(const Property& property, std::string_view v) {
    if (v.empty()) return fail_syntax();
    int depth = 0;
    std::size_t i = 0;
    while (problem.empty() && i < v.size()) {
      const char c = v[i];
      if (is_space(c)) {
        ++i;
      } else if (c == '#') {
        // A hex colour needs 3, 4, 6 or 8 hex digits and no name character after them: '#fff'
        // passes, while '#12345' and '#fffg' fail.
        std::size_t j = i + 1;
        while (j < v.size() && std::isxdigit(static_cast<unsigned char>(v[j]))) ++j;
        const std::size_t digits = j - i - 1;
        if (digits != 3 && digits != 4 && digits != 6 && digits != 8) return fail("颜色写法无法识别", v);
        if (j < v.size() && is_name_char(v[j])) return fail("颜色写法无法识别", v);
        i = j;
      } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-') {
        const std::size_t start = i;
        double value = 0;
        std::string unit;
        if (!read_number(v, i, &value, &unit)) return fail("数值超出范围", property.name);
        const std::string_view text = v.substr(start, i - start);
        // Inside a function, only plain numbers and percentages within plus or minus 1000 are
        // taken, and they skip the property's range.
        if (depth > 0) {
          if (!(unit.empty() || unit == "%") || value < -kFunctionNumberLimit || value > kFunctionNumberLimit) {
            return fail("数值超出范围", text);
          }
          continue;
        }
        // '12pt' counts as 16 px and '3em' as 48 px, both inside the 0-64 box range, while '5em'
        // is 80 px and fails it.
        double px = value;
        if (unit == "pt") {
          px = value * 4 / 3;
        } else if (unit == "em" || unit == "ex") {
          px = value * 16;
        } else if (!unit.empty() && unit != "px") {
          return fail("尺寸单位无法识别", text);
        }
        if (px < property.range.low || px > property.range.high) {
          problem = codec::gbk("属性“") + std::string(property.name) + codec::gbk("”的尺寸 ") + shown(text) +
                    codec::gbk(" 超出范围");
          return;
        }
      } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
        const std::size_t start = i;
        while (i < v.size() && is_name_char(v[i])) ++i;
        const std::string_view word = v.substr(start, i - start);
        if (word.size() > 40) return fail("无法识别的写法", word);
        // Only a name directly followed by '(' opens a function, and it must be listed, matched
        // case-insensitively. Any other word, such as 'solid', passes unchecked, and a '(' after a
        // blank falls to the last branch.
        if (i < v.size() && v[i] == '(') {
          if (!listed(kFunctions, lower(word))) return fail("使用了不支持的函数", word);
          if (++depth > kMaxFunctionDepth) return fail_syntax();
          ++i;
        }
      } else if (c == ')') {
        // A ')' with no open function is refused.
        if (--depth < 0) return fail_syntax();
        ++i;
      } else if (c == ',') {
        ++i;
      } else if (c == ':' && depth > 0) {
        ++i;
      } else {
        return fail_syntax();
      }
    }
    // A function left open at the end, as in 'rgb(1,2,3', is refused.
    if (problem.empty() && depth != 0) fail_syntax();
  }
};

}  // namespace

Text skin_sheet_problem(std::string_view sheet) {
  // The message states the 256 KiB bound as text, matching kMaxSkinSheetBytes.
  if (sheet.size() > kMaxSkinSheetBytes) {
    return codec::gbk("皮肤表过大（") + std::to_string(sheet.size()) + codec::gbk(" 字节，上限 256 KiB）");
  }
  std::string text;
  if (!strip_comments(sheet, &text)) return codec::gbk("注释没有结束");
  // These two are named on their own: they are what a hostile sheet is after.
  const std::string folded = lower(text);
  // Folding case catches 'URL(' and 'QProperty-' as well.
  if (folded.find("url(") != std::string::npos) return codec::gbk("引用了文件或网址（url）");
  if (folded.find("qproperty-") != std::string::npos) return codec::gbk("试图设置控件属性（qproperty-）");
  // Runs on the comment-free text, so quotes or non-ASCII inside comments are allowed; the first
  // offending byte decides the message.
  for (unsigned char c : text) {
    if (c == '\\') return codec::gbk("含有转义字符");
    if (c == '"' || c == '\'') return codec::gbk("含有引号");
    if (c == '@') return codec::gbk("含有 @ 规则");
    if (c >= 0x80) return codec::gbk("注释以外含有非 ASCII 字符");
    if ((c < 0x20 && !is_space(static_cast<char>(c))) || c == 0x7f) return codec::gbk("含有控制字符");
  }
  Checker checker;
  checker.check(text);
  return checker.problem;
}

}  // namespace app
