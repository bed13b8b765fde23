#pragma once
// Behaviours several pages share: the select-all key, the text-length label, the send-to buttons,
// the margin beside every button's caption.
#include <QObject>

class QKeyEvent;
class QWidget;

namespace app {

// The edit boxes that select their whole text on Ctrl+A (and only with Ctrl alone).
extern const char* const kSelectAllBoxes[20];

// True when the key event is the select-all key: A with Ctrl as the only modifier.
bool is_select_all_key(const QKeyEvent* event);
// Selects the whole text of an edit box of any kind.
void select_all_text(QWidget* box);

// Connects every shared behaviour to the controls under the main window.
void install_shared_behaviours(QWidget* window);

}  // namespace app
