#pragma once
// A workbench over a plain buffer, with the log collected as UTF-8 lines.
#include <string>
#include <vector>

#include "codec/qt_text.h"
#include "script/workbench.h"

namespace script_test {

inline Text g(const char* utf8) { return codec::gbk(utf8); }

struct Bench {
  script::ScriptEngine engine;
  script::TextBuffer editor;
  script::Workbench wb;
  std::vector<std::string> log;  // UTF-8
  int asked = 0;
  bool answer = false;
  std::vector<script::TypedValue> viewed;

  explicit Bench(const std::string& script_utf8 = {}) : editor(codec::gbk(script_utf8)) {
    wb.engine = &engine;
    wb.editor = &editor;
    wb.options.time_limit_ms = 1500;
    wb.hooks.log = [this](const Text& t) { log.push_back(codec::utf8(t)); };
    wb.hooks.ask_view_object = [this] {
      ++asked;
      return answer;
    };
    wb.hooks.view_object = [this](const script::TypedValue& v) { viewed.push_back(v); };
  }
  void set(const std::string& script_utf8) { editor.set_text(codec::gbk(script_utf8)); }
  std::string text() const { return codec::utf8(editor.text()); }
  // The log from line `from` on, each line without its time figure.
  std::vector<std::string> lines(size_t from = 0) const {
    return std::vector<std::string>(log.begin() + static_cast<long>(std::min(from, log.size())), log.end());
  }
};

}  // namespace script_test
