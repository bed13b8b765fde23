#include "pages/json/json_panel.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>
#include <functional>
#include <optional>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "codec/qt_text.h"
#include "codec/unicode_units.h"
#include "foundation/snippet.h"
#include "foundation/ui_host.h"
#include "codec/big_buffer.h"
#include "json/json_compress.h"
#include "json/json_document.h"
#include "pages/json/json_editor.h"
#include "json/json_ops.h"
#include "pages/json/json_tree_model.h"
#include "codec/text_blocks.h"
#include "services/services.h"

namespace json {

void set_json_log(QLineEdit* box, Text& text) {
  text = clean_json_log(text);
  if (box) box->setText(codec::to_qstring(text));
}

namespace {

enum Transform { kFormat, kCompress, kStrip };

QPushButton* make_button(QWidget* parent, const char* name, const char* caption) {
  auto* b = app::make_control<QPushButton>(parent, name, QString::fromUtf8(caption));
  b->setAutoDefault(false);
  return b;
}

// Hands the editor's text to `sink` as GBK pieces that end between characters, then lets the
// snapshot go: the text is read where the editor holds it, never copied whole.
void for_each_gbk_piece(JsonEditor::Snapshot& source, const std::function<void(std::string_view)>& sink) {
  codec::GbkFromUtf8Parts gbk(sink);
  for (std::string_view part : source.parts()) gbk.push(part);
  gbk.finish();
  source.reset();
}

// The editor's whole text as GBK, in one piece.
Text gbk_text(JsonEditor::Snapshot& source) {
  Text text;
  codec::reserve_large(text, source.size());
  for_each_gbk_piece(source, [&text](std::string_view piece) { text.append(piece); });
  return text;
}

struct Loaded {
  JsonDocument doc;
  bool parsed = false;
  std::vector<std::pair<int, JsonTreeModel::Listing>> listed;
};

struct Transformed {
  std::optional<QByteArray> text;  // UTF-8; nothing when the editor keeps its text
  bool too_deep = false;
};

const char* const kTooDeepMessage = "Json的对象和数组嵌套超过512层，已停止处理";

}  // namespace

JsonPage::JsonPage(QWidget* page, app::PanelContext ctx)
    : QObject(page), doc_(ctx.services.json()), ui_(ctx.ui) {
  setObjectName(QStringLiteral("json_page"));
  editor_ = app::make_control<JsonEditor>(page, "编辑框_Json");
  tree_ = app::make_control<QTreeView>(page, "树型框_json");
  log_ = app::make_line(page, "编辑框_Jsonlog");
  log_->setReadOnly(false);
  notice_ = app::make_control<QLabel>(page, "标签_Json提示");
  notice_->setWordWrap(true);
  notice_->hide();

  model_ = new JsonTreeModel(tree_);
  tree_->setModel(model_);
  tree_->setHeaderHidden(true);
  tree_->setUniformRowHeights(true);  // keeps a million rows cheap to lay out
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);

  auto* load = make_button(page, "按钮_加载1", "加载代码");
  auto* format = make_button(page, "按钮_格式化代码1", "格式化");
  auto* compress = make_button(page, "按钮_压缩1", "压缩");
  auto* strip = make_button(page, "按钮_去除转义", "去除转义");
  auto* copy = make_button(page, "按钮_复制js1", "复制");
  auto* clear = make_button(page, "按钮_清空js1", "清空");
  auto* advanced = app::make_control<QCheckBox>(page, "高级JSON", QString::fromUtf8("高级"));
  auto* generate = make_button(page, "生成代码", "生成代码");
  text_buttons_ = {load, format, compress, strip, copy, clear};

  auto* splitter = new QSplitter(Qt::Horizontal, page);
  splitter->addWidget(editor_);
  splitter->addWidget(tree_);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  splitter->setChildrenCollapsible(false);

  auto* buttons = new QHBoxLayout;
  for (QWidget* w : text_buttons_) buttons->addWidget(w);
  buttons->addStretch(1);
  buttons->addWidget(advanced);
  buttons->addWidget(generate);

  auto* column = new QVBoxLayout(page);
  column->addWidget(splitter, 1);
  column->addWidget(notice_);
  column->addWidget(log_);
  column->addLayout(buttons);

  connect(load, &QPushButton::clicked, this, &JsonPage::load);
  connect(format, &QPushButton::clicked, this, [this] { transform(kFormat); });
  connect(compress, &QPushButton::clicked, this, [this] { transform(kCompress); });
  connect(strip, &QPushButton::clicked, this, [this] { transform(kStrip); });
  connect(copy, &QPushButton::clicked, this, &JsonPage::copy);
  connect(clear, &QPushButton::clicked, this, [this] {
    editor_->clear();
    Text empty;
    set_json_log(log_, empty);
    model_->clear();
  });
  connect(generate, &QPushButton::clicked, this, [this, advanced] {
    app::copy_snippet(ui_, access_snippet(advanced->isChecked()), app::kJsonAccessSnippet);
  });
  auto choose = [this](const QModelIndex& item) {
    auto path = model_->path_of(item);
    if (path) set_json_log(log_, *path);
  };
  // Keyboard moves change the current item; a click on the current item chooses it again.
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, choose);
  connect(tree_, &QTreeView::clicked, this, choose);

  connect(editor_, &JsonEditor::filling_changed, this, [this](bool filling) {
    filling_ = filling;
    update_busy();
  });
  connect(editor_, &JsonEditor::preview_changed, this, [this](bool previewing) {
    notice_->setText(QString::fromUtf8("此文本有超长的行，编辑框分段显示且只读；各按钮、复制和发送都使用完整文本。"));
    notice_->setVisible(previewing);
  });
}

void JsonPage::load() {
  if (busy()) return;
  model_->clear();
  set_running(true);
  background_.run<Loaded>(
      [source = editor_->snapshot()]() mutable {
        Loaded r;
        r.doc.start_reading(source.size());
        for_each_gbk_piece(source, [&r](std::string_view piece) { r.doc.feed_bytes(piece.data(), piece.size()); });
        r.parsed = r.doc.read_result();
        if (r.parsed) r.listed = JsonTreeModel::first_listings(r.doc.nodes());
        return r;
      },
      [this](Loaded r) {
        doc_ = r.doc;
        r.doc = JsonDocument();
        give_back_memory();
        set_running(false);
        if (doc_.error() == JsonDocument::Error::too_deep) return refuse_deep_text();
        if (!r.parsed) return;
        tree_->setUpdatesEnabled(false);
        model_->load(doc_.shared_nodes(), std::move(r.listed));
        tree_->expand(model_->index(0, 0));
        tree_->setUpdatesEnabled(true);
      });
}

void JsonPage::transform(int which) {
  if (busy()) return;
  set_running(true);
  background_.run<Transformed>(
      [source = editor_->snapshot(), which]() mutable {
        Transformed r;
        QByteArray out;
        codec::reserve_large(out, source.size() + (which == kFormat ? source.size() / 2 : 0) + 64);
        // Results are made and turned into UTF-8 a piece at a time, straight into the editor's new text.
        auto put = [&out](std::string_view gbk) {
          codec::utf8_from_gbk(gbk, [&out](std::string_view u) { out.append(u.data(), static_cast<qsizetype>(u.size())); });
        };
        if (which == kFormat) {
          Formatter formatter;
          Text piece_out;
          bool ok = true;
          for_each_gbk_piece(source, [&](std::string_view piece) {
            if (!ok) return;
            piece_out.clear();
            ok = formatter.feed(piece, piece_out);
            put(piece_out);
          });
          if (!ok) {
            r.too_deep = true;
            return r;
          }
        } else if (which == kCompress) {
          Compressed compressed = compress_json(gbk_text(source));
          // A text the minifier rejects stays in the editor rather than being replaced by nothing.
          if (!compressed) {
            r.too_deep = compressed.error == Compressed::Error::too_deep;
            return r;
          }
          put(compressed.text);
          compressed.text = Text();
        } else {
          for_each_gbk_piece(source, [&](std::string_view piece) { put(strip_escapes(piece)); });
        }
        r.text = std::move(out);
        return r;
      },
      [this](Transformed r) {
        if (r.text) editor_->show_utf8(std::move(*r.text));
        give_back_memory();
        set_running(false);
        if (r.too_deep) refuse_deep_text();
      });
}

void JsonPage::copy() {
  if (busy()) return;
  auto put_on_clipboard = [this](const QString& text) {
    const app::SnippetMessages& m = app::kJsonConstant;
    const bool copied = ui_.set_clipboard_text(text);
    ui_.message_box(QString::fromUtf8(copied ? m.success_message : m.failure_message),
                    QString::fromUtf8(copied ? m.success_title : m.failure_title), m.icon);
  };
  JsonEditor::Snapshot source = editor_->snapshot();
  if (source.size() <= static_cast<std::size_t>(JsonEditor::kAtOnce)) {
    return put_on_clipboard(codec::to_qstring(gbk_text(source)));
  }
  // Tens of megabytes take longer than a frame to convert: that is done off the window thread,
  // and only the finished text goes to the clipboard.
  set_running(true);
  background_.run<QString>(
      [source = std::move(source)]() mutable {
        // Made a piece at a time, straight into the one string the clipboard will hold.
        QString text;
        text.reserve(static_cast<qsizetype>(source.size()));
        for_each_gbk_piece(source, [&text](std::string_view gbk) {
          const std::u16string units = codec::units::from_gbk(gbk);
          text.append(reinterpret_cast<const QChar*>(units.data()), static_cast<qsizetype>(units.size()));
        });
        return text;
      },
                           [this, put_on_clipboard](QString text) {
                             set_running(false);
                             put_on_clipboard(text);
                             text = QString();
                             give_back_memory();
                           });
}

void JsonPage::give_back_memory() {
#ifdef __GLIBC__
  // After work on a big text its copies are gone, but the allocator keeps their pages unless asked
  // to give them back; without that every operation would leave the window bigger. Walking a heap
  // of hundreds of megabytes takes a while, so it is done off the window thread.
  background_.run<int>([] { return malloc_trim(0); }, [](int) {});
#endif
}

void JsonPage::refuse_deep_text() {
  ui_.message_box(QString::fromUtf8(kTooDeepMessage), QString::fromUtf8("错误提示"), app::MessageIcon::Warning);
}

void JsonPage::set_running(bool running) {
  running_ = running;
  update_busy();
}

void JsonPage::update_busy() {
  const bool busy_now = busy();
  if (busy_now == shown_busy_) return;
  shown_busy_ = busy_now;
  for (QPushButton* b : text_buttons_) b->setEnabled(!busy_now);
  // The window stays usable meanwhile, so the cursor says "busy" rather than "wait".
  if (busy_now) {
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
  } else {
    QGuiApplication::restoreOverrideCursor();
  }
  emit busy_changed(busy_now);
}

void build_json_page(QWidget* page, app::PanelContext ctx) { new JsonPage(page, ctx); }

}  // namespace json
