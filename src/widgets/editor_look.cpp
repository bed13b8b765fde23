/*
 * Configures QScintilla editors through raw Scintilla messages: a shared setup of margins, folding
 * markers and the C-family lexer, style colours, a fold toggle on margin clicks and, for the
 * script editor, a completion list keyed by the typed character. The two public styling functions
 * call these pieces in a fixed order: common look, default style, SCI_STYLECLEARALL, then colours.
 * Clearing copies the default style over every style, so colours set before it would be lost.
 */
#include "widgets/editor_look.h"

#include <Qsci/qsciscintilla.h>
#include <Qsci/qsciscintillabase.h>

#include <QObject>
#include <cstring>

namespace app {
namespace {

using Sci = QsciScintillaBase;

// Scintilla's colour values are 0x00BBGGRR already; the table's values are given that way.
void common_look(QsciScintilla* e, int line_number_width) {
  // The editor's text is handled as UTF-8.
  e->SendScintilla(Sci::SCI_SETCODEPAGE, Sci::SC_CP_UTF8);
  // Margin 0 shows line numbers at the given width and margin 1 is 13 pixels wide. Margin 2 is a
  // 13-pixel symbol margin limited to fold markers and made sensitive, so it sends the clicks that
  // attach_behaviour handles.
  e->SendScintilla(Sci::SCI_SETMARGINTYPEN, 0, static_cast<long>(Sci::SC_MARGIN_NUMBER));
  e->SendScintilla(Sci::SCI_SETMARGINWIDTHN, 0, static_cast<long>(line_number_width));
  e->SendScintilla(Sci::SCI_SETMARGINWIDTHN, 1, 13L);
  e->SendScintilla(Sci::SCI_SETMARGINTYPEN, 2, static_cast<long>(Sci::SC_MARGIN_SYMBOL));
  e->SendScintilla(Sci::SCI_SETMARGINWIDTHN, 2, 13L);
  e->SendScintilla(Sci::SCI_SETMARGINMASKN, 2, static_cast<long>(Sci::SC_MASK_FOLDERS));
  e->SendScintilla(Sci::SCI_SETMARGINSENSITIVEN, 2, 1L);
  // Giving the fold margin's colour and highlight the same white makes its background plain white.
  e->SendScintilla(Sci::SCI_SETFOLDMARGINCOLOUR, 1L, 0xFFFFFFL);
  e->SendScintilla(Sci::SCI_SETFOLDMARGINHICOLOUR, 1L, 0xFFFFFFL);
  e->SendScintilla(Sci::SCI_SETFOLDFLAGS, 16L);

  e->SendScintilla(Sci::SCI_SETLEXER, 3L);  // the C-family lexer
  e->SendScintilla(Sci::SCI_SETPROPERTY, "fold", "1");
  e->SendScintilla(Sci::SCI_SETPROPERTY, "fold.compact", "0");

  struct Marker {
    int number;
    int symbol;
  };
  // Box-style fold markers: a minus on open headers, a plus on folded ones, and line and corner
  // pieces joining them; each is drawn white on grey.
  const Marker markers[] = {
      {Sci::SC_MARKNUM_FOLDEROPEN, Sci::SC_MARK_BOXMINUS},
      {Sci::SC_MARKNUM_FOLDER, Sci::SC_MARK_BOXPLUS},
      {Sci::SC_MARKNUM_FOLDERSUB, Sci::SC_MARK_VLINE},
      {Sci::SC_MARKNUM_FOLDERTAIL, Sci::SC_MARK_LCORNER},
      {Sci::SC_MARKNUM_FOLDEREND, Sci::SC_MARK_BOXPLUSCONNECTED},
      {Sci::SC_MARKNUM_FOLDEROPENMID, Sci::SC_MARK_BOXMINUSCONNECTED},
      {Sci::SC_MARKNUM_FOLDERMIDTAIL, Sci::SC_MARK_TCORNER},
  };
  for (const Marker& m : markers) {
    e->SendScintilla(Sci::SCI_MARKERDEFINE, static_cast<unsigned long>(m.number), static_cast<long>(m.symbol));
    e->SendScintilla(Sci::SCI_MARKERSETFORE, static_cast<unsigned long>(m.number), 0xFFFFFFL);
    e->SendScintilla(Sci::SCI_MARKERSETBACK, static_cast<unsigned long>(m.number), 0x808080L);
  }
  // After the loop, the tail marker's foreground is changed to 0x0000FF, which is red in the
  // 0x00BBGGRR layout.
  e->SendScintilla(Sci::SCI_MARKERSETFORE, static_cast<unsigned long>(Sci::SC_MARKNUM_FOLDERTAIL), 0x0000FFL);
}

void colours(QsciScintilla* e) {
  struct StyleColour {
    int style;
    long colour;
  };
  const StyleColour table[] = {
      {33, 0x80A080}, {1, 0x007E00}, {2, 0x007E00}, {4, 0x0000FF},  {5, 0xFF0000},
      {16, 0x0000FF}, {10, 0x6E1256}, {6, 0x808000}, {34, 0x0000FF}, {35, 0xFF0090},
  };
  // Styles 0 to 40 all get a white background; the table then sets foregrounds for only the styles
  // it lists.
  for (int s = 0; s <= 40; ++s) e->SendScintilla(Sci::SCI_STYLESETBACK, static_cast<unsigned long>(s), 0xFFFFFFL);
  for (const StyleColour& c : table) {
    e->SendScintilla(Sci::SCI_STYLESETFORE, static_cast<unsigned long>(c.style), c.colour);
  }
}

void attach_behaviour(QsciScintilla* e) {
  // Margin click toggles the fold of the clicked line.
  QObject::connect(e, &QsciScintillaBase::SCN_MARGINCLICK, e, [e](int position, int, int margin) {
    // Only clicks on margin 2, the fold margin, toggle a fold; the click position is mapped to its
    // line first.
    if (margin != 2) return;
    long line = e->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    e->SendScintilla(Sci::SCI_TOGGLEFOLD, static_cast<unsigned long>(line));
  });
}

void attach_completion(QsciScintilla* e) {
  QObject::connect(e, &QsciScintillaBase::SCN_CHARADDED, e, [e](int ch) {
    int type = 0;
    // Characters without an entry show no list. The list id goes to SCI_USERLISTSHOW, and the
    // space-separated words become the choices.
    const char* list = completion_list_for(static_cast<char32_t>(ch), &type);
    if (!list) return;
    e->SendScintilla(Sci::SCI_USERLISTSHOW, static_cast<unsigned long>(type), list);
  });
  QObject::connect(e, qOverload<const char*, int>(&QsciScintillaBase::SCN_USERLISTSELECTION), e, [e](const char* text, int) {
    if (!text || !*text) return;
    // The chosen word's first character is skipped because it was typed already and opened the
    // list; e.g. typing "v" and choosing "var" inserts "ar".
    const char* rest = text + 1;
    // Scintilla inserts nothing itself for a user list; the typed first character is already there.
    long pos = e->SendScintilla(Sci::SCI_GETCURRENTPOS);
    e->SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(pos), rest);
    long end = pos + static_cast<long>(std::strlen(rest));
    // When the word contains a bracket or quote, the caret stops one character before the end,
    // inside the pair; e.g. choosing "()" after typing "(" inserts ")" and leaves the caret
    // between the two.
    if (std::strpbrk(text, "()[]{}\"'")) end -= 1;
    e->SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(end));
  });
}

}  // namespace

// Returns the typed character's space-separated word list and, through type, its list id. For
// characters without an entry it returns nullptr and leaves *type untouched; type may be null.
const char* completion_list_for(char32_t typed, int* type) {
  struct Entry {
    char32_t ch;
    int type;
    const char* list;
  };
  static const Entry table[] = {
      {U'A', 1, "Array"},
      {U'B', 1, "Boolean"},
      {U'b', 1, "break "},
      {U'c', 2, "case compile"},
      {U'd', 1, "document"},
      {U'e', 2, "else exec"},
      {U'f', 3, "function false for"},
      {U'g', 2, "getTime getDay"},
      {U'i', 2, "if indexOf"},
      {U'j', 3, "join"},
      {U'l', 3, "length"},
      {U'm', 3, "match max min"},
      {U'M', 9, "Math Math.E Math.PI Math.SQRT2 Math.SQRT1_2 Math.LN2 Math.LN10 Math.LOG2E Math.LOG10E"},
      {U'n', 2, "new navigator"},
      {U'p', 2, "pwd password"},
      {U'r', 4, "return replace round random"},
      {U'R', 1, "RegExp"},
      {U's', 2, "switch setFullYear"},
      {U't', 4, "this true toUpperCase toUTCString test toString"},
      {U'v', 1, "var"},
      {U'w', 2, "window while "},
      {U'(', 2, "()"},
      {U'{', 2, "{\r\n\r\n} {}"},
      {U'[', 2, "[]"},
      {U'"', 1, "\"\""},
      {U'\'', 1, "''"},
  };
  char32_t c = typed;
  // Brackets and quotes are compared after full-width → half-width (letters stay as typed).
  if (c >= 0xFF01 && c <= 0xFF5E) {
    char32_t half = c - 0xFEE0;
    if (half == U'(' || half == U'{' || half == U'[' || half == U'"' || half == U'\'') c = half;
  }
  for (const Entry& e : table) {
    if (e.ch == c) {
      if (type) *type = e.type;
      return e.list;
    }
  }
  return nullptr;
}

void style_script_editor(QsciScintilla* e) {
  if (!e) return;
  // The line-number margin is 40 pixels wide for scripts and 30 for JSON.
  common_look(e, 40);
  // The default style is set before the colours and copied to all styles, so every style gets the font.
  e->SendScintilla(Sci::SCI_STYLESETFONT, 32UL, "consolas");
  e->SendScintilla(Sci::SCI_STYLESETSIZE, 32UL, 11L);
  e->SendScintilla(Sci::SCI_STYLECLEARALL);
  colours(e);
  // Keyword set 0 is a fixed word list that also holds bracket and semicolon tokens; set 1 holds
  // the browser globals.
  e->SendScintilla(Sci::SCI_SETKEYWORDS, 0UL,
                   "and break do else elseif end for function if in local not or repeat return then until while "
                   "require self class unpack print new else this ( ) { } ; ");
  e->SendScintilla(Sci::SCI_SETKEYWORDS, 1UL, "window navigator document location");
  attach_behaviour(e);
  attach_completion(e);
  // Colours the whole document, from 0 to the end (-1), with the styles just set.
  e->SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
}

void style_json_editor(QsciScintilla* e) {
  if (!e) return;
  common_look(e, 30);
  // The JSON editor sets only the default style's size, adds no keywords and no completion, and is
  // left empty.
  e->SendScintilla(Sci::SCI_STYLESETSIZE, 32UL, 9L);
  e->SendScintilla(Sci::SCI_STYLECLEARALL);
  colours(e);
  attach_behaviour(e);
  e->setText(QString());
}

}  // namespace app
