#include "script/deobfuscate.h"

#include <algorithm>
#include <regex>
#include <set>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include "codec/qt_text.h"
#include "script/browser_env.h"
#include "script/js_scan.h"
#include "script/script_engine.h"

namespace script {
namespace {

using js::npos;

// Converts a UTF-8 literal to GBK Text, the form that layer names and log lines use.
Text g(const char* utf8) { return codec::gbk(utf8); }

// What bounds every decoding step: the time limit, and the run's stop (the page's 停止).
struct Limits {
  int time_limit_ms;
  const StopSignal* stop;
};

// A fresh engine for one decoding step: nothing of the script survives it.
struct DecodeEngine {
  ScriptEngine engine;
  // The limits are set before any code runs, so even a setup statement is bounded.
  explicit DecodeEngine(const Limits& limits) {
    engine.set_time_limit_ms(limits.time_limit_ms);
    engine.set_stop_signal(limits.stop);
  }
};

// The leading side is skipped by js::skip_blanks. The trailing side drops only space, tab, CR and
// LF.
std::string trim(const std::string& s) {
  const size_t a = js::skip_blanks(s, 0);
  size_t b = s.size();
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
  return s.substr(a, b - a);
}

// Reads an identifier at i; "" when none starts there.
std::string ident_at(const std::string& s, size_t i) {
  size_t e = i;
  while (e < s.size() && js::ident_char(static_cast<unsigned char>(s[e]))) ++e;
  // A run that starts with a digit is not an identifier, so "0x1f" gives "".
  if (e == i || (s[i] >= '0' && s[i] <= '9')) return {};
  return s.substr(i, e - i);
}

// The identifier that ends at index `last` (inclusive); "" when none.
std::string ident_before(const std::string& s, size_t last) {
  if (last == npos || !js::ident_char(static_cast<unsigned char>(s[last]))) return {};
  // Walks back to the start of the run and reuses ident_at, so a run that begins with a digit also
  // gives "".
  size_t b = last + 1;
  while (b > 0 && js::ident_char(static_cast<unsigned char>(s[b - 1]))) --b;
  return ident_at(s, b);
}

// ---- eval(…) and Function(…)() around an encoded payload ---------------------------------------

// Whether an argument is a packer's decoder called on its payload: function with six parameters.
bool is_packer(const std::string& arg) {
  // Needs an optional "(", then "function(" with exactly six comma-separated names:
  // "function(p,a,c,k,e,d)" matches, but five names do not.
  static const std::regex head(R"(^\s*\(?\s*function\s*\(\s*[\w$]+\s*(,\s*[\w$]+\s*){5}\))");
  return std::regex_search(arg, head);
}

// The packer's radix: the second argument of the call after the decoder's body.
std::string packer_radix(const std::string& arg) {
  const size_t brace = arg.find('{');
  if (brace == npos) return {};
  // The call that follows the body may come after a ")" that closes a decoder written in
  // parentheses, which is skipped.
  const size_t body_end = js::match_close(arg, brace);
  if (body_end == npos) return {};
  size_t call = js::skip_blanks(arg, body_end + 1);
  if (call < arg.size() && arg[call] == ')') call = js::skip_blanks(arg, call + 1);
  if (call >= arg.size() || arg[call] != '(') return {};
  const size_t close = js::match_close(arg, call);
  if (close == npos) return {};
  const std::vector<std::string> args = js::split_arguments(arg.substr(call + 1, close - call - 1));
  // For a call such as "('…',62,…)" this gives "62".
  return args.size() >= 2 ? trim(args[1]) : std::string();
}

// Whether an argument only decodes text: string literals, numbers, "+", "," and brackets, and the
// decoding functions. Anything else is left alone.
bool decodes_only(const std::string& arg, bool* uses_atob) {
  // Only these identifiers may appear. Any other name makes the argument more than a decoder, and
  // the call is left alone.
  static const std::set<std::string> allowed = {"unescape", "decodeURIComponent", "decodeURI", "atob",
                                                "String", "fromCharCode", "window"};
  bool has_text = false;
  for (size_t i = 0; i < arg.size();) {
    const char c = arg[i];
    if (c == '\'' || c == '"') {
      const size_t e = js::string_end(arg, i);
      if (e == npos) return false;
      has_text = true;
      i = e;
    } else if (js::ident_char(static_cast<unsigned char>(c)) && !(c >= '0' && c <= '9')) {
      const std::string w = ident_at(arg, i);
      if (w.empty() || !allowed.count(w)) return false;
      if (w == "atob") *uses_atob = true;
      if (w == "fromCharCode") has_text = true;
      i += w.size();
    } else if ((c >= '0' && c <= '9') || std::string(" \t\r\n+(),.xXabcdefABCDEF").find(c) != std::string::npos) {
      ++i;
    } else {
      return false;
    }
  }
  // At least one string literal or fromCharCode is required, so an argument of numbers alone is
  // not run.
  return has_text;
}

Text encoded_name(const std::string& arg, const char* wrapper) {
  const std::string w = wrapper;
  // The first check that fits chooses the label. An argument that uses both unescape and atob is
  // labelled as URL-encoded.
  if (arg.find("unescape") != npos || arg.find("decodeURI") != npos) return g("URL编码的") + w;
  if (arg.find("atob") != npos) return g("Base64编码的") + w;
  if (arg.find("fromCharCode") != npos) return g("字符编码的") + w;
  if (arg.find("\\x") != npos || arg.find("\\u") != npos) return g("转义字符串的") + w;
  return g("字符串") + w;
}

std::optional<std::string> evaluate_string(const std::string& expression, const Limits& limits, bool with_atob) {
  DecodeEngine d(limits);
  // atob exists only once the browser environment prelude is installed, so the prelude is
  // installed only when the argument uses atob. If installing it fails, the result is nullopt.
  if (with_atob && !d.engine.install_environment(browser_env_prelude(BrowserEnvOptions{}, Text()))) return std::nullopt;
  // The parentheses make the argument a single expression. The newline before ")" stops a trailing
  // line comment from swallowing it.
  return d.engine.eval_string_utf8("(" + expression + "\n)");
}

bool eval_layer(const std::string& s, const Limits& limits, DeobfuscationLayer& out) {
  // Scans every byte for a whole-word eval or Function. The first call that decodes ends the scan,
  // and later calls are left for the next layer.
  for (size_t i = 0; i < s.size(); ++i) {
    const bool is_eval = js::word_at(s, i, "eval");
    const bool is_function = !is_eval && js::word_at(s, i, "Function");
    if (!is_eval && !is_function) continue;
    // 4 and 8 are the lengths of "eval" and "Function".
    const size_t open = js::skip_blanks(s, i + (is_eval ? 4 : 8));
    if (open >= s.size() || s[open] != '(') continue;
    const size_t close = js::match_close(s, open);
    if (close == npos) continue;
    const std::string arg = s.substr(open + 1, close - open - 1);
    size_t start = i;
    size_t end = close + 1;
    std::string call_args;
    if (is_function) {
      // Function(body)(…): the body is the payload; a Function that is not called is left alone.
      const size_t call = js::skip_blanks(s, end);
      if (call >= s.size() || s[call] != '(') continue;
      const size_t call_close = js::match_close(s, call);
      if (call_close == npos) continue;
      call_args = trim(s.substr(call + 1, call_close - call - 1));
      end = call_close + 1;
      const size_t before = js::prev_nonblank(s, i);
      // before is the last letter of "new", so start moves two bytes back to its "n". The whole
      // "new Function(…)(…)" is then replaced.
      if (before != npos && ident_before(s, before) == "new") start = before - 2;
    } else {
      const size_t dot = js::prev_nonblank(s, i);
      if (dot != npos && s[dot] == '.') {
        const std::string owner = ident_before(s, js::prev_nonblank(s, dot));
        // A dotted eval is taken only on window, self or globalThis. For example, "obj.eval(" is
        // skipped.
        if (owner != "window" && owner != "self" && owner != "globalThis") continue;
        // start moves to the first character of the owner name, so "window.eval(…)" is replaced
        // whole.
        start = js::prev_nonblank(s, dot) + 1 - owner.size();
      }
    }
    bool uses_atob = false;
    const bool packer = is_eval && is_packer(arg);
    // A packer call is run as it stands. Any other argument must pass decodes_only.
    if (!packer && !decodes_only(arg, &uses_atob)) continue;
    // A Function given more than one argument (parameters and then a body) is not handled here.
    if (is_function && js::split_arguments(arg).size() != 1) continue;
    const std::optional<std::string> decoded = evaluate_string(arg, limits, uses_atob);
    // A failed or empty decoding skips this call, and the scan goes on.
    if (!decoded || decoded->empty()) continue;
    std::string replacement = *decoded;
    // A top-level return would not parse, so a body that contains "return", or one that was called
    // with arguments, becomes an immediately called function that receives those arguments.
    if (is_function && (!call_args.empty() || !js::occurrences(replacement, "return").empty()))
      replacement = "(function () {\n" + replacement + "\n})(" + call_args + ")";
    // Everything from start to end is replaced, including any owner, "new" and the trailing call.
    out.text = s.substr(0, start) + replacement + s.substr(end);
    if (packer) {
      const std::string radix = packer_radix(arg);
      // For example, a radix of "62" gives a name ending in "，base62）".
      out.name = g("eval打包（packer") + (radix.empty() ? Text() : g("，base") + radix) + g("）");
    } else {
      out.name = encoded_name(arg, is_eval ? "eval" : "Function");
    }
    return true;
  }
  return false;
}

// ---- character-art encoders: their last call is caught instead of run -------------------------

// Runs before an encoder's text: the Function constructor (however it is reached) and eval keep
// the code they are given instead of running it. A body that only returns a string literal is
// built for real, since the encoders assemble their payload with one.
constexpr char kCatchingPreamble[] = R"js((function (global) {
  var RealFunction = Function;
  var caught = [];
  var literalOnly = /^\s*return\s*(["'])(?:\\[\s\S]|(?!\1)[^\\\r\n])*\1\s*;?\s*$/;
  function Catching() {
    var body = arguments.length ? String(arguments[arguments.length - 1]) : '';
    // Legacy octal escapes become \u ones first: the system engine refuses them.
    if (literalOnly.test(body)) return RealFunction(body.replace(/\\([0-3][0-7]{0,2}|[4-7][0-7]?|[\s\S])/g, function (m, e) {
      return /^[0-7]/.test(e) ? '\\u' + ('000' + parseInt(e, 8).toString(16)).slice(-4) : m;
    }));
    caught.push(body);
    return function () {};
  }
  Object.defineProperty(RealFunction.prototype, 'constructor', { value: Catching, writable: true, configurable: true });
  global.Function = Catching;
  global.eval = function (code) { caught.push(String(code)); };
  Object.defineProperty(global, '__mohengCaught__', { value: caught });
})(this);
)js";

bool art_layer(const std::string& s, const Limits& limits, DeobfuscationLayer& out) {
  // Matches a text that begins like "X = ~[]; X = {___: ++X", with the same name used in each
  // place.
  static const std::regex jj(R"(^\s*([\w$]+)\s*=\s*~\s*\[\s*\]\s*;\s*\1\s*=\s*\{\s*___\s*:\s*\+\+\s*\1)");
  const bool is_jj = std::regex_search(s, jj);
  // "ﾟωﾟﾉ" and "ﾟДﾟ" written as UTF-8 bytes.
  const bool is_aa = s.find("\xef\xbe\x9f\xcf\x89\xef\xbe\x9f\xef\xbe\x89") != npos &&
                     s.find("\xef\xbe\x9f\xd0\x94\xef\xbe\x9f") != npos;
  if (!is_jj && !is_aa) return false;
  DecodeEngine d(limits);
  // The preamble must be installed before the encoder runs. If it fails, no layer is reported.
  if (!d.engine.execute_statement_utf8(kCatchingPreamble)) return false;
  d.engine.execute_statement_utf8(s);  // the encoder's last call fails harmlessly on the stand-in
  // Takes the last caught body, because the encoder's final Function or eval call carries the
  // payload.
  const auto payload = d.engine.eval_string_utf8("__mohengCaught__.length ? __mohengCaught__[__mohengCaught__.length - 1] : undefined");
  if (!payload || payload->empty()) return false;
  out.text = *payload;
  out.name = is_jj ? Text("JJencode") : Text("AAencode");
  return true;
}

// ---- string arrays ------------------------------------------------------------------------------

struct Span {
  size_t start = 0;
  size_t end = 0;  // one past
};

// A function declaration at i ("function NAME(params) { body }").
struct FunctionDecl {
  std::string name;
  std::string params;
  Span span;
  // The position of the body's "{".
  size_t body_open = 0;
};

std::optional<FunctionDecl> function_at(const std::string& s, size_t i) {
  // word_at requires "function" as a whole word at i.
  if (!js::word_at(s, i, "function")) return std::nullopt;
  FunctionDecl f;
  size_t p = js::skip_blanks(s, i + 8);
  f.name = ident_at(s, p);
  // A function without a name is not a declaration and is rejected.
  if (f.name.empty()) return std::nullopt;
  p = js::skip_blanks(s, p + f.name.size());
  if (p >= s.size() || s[p] != '(') return std::nullopt;
  const size_t pclose = js::match_close(s, p);
  if (pclose == npos) return std::nullopt;
  f.params = s.substr(p + 1, pclose - p - 1);
  f.body_open = js::skip_blanks(s, pclose + 1);
  if (f.body_open >= s.size() || s[f.body_open] != '{') return std::nullopt;
  const size_t bclose = js::match_close(s, f.body_open);
  if (bclose == npos) return std::nullopt;
  // The span runs from "function" to just past the closing brace.
  f.span = {i, bclose + 1};
  return f;
}

std::vector<FunctionDecl> all_functions(const std::string& s) {
  std::vector<FunctionDecl> out;
  // Every occurrence is tried, so declarations nested inside other functions are included too.
  for (size_t i : js::occurrences(s, "function"))
    if (auto f = function_at(s, i)) out.push_back(*f);
  return out;
}

bool mentions(const std::string& s, const Span& span, const std::string& name) {
  return !js::occurrences(s.substr(span.start, span.end - span.start), name).empty();
}

// Arguments made of literals only: numbers, strings and arithmetic on them.
bool literal_arguments(const std::string& args) {
  for (size_t i = 0; i < args.size();) {
    const char c = args[i];
    if (c == '\'' || c == '"') {
      const size_t e = js::string_end(args, i);
      if (e == npos) return false;
      i = e;
    } else if ((c >= '0' && c <= '9') || std::string(" \t\r\n+-*/%(),.xXabcdefABCDEF~!").find(c) != std::string::npos) {
      ++i;
    } else {
      return false;
    }
  }
  // Empty arguments also pass, so "D()" counts as a literal call.
  return true;
}

// The string-array function of the current obfuscators: function A(){var x=[…];A=function(){return x;};return A();}.
std::optional<FunctionDecl> find_array_function(const std::string& s, const std::vector<FunctionDecl>& fns) {
  static const std::regex head(R"(^\{\s*(var|const|let)\s+[\w$]+\s*=\s*\[)");
  for (const FunctionDecl& f : fns) {
    // The array function takes no parameters.
    if (!trim(f.params).empty()) continue;
    const std::string body = s.substr(f.body_open, f.span.end - f.body_open);
    if (!std::regex_search(body, head)) continue;
    static const std::regex reassigned(R"([\w$]+\s*=\s*function\s*\(\s*\)\s*\{\s*return\s+[\w$]+\s*;?\s*\})");
    // The body must mention the function's own name and reassign a name to "function(){return
    // x;}".
    if (body.find(f.name) != npos && std::regex_search(body, reassigned)) return f;
  }
  return std::nullopt;
}

// The older form: a top-level "var A = ['…', …];" of string literals only.
std::optional<std::pair<std::string, Span>> find_array_variable(const std::string& s) {
  // The first item must be a string literal, and the keyword must sit at the text's start or after
  // ";" or a blank.
  static const std::regex decl(R"((^|[;\s])(var|const|let)\s+([\w$]+)\s*=\s*\[\s*['"])");
  for (std::sregex_iterator it(s.begin(), s.end(), decl), end; it != end; ++it) {
    // The span starts at the keyword (group 2), so the separator before it stays.
    const size_t start = static_cast<size_t>(it->position(2));
    const size_t open = s.find('[', static_cast<size_t>(it->position(3)));
    const size_t close = js::match_close(s, open);
    if (close == npos) continue;
    const std::vector<std::string> items = js::split_arguments(s.substr(open + 1, close - open - 1));
    // The list needs at least two items, and each must have a literal value.
    if (items.size() < 2) continue;
    bool strings = true;
    for (const std::string& item : items) strings = strings && js::literal_value(item).has_value();
    if (!strings) continue;
    size_t e = js::skip_blanks(s, close + 1);
    // A trailing ";" is removed along with the declaration.
    if (e < s.size() && s[e] == ';') ++e;
    return std::make_pair(it->str(3), Span{start, e});
  }
  return std::nullopt;
}

// The self-rotating call that shuffles the array before use: (function(a, b){…}(A, 0x…)).
std::optional<Span> find_rotation(const std::string& s, const std::string& array) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '(') continue;
    const size_t fn = js::skip_blanks(s, i + 1);
    if (!js::word_at(s, fn, "function")) continue;
    size_t p = js::skip_blanks(s, fn + 8);
    if (p >= s.size() || s[p] != '(') continue;
    const size_t pclose = js::match_close(s, p);
    if (pclose == npos) continue;
    const size_t body = js::skip_blanks(s, pclose + 1);
    if (body >= s.size() || s[body] != '{') continue;
    const size_t bclose = js::match_close(s, body);
    if (bclose == npos) continue;
    size_t call = js::skip_blanks(s, bclose + 1);
    bool outer_closed = false;
    // Both "(function(…){…})(A, n)" and "(function(…){…}(A, n))" are accepted. The outer ")" comes
    // before the call in the first form and after it in the second.
    if (call < s.size() && s[call] == ')') {
      outer_closed = true;
      call = js::skip_blanks(s, call + 1);
    }
    if (call >= s.size() || s[call] != '(') continue;
    const size_t arg = js::skip_blanks(s, call + 1);
    if (!js::word_at(s, arg, array)) continue;
    const size_t call_close = js::match_close(s, call);
    if (call_close == npos) continue;
    size_t end = call_close + 1;
    if (!outer_closed) {
      end = js::skip_blanks(s, end);
      if (end >= s.size() || s[end] != ')') continue;
      ++end;
    }
    const size_t semi = js::skip_blanks(s, end);
    // A trailing ";" joins the span, so removing the rotation leaves no empty statement.
    if (semi < s.size() && s[semi] == ';') end = semi + 1;
    return Span{i, end};
  }
  return std::nullopt;
}

// "X = D" with D a decoder name, inside a declaration list: the span to remove with it.
struct Alias {
  std::string name;
  std::string target;
  Span span;
};

std::vector<Alias> find_aliases(const std::string& s, const std::set<std::string>& names) {
  std::vector<Alias> out;
  for (const std::string& d : names) {
    for (size_t at : js::occurrences(s, d)) {
      const size_t after = js::skip_blanks(s, at + d.size());
      // The decoder name must be followed by "," ";" "}" a newline or the end of text, so "X =
      // D(…)" is not an alias.
      if (after < s.size() && s[after] != ',' && s[after] != ';' && s[after] != '}' && s[after] != '\n') continue;
      const size_t eq = js::prev_nonblank(s, at);
      // Only a plain "=" counts. The byte before it rules out "==", "!=", "+=" and the like.
      if (eq == npos || s[eq] != '=' || (eq > 0 && std::string("=!<>+-*/%&|^").find(s[eq - 1]) != npos)) continue;
      const size_t name_end = js::prev_nonblank(s, eq);
      const std::string name = ident_before(s, name_end);
      if (name.empty()) continue;
      const size_t name_start = name_end + 1 - name.size();
      const size_t before = js::prev_nonblank(s, name_start);
      const std::string keyword = ident_before(s, before);
      Span span{name_start, at + d.size()};
      // "var X = D," removes "X = D," and leaves the keyword to the next declarator. "var X = D;"
      // removes the whole statement, and ", X = D" inside a list removes the comma before it. Any
      // other form is not an alias.
      if (keyword == "var" || keyword == "let" || keyword == "const") {
        if (after < s.size() && s[after] == ',') {
          span.end = after + 1;
        } else {
          span.start = before + 1 - keyword.size();
          if (after < s.size() && s[after] == ';') span.end = after + 1;
        }
      } else if (before != npos && s[before] == ',') {
        span.start = before;
      } else {
        continue;
      }
      out.push_back({name, d, span});
    }
  }
  return out;
}

// Wrappers: functions whose whole body returns a call of a decoder name.
bool is_wrapper(const std::string& s, const FunctionDecl& f, const std::set<std::string>& names) {
  // Takes the text between the braces: body_open + 1 up to the byte before the closing "}".
  std::string body = trim(s.substr(f.body_open + 1, f.span.end - f.body_open - 2));
  if (body.compare(0, 6, "return") != 0) return false;
  body = trim(body.substr(6));
  if (!body.empty() && body.back() == ';') body.pop_back();
  const std::string callee = ident_at(body, 0);
  if (!names.count(callee)) return false;
  const size_t open = js::skip_blanks(body, callee.size());
  // The call must close on the body's last character, so "return D(a) + 1" is not a wrapper.
  return open < body.size() && body[open] == '(' && js::match_close(body, open) == trim(body).size() - 1;
}

// Marks a removed byte. Such bytes are dropped only at the end, so positions stay fixed while
// removals are made.
constexpr char kRemoved = '\x01';

void blank_out(std::string& s, const Span& span) {
  for (size_t i = span.start; i < span.end && i < s.size(); ++i) s[i] = kRemoved;
}

// Joins 'a' + 'b' where the join cannot change what the expression means.
std::string join_split_strings(std::string s) {
  // Starts over after each join, because a join shifts later positions. It stops once a full scan
  // joins nothing.
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] != '\'' && s[i] != '"') continue;
      const size_t e1 = js::string_end(s, i);
      if (e1 == npos) break;
      const size_t plus = js::skip_blanks(s, e1);
      const size_t second = plus < s.size() && s[plus] == '+' ? js::skip_blanks(s, plus + 1) : npos;
      if (second == npos || second >= s.size() || (s[second] != '\'' && s[second] != '"')) {
        // Resuming at e1 - 1 (then ++i) skips the rest of the first string.
        i = e1 - 1;
        continue;
      }
      const size_t e2 = js::string_end(s, second);
      if (e2 == npos) break;
      const size_t before = js::prev_nonblank(s, i);
      const size_t next = js::skip_blanks(s, e2);
      // The strings are joined only when the byte before can't bind the first string more tightly,
      // e.g. "(", "=" or "return". The byte after must not be ".", "[" or "(", which would act on
      // the second string alone, so 'a' + 'b'.length stays as it is.
      const bool left_ok = before == npos || std::string("(,=[:?+{;!&|").find(s[before]) != npos ||
                           ident_before(s, before) == "return";
      const bool right_ok = next >= s.size() || std::string(".[(").find(s[next]) == npos;
      const auto a = js::literal_value(s.substr(i, e1 - i));
      const auto b = js::literal_value(s.substr(second, e2 - second));
      if (left_ok && right_ok && a && b) {
        // The two values are joined and quoted again as one literal.
        s = s.substr(0, i) + js::quote(*a + *b) + s.substr(e2);
        changed = true;
        break;
      }
      i = e1 - 1;
    }
  }
  return s;
}

// Code as plain ASCII: every other character as a \u escape, which JavaScript reads the same in
// strings, identifiers and regular expressions, so it passes any text conversion unharmed.
std::string ascii_code(const std::string& utf8) {
  const QString q = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  std::string out;
  out.reserve(utf8.size());
  static const char kHex[] = "0123456789abcdef";
  for (const QChar c : q) {
    const char16_t u = c.unicode();
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 15];
    }
  }
  return out;
}

// Values of the decoder calls once `setup` (the array, its decoders and rotation) has run. V8
// runs them when it is there: the decoders may read their own source text, which only V8 gives
// back. Each call is tried alone; one that fails or gives no string is nullopt.
std::vector<std::optional<std::string>> evaluate_calls(const std::string& setup, const std::vector<std::string>& calls,
                                                       const Limits& limits, V8Host* v8) {
  // Each entry starts as nullopt and stays so unless its call gives a string.
  std::vector<std::optional<std::string>> out(calls.size());
  if (v8 && v8->ready()) {
    const std::string code = ascii_code(setup);
    // Batches keep each answer well inside the host's largest result.
    constexpr size_t kBatch = 400;
    for (size_t first = 0; first < calls.size(); first += kBatch) {
      std::string list;
      for (size_t i = first; i < std::min(calls.size(), first + kBatch); ++i)
        list += (list.empty() ? "" : ",") + std::string("function(){return ") + ascii_code(calls[i]) + "}";
      const std::string call =
          "(function(){var f=[" + list + "],r=[];for(var i=0;i<f.length;i++){try{var v=f[i]();"
          "r.push(typeof v==='string'?v:null)}catch(e){r.push(null)}}return JSON.stringify(r)"
          ".replace(/[\\u007f-\\uffff]/g,function(c){return'\\\\u'+('000'+c.charCodeAt(0).toString(16)).slice(-4)})})()";
      v8->set_time_limit_ms(limits.time_limit_ms);
      bool failed = true;
      const Text reply = v8->execute(code, call, true, &failed, limits.stop);
      // A failed batch throws away every value, earlier batches included, so no V8 result is used.
      if (failed) return std::vector<std::optional<std::string>>(calls.size());
      const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(reply));
      // Entries that are not strings, such as null, stay nullopt.
      const QJsonArray values = doc.array();
      for (size_t i = first; i < std::min(calls.size(), first + kBatch); ++i) {
        const QJsonValue v = values.at(static_cast<qsizetype>(i - first));
        if (v.isString()) out[i] = v.toString().toStdString();
      }
    }
    return out;
  }
  DecodeEngine d(limits);
  // If the setup fails in the fallback engine, every value stays nullopt.
  if (!d.engine.execute_statement_utf8(setup)) return out;
  // In the fallback, each call is evaluated on its own, after the setup, in the same engine.
  for (size_t i = 0; i < calls.size(); ++i) out[i] = d.engine.eval_string_utf8(calls[i]);
  return out;
}

bool string_array_layer(const std::string& s, const Limits& limits, V8Host* v8, DeobfuscationLayer& out) {
  const std::vector<FunctionDecl> fns = all_functions(s);
  std::string array;
  Span array_span;
  // The function form is tried before the older variable form.
  if (auto f = find_array_function(s, fns)) {
    array = f->name;
    array_span = f->span;
  } else if (auto v = find_array_variable(s)) {
    array = v->first;
    array_span = v->second;
  } else {
    return false;
  }
  std::vector<Span> setup_spans = {array_span};
  std::string setup = s.substr(array_span.start, array_span.end - array_span.start) + "\n";

  std::set<std::string> decoders;
  for (const FunctionDecl& f : fns) {
    // Any other declared function that mentions the array name counts as a decoder and joins the
    // setup.
    if (f.name == array || f.span.start == array_span.start || !mentions(s, f.span, array)) continue;
    decoders.insert(f.name);
    setup_spans.push_back(f.span);
    setup += s.substr(f.span.start, f.span.end - f.span.start) + "\n";
  }
  // The older form declares its decoder as "var D = function (…) {…};".
  static const std::regex var_function(R"((var|const|let)\s+([\w$]+)\s*=\s*function\s*\()");
  for (std::sregex_iterator it(s.begin(), s.end(), var_function), end; it != end; ++it) {
    const size_t start = static_cast<size_t>(it->position(0));
    const size_t brace = s.find('{', start);
    const size_t close = brace == npos ? npos : js::match_close(s, brace);
    if (close == npos) continue;
    Span span{start, close + 1};
    // Skips a var-function whose span contains the array declaration.
    if (span.start <= array_span.start && array_span.start < span.end) continue;
    if (!mentions(s, span, array)) continue;
    const size_t semi = js::skip_blanks(s, span.end);
    if (semi < s.size() && s[semi] == ';') span.end = semi + 1;
    decoders.insert(it->str(2));
    setup_spans.push_back(span);
    setup += s.substr(span.start, span.end - span.start) + "\n";
  }
  if (decoders.empty()) return false;

  // Wrappers and aliases, to a fixed point: each may stand on the ones found before it.
  std::set<std::string> names = decoders;
  std::vector<FunctionDecl> wrappers;
  std::vector<Alias> aliases;
  std::set<size_t> wrapper_starts;
  std::set<std::string> alias_names;
  // A pass may reveal names that only the next pass can use. For example, a wrapper that returns
  // X(…), where X is an alias of a decoder, is found one pass after X.
  for (bool grew = true; grew;) {
    grew = false;
    for (const FunctionDecl& f : fns) {
      if (names.count(f.name) || wrapper_starts.count(f.span.start) || !is_wrapper(s, f, names)) continue;
      wrappers.push_back(f);
      wrapper_starts.insert(f.span.start);
      names.insert(f.name);
      // Wrappers join the setup but not setup_spans. They are removed later only if nothing uses
      // them any more.
      setup += s.substr(f.span.start, f.span.end - f.span.start) + "\n";
      grew = true;
    }
    for (const Alias& a : find_aliases(s, names)) {
      if (alias_names.count(a.name) || names.count(a.name)) continue;
      aliases.push_back(a);
      alias_names.insert(a.name);
      names.insert(a.name);
      // Each alias is declared again in the setup, so its calls work when evaluated.
      setup += "var " + a.name + " = " + a.target + ";\n";
      grew = true;
    }
  }
  const std::optional<Span> rotation = find_rotation(s, array);
  if (rotation) {
    setup_spans.push_back(*rotation);
    setup += s.substr(rotation->start, rotation->end - rotation->start) + "\n";
  }

  auto inside_setup = [&](size_t at) {
    for (const Span& sp : setup_spans)
      if (at >= sp.start && at < sp.end) return true;
    return false;
  };
  std::vector<Span> call_spans;
  std::vector<std::string> calls;
  for (const std::string& name : names) {
    // Collects every call of any known name that lies outside the setup.
    for (size_t at : js::occurrences(s, name)) {
      if (inside_setup(at)) continue;
      const size_t open = js::skip_blanks(s, at + name.size());
      if (open >= s.size() || s[open] != '(') continue;
      const size_t before = js::prev_nonblank(s, at);
      // Skips member calls such as "obj.D(" and declarations such as "function D(".
      if (before != npos && (s[before] == '.' || ident_before(s, before) == "function")) continue;
      const size_t close = js::match_close(s, open);
      if (close == npos) continue;
      const std::string args = s.substr(open + 1, close - open - 1);
      if (!literal_arguments(args)) continue;
      call_spans.push_back({at, close + 1});
      calls.push_back(name + "(" + args + ")");
    }
  }
  if (calls.empty()) return false;
  const std::vector<std::optional<std::string>> values = evaluate_calls(setup, calls, limits, v8);
  struct Replacement {
    Span span;
    std::string text;
  };
  std::vector<Replacement> replacements;
  for (size_t i = 0; i < calls.size(); ++i)
    if (values[i]) replacements.push_back({call_spans[i], js::quote(*values[i])});
  if (replacements.empty()) return false;
  // Sorted from last to first, so each insertion only shifts bytes after the positions still to be
  // handled.
  std::sort(replacements.begin(), replacements.end(),
            [](const Replacement& a, const Replacement& b) { return a.span.start > b.span.start; });
  // Every replaced call keeps its length as filler, so the spans found above stay where they are.
  std::string t = s;
  std::vector<std::pair<size_t, std::string>> inserts;
  for (const Replacement& r : replacements) {
    blank_out(t, r.span);
    inserts.push_back({r.span.start, r.text});
  }
  // The span's first removed byte becomes the quoted value plus one marker. An 8-byte call
  // therefore ends up as its value followed by 8 marker bytes.
  for (const auto& [at, text] : inserts) t.replace(at, 1, text + std::string(1, kRemoved));
  // Positions after an insertion moved; find the spans to remove again by what they were.
  auto relocate = [&](const Span& sp) -> std::optional<Span> {
    const std::string piece = s.substr(sp.start, sp.end - sp.start);
    // Finds the first place where the span's original text still appears. A span whose text now
    // differs, because a call inside it was replaced, gives nullopt.
    const size_t at = t.find(piece);
    if (at == npos) return std::nullopt;
    return Span{at, at + piece.size()};
  };

  // Wrappers and aliases go once nothing refers to them (each removal may free others); then the
  // array, its decoders and the rotation go together once nothing outside them refers to any.
  struct Removable {
    std::string name;
    Span original;
    bool done = false;
  };
  std::vector<Removable> removable;
  for (const FunctionDecl& w : wrappers) removable.push_back({w.name, w.span});
  for (const Alias& a : aliases) removable.push_back({a.name, a.span});
  for (bool removed = true; removed;) {
    removed = false;
    for (Removable& r : removable) {
      if (r.done) continue;
      const std::optional<Span> sp = relocate(r.original);
      // A span that can't be found any more is dropped without blanking.
      if (!sp) {
        r.done = true;
        continue;
      }
      bool used = false;
      for (size_t at : js::occurrences(t, r.name))
        if (at < sp->start || at >= sp->end) used = true;
      if (used) continue;
      blank_out(t, *sp);
      r.done = true;
      removed = true;
    }
  }
  std::vector<Span> group;
  for (const Span& sp : setup_spans)
    if (auto now = relocate(sp)) group.push_back(*now);
  std::set<std::string> group_names = decoders;
  group_names.insert(array);
  bool referenced = false;
  for (const std::string& name : group_names) {
    for (size_t at : js::occurrences(t, name)) {
      bool inside = false;
      for (const Span& sp : group) inside = inside || (at >= sp.start && at < sp.end);
      referenced = referenced || !inside;
    }
  }
  // The group is removed only as a whole, and only when no array or decoder name appears outside
  // it.
  if (!referenced)
    for (const Span& sp : group) blank_out(t, sp);
  std::string cleaned;
  cleaned.reserve(t.size());
  // Drops every marker byte, removed code and filler alike.
  for (char c : t)
    if (c != kRemoved) cleaned += c;
  out.text = join_split_strings(cleaned);
  out.restored = static_cast<int>(replacements.size());
  out.name = g("字符串数组（还原 ") + std::to_string(out.restored) + g(" 处字符串）");
  return true;
}

}  // namespace

bool remove_eval_layer(const std::string& utf8, int time_limit_ms, DeobfuscationLayer& out, const StopSignal* stop) {
  // Tries the eval recogniser alone. It is false when nothing is found or when the text comes back
  // unchanged.
  return eval_layer(utf8, {time_limit_ms, stop}, out) && out.text != utf8;
}

DeobfuscationLayer remove_layer(const std::string& utf8, int time_limit_ms, bool* found, V8Host* v8,
                                const StopSignal* stop) {
  const Limits limits{time_limit_ms, stop};
  // The recognisers run in a fixed order: eval, then character art, then string array. The first
  // that succeeds stops the rest.
  DeobfuscationLayer layer;
  *found = eval_layer(utf8, limits, layer) || art_layer(utf8, limits, layer) ||
           string_array_layer(utf8, limits, v8, layer);
  // A result identical to the input counts as nothing found, so remove_layers can't loop on it.
  if (*found && layer.text == utf8) *found = false;
  return layer;
}

std::vector<DeobfuscationLayer> remove_layers(const std::string& utf8, int time_limit_ms, V8Host* v8, int max_layers,
                                              const StopSignal* stop) {
  std::vector<DeobfuscationLayer> layers;
  std::string text = utf8;
  // The stop is checked before each pass, and at most max_layers layers are removed.
  for (int i = 0; i < max_layers && !(stop && stop->requested()); ++i) {
    bool found = false;
    DeobfuscationLayer layer = remove_layer(text, time_limit_ms, &found, v8, stop);
    if (!found) break;
    // Each pass works on the previous layer's output.
    text = layer.text;
    layers.push_back(std::move(layer));
  }
  return layers;
}

bool deobfuscate(Workbench& wb) {
  if (!wb.editor || wb.editor->length() == 0) return false;
  // The editor's GBK text goes to the recognisers as UTF-8, with a cap of 32 layers.
  const std::vector<DeobfuscationLayer> layers =
      remove_layers(codec::utf8(wb.editor->text()), wb.options.time_limit_ms, wb.v8, 32, wb.stop);
  // A stop keeps the layers already removed; a recogniser cut short by it found nothing.
  const bool stopped = wb.stop && wb.stop->requested();
  if (layers.empty() && stopped) {
    wb.log(g("解混淆已停止，代码未改变"));
    return false;
  }
  if (layers.empty()) {
    wb.log(g("未发现可去除的混淆层（已识别：eval打包、URL/转义编码的eval与Function、JJencode、AAencode、字符串数组）"));
    return false;
  }
  int n = 0;
  for (const DeobfuscationLayer& layer : layers) {
    // Each layer is sent back as GBK through replace_text, so the editor gets one undo step per
    // layer.
    wb.editor->replace_text(codec::gbk(layer.text));
    wb.log(g("第") + std::to_string(++n) + g("层：") + layer.name);
  }
  wb.log(g(stopped ? "解混淆已停止：已去除 " : "解混淆完成：共去除 ") + std::to_string(n) +
         g(" 层，每层都可用编辑框的撤销（Ctrl+Z）逐层恢复"));
  return true;
}

}  // namespace script
