#include "pages/json/json_editor.h"

#include <QThread>
#include <algorithm>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

#include "codec/big_buffer.h"

namespace json {

// Scintilla's loader (SCI_CREATELOADER): a document not yet shown in any editor, so it may be
// filled on another thread, then turned into a document the editor shows. The library implements
// it; it must not sit in an unnamed namespace, where the compiler would take it to have no
// implementation at all.
class ScintillaLoader {
 public:
  virtual int Release() = 0;
  virtual int AddData(const char* data, std::ptrdiff_t length) = 0;
  virtual void* ConvertToDocument() = 0;

 protected:
  ~ScintillaLoader() = default;
};

namespace {

// Above this size a document keeps no styles (a byte per character): colouring tens of megabytes
// is not worth doubling what the editor holds.
constexpr qsizetype kStyledUpTo = 8 << 20;

// True when some line is longer than JsonEditor::kLongLine.
bool has_long_line(const char* p, qsizetype size) {
  for (qsizetype start = 0; start < size;) {
    const void* nl = std::memchr(p + start, '\n', static_cast<std::size_t>(size - start));
    const qsizetype end = nl ? static_cast<const char*>(nl) - p : size;
    if (static_cast<std::size_t>(end - start) > JsonEditor::kLongLine) return true;
    start = end + 1;
  }
  return false;
}

// Hands the text to `put` as it is shown: long lines in pieces that end at character starts.
template <class Put>
void shown_pieces(const char* p, qsizetype size, Put put) {
  constexpr auto kPiece = static_cast<qsizetype>(JsonEditor::kPiece);
  for (qsizetype start = 0; start < size;) {
    const void* nl = std::memchr(p + start, '\n', static_cast<std::size_t>(size - start));
    const qsizetype line_end = nl ? static_cast<const char*>(nl) - p : size;
    qsizetype at = start;
    while (line_end - at > kPiece) {
      qsizetype cut = at + kPiece;
      while (cut > at && (static_cast<unsigned char>(p[cut]) & 0xC0) == 0x80) --cut;
      if (cut == at) cut = at + kPiece;
      put(p + at, cut - at, true);
      at = cut;
    }
    const qsizetype next = nl ? line_end + 1 : size;
    put(p + at, next - at, false);
    start = next;
  }
}

}  // namespace

struct JsonEditor::Filled {
  ScintillaLoader* loader = nullptr;
  bool preview = false;
  bool plain = false;  // kept without styles
  std::vector<qsizetype> cuts;
};

// What a snapshot dropped on another thread needs to reach the editor, if it still exists.
struct JsonEditor::Shared {
  std::mutex mutex;
  JsonEditor* editor = nullptr;
  int snapshots = 0;  // touched on the window thread only
};

JsonEditor::JsonEditor(QWidget* parent) : QsciScintilla(parent), shared_(std::make_shared<Shared>()) {
  shared_->editor = this;
  connect(this, &QsciScintilla::linesChanged, this, &JsonEditor::fit_line_number_margin);
}

JsonEditor::~JsonEditor() {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->editor = nullptr;
}

std::string JsonEditor::Snapshot::joined() const {
  std::string out;
  out.reserve(size_);
  for (std::string_view part : parts_) out.append(part);
  return out;
}

JsonEditor::Snapshot JsonEditor::snapshot() {
  Snapshot s;
  const auto length = static_cast<qsizetype>(SendScintilla(SCI_GETLENGTH));
  void* document = reinterpret_cast<void*>(static_cast<std::intptr_t>(SendScintilla(SCI_GETDOCPOINTER)));
  SendScintilla(SCI_ADDREFDOCUMENT, 0UL, document);
  ++shared_->snapshots;
  update_read_only();
  s.hold_ = std::shared_ptr<void>(document, [shared = shared_](void* doc) {
    std::lock_guard<std::mutex> lock(shared->mutex);
    // Without an editor the document cannot be released; that happens only as the window closes.
    JsonEditor* editor = shared->editor;
    if (!editor) return;
    auto release = [editor, doc] {
      --editor->shared_->snapshots;
      editor->SendScintilla(SCI_RELEASEDOCUMENT, 0UL, doc);
      editor->update_read_only();
    };
    // The editor is touched on its own thread only.
    if (QThread::currentThread() == editor->thread()) return release();
    QMetaObject::invokeMethod(editor, release, Qt::QueuedConnection);
  });
  // The bytes before and after the document's gap, read where they lie: asking for one pointer to
  // the whole would make the editor move (or grow) its buffer first.
  const auto gap = static_cast<qsizetype>(SendScintilla(SCI_GETGAPPOSITION));
  const auto* head = reinterpret_cast<const char*>(
      static_cast<std::intptr_t>(SendScintilla(SCI_GETRANGEPOINTER, 0UL, static_cast<long>(gap))));
  const auto* tail = reinterpret_cast<const char*>(static_cast<std::intptr_t>(
      SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(gap), static_cast<long>(length - gap))));
  auto add = [&](qsizetype from, qsizetype to) {
    if (from >= to) return;
    if (to <= gap) {
      s.parts_.emplace_back(head + from, static_cast<std::size_t>(to - from));
    } else if (from >= gap) {
      s.parts_.emplace_back(tail + (from - gap), static_cast<std::size_t>(to - from));
    } else {
      s.parts_.emplace_back(head + from, static_cast<std::size_t>(gap - from));
      s.parts_.emplace_back(tail, static_cast<std::size_t>(to - gap));
    }
  };
  qsizetype from = 0;
  for (qsizetype cut : cuts_) {
    add(from, cut);
    from = cut + 1;
  }
  add(from, length);
  s.size_ = static_cast<std::size_t>(length) - cuts_.size();
  return s;
}

void JsonEditor::setText(const QString& text) {
  if (text.size() <= kAtOnce) return show_utf8(text.toUtf8());
  // Even converting tens of megabytes takes longer than a frame: that is done off the thread too.
  fill_in_background({}, text);
}

void JsonEditor::clear() { show_utf8({}); }

void JsonEditor::show_utf8(QByteArray utf8) {
  if (utf8.size() <= kAtOnce) return show_at_once(utf8);
  fill_in_background(std::move(utf8), {});
}

void JsonEditor::show_at_once(const QByteArray& utf8) {
  ++generation_;
  const bool preview = has_long_line(utf8.constData(), utf8.size());
  std::string shown;
  std::vector<qsizetype> cuts;
  if (preview) {
    shown.reserve(static_cast<std::size_t>(utf8.size() + utf8.size() / static_cast<qsizetype>(kPiece) + 1));
    shown_pieces(utf8.constData(), utf8.size(), [&](const char* p, qsizetype n, bool cut) {
      shown.append(p, static_cast<std::size_t>(n));
      if (cut) {
        cuts.push_back(static_cast<qsizetype>(shown.size()));
        shown += '\n';
      }
    });
  }
  // A snapshot may be reading the current document, or it is a plain one made for a big text: the
  // text goes into a new one.
  if (shared_->snapshots > 0 || plain_) {
    adopt_document(reinterpret_cast<void*>(static_cast<std::intptr_t>(SendScintilla(SCI_CREATEDOCUMENT))), false);
  }
  SendScintilla(SCI_SETREADONLY, 0L);
  SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
  SendScintilla(SCI_CLEARALL);
  if (preview) {
    SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(shown.size()), shown.data());
  } else {
    SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(utf8.size()), utf8.constData());
  }
  SendScintilla(SCI_SETUNDOCOLLECTION, 1L);
  finish(preview, std::move(cuts));
}

void JsonEditor::fill_in_background(QByteArray utf8, QString text) {
  ++generation_;
  const unsigned generation = generation_;
  // The old text stays in sight meanwhile, but an edit to it would be lost: it reads only.
  set_filling(true);
  const qsizetype size = utf8.isEmpty() ? text.size() * 3 : utf8.size();
  const bool plain = size > kStyledUpTo;
  const long options = plain ? SC_DOCUMENTOPTION_STYLES_NONE : SC_DOCUMENTOPTION_DEFAULT;
  // No size hint: the document would be allocated (and cleared) here, on the window thread; it
  // grows on the loading thread instead.
  auto* loader = reinterpret_cast<ScintillaLoader*>(
      static_cast<std::intptr_t>(SendScintilla(SCI_CREATELOADER, 0UL, options)));
  if (!loader) {
    // The editor could not make a document: the text goes in here, slowly but whole.
    set_filling(false);
    return show_at_once(utf8.isEmpty() ? text.toUtf8() : utf8);
  }
  background_.run<Filled>(
      [loader, plain, utf8 = std::move(utf8), text = std::move(text)]() mutable {
        if (utf8.isEmpty()) utf8 = text.toUtf8();
        text = QString();
        Filled f;
        f.loader = loader;
        f.plain = plain;
        f.preview = has_long_line(utf8.constData(), utf8.size());
        if (!f.preview) {
          loader->AddData(utf8.constData(), utf8.size());
          return f;
        }
        // The shown text is made whole and added at once: the document is then allocated once, at
        // its size, where adding it in blocks would grow (and copy) it again and again and leave it
        // a third bigger than its text.
        std::string shown;
        codec::reserve_large(shown, static_cast<std::size_t>(utf8.size() + utf8.size() / static_cast<qsizetype>(kPiece / 2) + 1));
        shown_pieces(utf8.constData(), utf8.size(), [&](const char* p, qsizetype n, bool cut) {
          shown.append(p, static_cast<std::size_t>(n));
          if (cut) {
            f.cuts.push_back(static_cast<qsizetype>(shown.size()));
            shown += '\n';
          }
        });
        utf8 = QByteArray();
        loader->AddData(shown.data(), static_cast<std::ptrdiff_t>(shown.size()));
        return f;
      },
      [this, generation](Filled f) {
        if (generation != generation_) {
          f.loader->Release();  // a newer text came meanwhile
          return;
        }
        swap_in(std::move(f));
      });
}

void JsonEditor::swap_in(Filled filled) {
  adopt_document(filled.loader->ConvertToDocument(), filled.plain);
  finish(filled.preview, std::move(filled.cuts));
#ifdef __GLIBC__
  // The old document and the loading copies are gone: their pages go back, on the loading thread,
  // since walking a heap of hundreds of megabytes would hold up the window.
  background_.run<int>([] { return malloc_trim(0); }, [](int) {});
#endif
  set_filling(false);
}

void JsonEditor::adopt_document(void* document, bool plain) {
  // The document carries the code page, line-end mode, lexer and folding; the new one gets the
  // editor's.
  const long code_page = SendScintilla(SCI_GETCODEPAGE);
  const long eol_mode = SendScintilla(SCI_GETEOLMODE);
  const long lexer = SendScintilla(SCI_GETLEXER);
  char fold[8] = {}, compact[8] = {};
  SendScintilla(SCI_GETPROPERTY, "fold", fold);
  SendScintilla(SCI_GETPROPERTY, "fold.compact", compact);
  if (!plain_) plain_fold_ = fold;
  SendScintilla(SCI_SETDOCPOINTER, 0UL, document);
  SendScintilla(SCI_RELEASEDOCUMENT, 0UL, document);
  SendScintilla(SCI_SETCODEPAGE, code_page);
  SendScintilla(SCI_SETEOLMODE, eol_mode);
  SendScintilla(SCI_SETLEXER, lexer);
  // A plain document has no colours, and no fold marks either: finding them would give every one
  // of its millions of lines a fold level, on the window thread, the first time it is painted.
  SendScintilla(SCI_SETPROPERTY, "fold", plain ? "0" : plain_fold_.c_str());
  SendScintilla(SCI_SETPROPERTY, "fold.compact", compact);
  plain_ = plain;
}

void JsonEditor::finish(bool preview, std::vector<qsizetype> cuts) {
  const bool changed = preview != preview_;
  preview_ = preview;
  cuts_ = std::move(cuts);
  SendScintilla(SCI_EMPTYUNDOBUFFER);
  SendScintilla(SCI_SETSAVEPOINT);
  update_read_only();
  // A replaced text is shown from its start, whatever was scrolled to before.
  SendScintilla(SCI_GOTOPOS, 0UL);
  SendScintilla(SCI_SETXOFFSET, 0UL);
  fit_line_number_margin();
  if (changed) emit preview_changed(preview_);
}

void JsonEditor::update_read_only() {
  SendScintilla(SCI_SETREADONLY, preview_ || filling_ || shared_->snapshots > 0 ? 1L : 0L);
}

void JsonEditor::set_filling(bool filling) {
  if (filling == filling_) return;
  filling_ = filling;
  update_read_only();
  emit filling_changed(filling);
}

QByteArray JsonEditor::full_utf8() const {
  // Copied straight out of the editor's buffer; asking for a pointer to it instead would make the
  // editor grow (and move) the whole buffer first.
  const auto length = static_cast<qsizetype>(SendScintilla(SCI_GETLENGTH));
  QByteArray out(length, Qt::Uninitialized);
  SendScintilla(SCI_GETTEXT, static_cast<unsigned long>(length + 1), out.data());
  if (cuts_.empty()) return out;
  // The line ends put in for showing go again.
  char* p = out.data();
  qsizetype to = cuts_.front();
  for (std::size_t i = 0; i < cuts_.size(); ++i) {
    const qsizetype from = cuts_[i] + 1;
    const qsizetype end = i + 1 < cuts_.size() ? cuts_[i + 1] : length;
    std::memmove(p + to, p + from, static_cast<std::size_t>(end - from));
    to += end - from;
  }
  out.truncate(to);
  return out;
}

void JsonEditor::fit_line_number_margin() {
  int digits = 2;
  for (long n = lines(); n >= 100; n /= 10) ++digits;
  const QByteArray nines(digits, '9');
  const long text = SendScintilla(SCI_TEXTWIDTH, static_cast<unsigned long>(STYLE_LINENUMBER), nines.constData());
  // Never narrower than the margin the page has always had.
  const long width = std::max(30L, text + 8);
  if (SendScintilla(SCI_GETMARGINWIDTHN, 0UL) != width) SendScintilla(SCI_SETMARGINWIDTHN, 0UL, width);
}

}  // namespace json
