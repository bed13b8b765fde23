#include "script/transforms.h"

#include <QFile>
#include <cctype>

#include "codec/gbk_walk.h"
#include "codec/qt_text.h"
#include "codec/text_ops.h"
#include "regex/regex_object.h"
#include "script/deobfuscate.h"

namespace script {

using codec::contains;
using codec::split;
using codec::trim_blanks;

namespace {

Text g(const char* utf8) { return codec::gbk(utf8); }

// Why a transform gave no result when a limit stopped it; "" otherwise.
Text stop_note(StopReason stopped, int time_limit_ms) {
  if (stopped == StopReason::Stopped) return g("（已停止）");
  if (stopped == StopReason::TimeLimit) return g("（已达到 ") + std::to_string(time_limit_ms) + g(" 毫秒的时间限制）");
  if (stopped == StopReason::MemoryLimit)
    return g("（脚本占用内存超过 ") + std::to_string(kDefaultMemoryLimitMb) + g(" MB，已被中止）");
  return {};
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Matches `pattern` at `pos` with any run of blanks in the pattern matching any run of blanks in the
// text (the beautifier may break a line where the pattern has one blank). End position or npos.
size_t match_loose(const Text& text, size_t pos, const Text& pattern) {
  size_t i = pos, j = 0;
  while (j < pattern.size()) {
    if (blank(pattern[j])) {
      while (j < pattern.size() && blank(pattern[j])) ++j;
      if (i >= text.size() || !blank(text[i])) return Text::npos;
      while (i < text.size() && blank(text[i])) ++i;
      continue;
    }
    if (i >= text.size() || text[i] != pattern[j]) return Text::npos;
    ++i;
    ++j;
  }
  return i;
}

// The formatted layout of the packer's loop (backslashes as they stand in the source).
const char kUnpackLoop[] = "while (c--) if (k[c]) p = p.replace(new RegExp('\\\\b' + e(c) + '\\\\b', 'g'), k[c]);";

// Replaces the editor text with a transform's result; a failed call (empty result for a text that
// was not empty) keeps the script and says why: a limit, or what jsmin rejects.
bool replace_with(Workbench& wb, const Text& result, const LibraryRun& run, const char* what) {
  if (result.empty() && wb.editor->length() > 0) {
    const Text note = stop_note(run.stopped, run.time_limit_ms);
    wb.log(g("提示：") + g(what) + g("失败，代码未改变") +
           (note.empty() ? g("（请检查未闭合的注释、字符串或正则）") : note));
    return false;
  }
  wb.editor->set_text(result);
  return true;
}

LibraryRun limits_of(const Workbench& wb) {
  LibraryRun run;
  run.time_limit_ms = wb.options.time_limit_ms;
  run.stop = wb.stop;
  return run;
}

}  // namespace

Text packer_library() {
  QFile f(QStringLiteral(":/moheng/script/pack.js"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

Text eval_pack_text(const Text& script, LibraryRun* run) {
  Text minified = minify(script, run);
  if (run && run->stopped != StopReason::None) return {};
  if (minified.empty()) minified = script;
  return run_library(packer_library(), "encode", minified, run);
}

size_t find_unpack_loop(const Text& text) {
  const Text pattern = kUnpackLoop;
  for (size_t pos = codec::find_chars(text, "while"); pos != Text::npos;
       pos = codec::find_chars(text, "while", pos + codec::char_length(text, pos))) {
    if (match_loose(text, pos, pattern) != Text::npos) return pos;
  }
  return Text::npos;
}

Text strip_packer_eval(const Text& text) {
  // Only the wrapper's own "eval(" goes; a payload that mentions eval keeps it.
  // Walked by character: a Chinese character before "eval" is part of an identifier, and its trail
  // byte is never the start of one.
  auto identifier_char = [&](size_t at) {
    const auto c = static_cast<unsigned char>(text[at]);
    return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80;
  };
  Text out;
  size_t i = 0, prev = Text::npos;
  while (i < text.size()) {
    if (text.compare(i, 4, "eval") == 0 && (prev == Text::npos || !identifier_char(prev))) {
      size_t j = i + 4;
      if (match_loose(text, j, "(function(p") != Text::npos || match_loose(text, j, "( function(p") != Text::npos ||
          match_loose(text, j, " (function(p") != Text::npos) {
        prev = i + 3;
        i += 4;
        continue;
      }
    }
    const size_t len = codec::char_length(text, i);
    out.append(text, i, len);
    prev = i;
    i += len;
  }
  return out;
}

bool format_script(Workbench& wb) {
  if (!wb.editor) return true;
  LibraryRun run = limits_of(wb);
  const Text r = beautify(wb.editor->text(), &run);
  return replace_with(wb, r, run, "格式化");
}

bool compress_script(Workbench& wb) {
  if (!wb.editor) return true;
  LibraryRun run = limits_of(wb);
  const Text r = minify(wb.editor->text(), &run);
  return replace_with(wb, r, run, "压缩");
}

bool eval_pack(Workbench& wb) {
  if (!wb.editor) return true;
  LibraryRun run = limits_of(wb);
  const Text r = eval_pack_text(wb.editor->text(), &run);
  if (r == "-1" || r.empty()) {
    wb.log(g("提示：加密失败，代码未改变") + stop_note(run.stopped, run.time_limit_ms));
    return false;
  }
  wb.editor->set_text(Text());
  wb.editor->set_text(r);
  wb.log(g("代码加密成功 注：Eaval加密最多支持6层"));
  return true;
}

bool eval_unpack(Workbench& wb) {
  if (!wb.editor) return true;
  CodeBuffer& ed = *wb.editor;
  LibraryRun run = limits_of(wb);
  Text formatted = beautify(ed.text(), &run);
  if (run.stopped != StopReason::None) {
    replace_with(wb, formatted, run, "格式化");
    return false;
  }
  if (!formatted.empty()) ed.set_text(formatted);
  // Every packer variant and every encoded eval payload, layer by layer (code packed several
  // times comes off completely); the decoders run in a fresh engine, the payloads never run.
  int layers = 0;
  for (; layers < 64; ++layers) {
    DeobfuscationLayer layer;
    if (!remove_eval_layer(codec::utf8(ed.text()), wb.options.time_limit_ms, layer, wb.stop)) break;
    ed.set_text(Text());
    ed.set_text(codec::gbk(layer.text));
    format_script(wb);
  }
  if (wb.stop && wb.stop->requested()) {
    wb.log(g("提示：解密已停止") + (layers ? g("，已解开 ") + std::to_string(layers) + g(" 层") : Text()));
    return false;
  }
  if (layers == 0) {
    wb.log(g("提示：未找到eval加密的代码（eval(function(p,a,c,k,e,…){…}(…)) 或编码后的 eval(…)），只做了格式化"));
    return false;
  }
  wb.log(g("代码解密成功 注：变量名称无法还原"));
  return true;
}

bool jsfuck_decode(Workbench& wb) {
  if (!wb.editor || wb.editor->length() == 0) return true;
  if (!wb.v8 || !wb.v8->ready()) {
    wb.log(g("V8引擎不可用（未找到node），无法解密Jsfuck"));
    return false;
  }
  wb.v8->set_time_limit_ms(wb.options.time_limit_ms);
  const long long t0 = timestamp_ms();
  bool failed = true;
  Text s = wb.v8->execute("function getJsFuck(code){return eval(code)}", "getJsFuck('" + wb.editor->text() + "')",
                          wb.options.v8_extended, &failed, wb.stop);
  const long long t1 = timestamp_ms();
  if (failed) {
    const std::vector<Text> lines = split(s, "\r\n");
    const Text why = lines.size() >= 5 ? lines[4] : s;
    s = lines.size() >= 8 ? trim_blanks(lines[7]) : Text();
    // No failing line means nothing was decoded (stopped, timed out, no node): the code stays.
    if (s.empty()) {
      wb.log(g("提示：Jsfuck解密失败，代码未改变（") + why + g("）"));
      return false;
    }
  }
  wb.log(g("JsFuck解密耗时：") + std::to_string(t1 - t0) + " ms");
  // The host hands results back as GBK already.
  wb.editor->set_text(s);
  return true;
}

void handle_false(Workbench& wb) {
  if (!wb.editor) return;
  format_script(wb);
  Text t = wb.editor->text();
  regex::RegexObject re;
  re.compile_and_execute(" window\\.([0-9a-zA-Z_\\.]+)? =? .+\n", t, false, true, true, true);
  const int n = re.match_count();
  for (int i = 1; i <= n; ++i) {
    const Text name = re.submatch_value(i, 1);
    // "window. = x" has no name to alias; an empty one would only add a syntax error.
    if (name.empty()) continue;
    t += "\r\n" + name + " = window." + name + ";";
  }
  wb.editor->set_text(t);
  load_script(wb);
  run_system(wb);
}

}  // namespace script
