#pragma once
// The look shared by the six script editors and the JSON editor: margins, folding, colours,
// keyword sets, completion lists and bracket/quote pairing on list insertion.
class QsciScintilla;

namespace app {

void style_script_editor(QsciScintilla* editor);
void style_json_editor(QsciScintilla* editor);

// The completion list for a typed character (after full-width → half-width and lower case for
// brackets and quotes), or nullptr when that character has none; `type` receives its list type.
const char* completion_list_for(char32_t typed, int* type);

}  // namespace app
