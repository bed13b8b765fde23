#pragma once
// The shared tail of every code generator: put the snippet on the clipboard and say how it went.
#include "codec/types.h"
#include "foundation/ui_host.h"

namespace app {

struct SnippetMessages {
  const char* success_message;  // UTF-8 literals of the program's own texts
  const char* success_title;
  const char* failure_message;
  const char* failure_title;
  MessageIcon icon = MessageIcon::None;
};

// The producers' message rows. The regex row's success message is the snippet followed by its text.
extern const SnippetMessages kRegexSnippet;
extern const SnippetMessages kCipherSnippet;
extern const SnippetMessages kJsonAccessSnippet;
extern const SnippetMessages kJsonConstant;
extern const SnippetMessages kScriptConstant;
extern const SnippetMessages kScriptCallEasy;
extern const SnippetMessages kScriptCallCSharp;
extern const SnippetMessages kRequestSnippet;

// Puts `text` (GBK) on the clipboard, shows the success or failure box, returns whether it was copied.
bool copy_snippet(UiHost& ui, const Text& text, const Text& success_message, const Text& success_title,
                  const Text& failure_message, const Text& failure_title, MessageIcon icon = MessageIcon::None);
// The same with a row of the table above (the regex row adds the snippet in front of its message).
bool copy_snippet(UiHost& ui, const Text& text, const SnippetMessages& row);

// The maker's module download address as remarks in generated code give it.
Text module_download_address();

}  // namespace app
