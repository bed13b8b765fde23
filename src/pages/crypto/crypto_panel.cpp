// The pages "RSA加密测试" and "AES加密测试": controls, layout and handlers. Each handler reads its
// boxes through the pointers the page created, calls one core function of crypto_actions /
// crypto_codegen and writes one box; a failure the core reports goes to a message box.
#include "pages/crypto/crypto_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include "foundation/ui_host.h"
#include "codec/qt_text.h"
#include "crypto/crypto_actions.h"
#include "crypto/crypto_codegen.h"
#include "foundation/snippet.h"
#include "services/services.h"

namespace crypto {
namespace {

// Captions in this file are UTF-8 source literals, and this turns them into QString.
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// Box texts as the program's GBK text (multi-line boxes hold CR LF line breaks).
Text text_of(const QPlainTextEdit* e) { return codec::from_multiline(e->toPlainText()); }
// A one-line box holds no line breaks, so plain GBK conversion is enough here.
Text text_of(const QLineEdit* e) { return codec::from_qstring(e->text()); }
void set_text(QPlainTextEdit* e, const Text& t) { e->setPlainText(codec::to_multiline(t)); }
void set_text(QLineEdit* e, const Text& t) { e->setText(codec::to_qstring(t)); }

QLabel* label(QWidget* parent, const char* text) { return new QLabel(u(text), parent); }

// A max_height of 0 leaves the height uncapped.
QPlainTextEdit* multiline(QWidget* parent, const char* name, int height, int max_height = 0) {
  QPlainTextEdit* e = app::make_multiline(parent, name);
  e->setMinimumHeight(height);
  if (max_height) e->setMaximumHeight(max_height);
  return e;
}

QPushButton* button(QWidget* parent, const char* name, const char* caption) {
  return app::make_control<QPushButton>(parent, name, u(caption));
}

QCheckBox* check(QWidget* parent, const char* name, const char* caption) {
  return app::make_control<QCheckBox>(parent, name, u(caption));
}

// A label and a one-line box in a grid row.
QLineEdit* line_row(QGridLayout* g, QWidget* parent, int row, const char* caption, const char* name, int span = 1) {
  // The caption goes in column 0, and the box starts at column 1 and spans `span` columns.
  g->addWidget(label(parent, caption), row, 0);
  QLineEdit* e = app::make_line(parent, name);
  g->addWidget(e, row, 1, 1, span);
  return e;
}

// A label and a multi-line box in a grid row, the label at the top.
QPlainTextEdit* text_row(QGridLayout* g, QWidget* parent, int row, const char* caption, QPlainTextEdit* box,
                         int span = 1) {
  g->addWidget(label(parent, caption), row, 0, Qt::AlignTop);
  g->addWidget(box, row, 1, 1, span);
  return box;
}

// Shows a result, or the reason there is none in a message box (the box is emptied then).
template <class Box>
void show_result(app::UiHost& ui, Box* box, const CryptoResult& r) {
  // The box is written even on failure, so an earlier result never stays beside a new error.
  set_text(box, r.text);
  if (r.failed()) ui.message_box(codec::to_qstring(r.error), u("错误提示"), app::MessageIcon::Warning);
}

// Puts a generated snippet on the clipboard, or says why none could be made.
void copy_or_report(app::UiHost& ui, const CryptoResult& snippet) {
  // Nothing reaches the clipboard when generation failed.
  if (snippet.failed()) {
    ui.message_box(codec::to_qstring(snippet.error), u("错误提示"), app::MessageIcon::Warning);
    return;
  }
  app::copy_snippet(ui, snippet.text, app::kCipherSnippet);
}

// A check box that converts another box between hexadecimal and Base64 when clicked; `unless`
// (when given and checked) stops the conversion.
void convert_on_click(QCheckBox* box, QPlainTextEdit* target, bool checked_means_hex, QCheckBox* unless = nullptr) {
  // Connected to clicked, which only a user's click emits, so setChecked while building the page
  // converts nothing. With `target` as receiver, the connection ends when that box is destroyed.
  QObject::connect(box, &QCheckBox::clicked, target, [target, checked_means_hex, unless](bool now) {
    if (unless && unless->isChecked()) return;
    const Text text = text_of(target);
    // When the new state equals checked_means_hex, Base64 becomes hex; otherwise hex becomes
    // Base64. For the RSA boxes (false), checking Base64 turns hex into Base64; for the precise
    // data box (true), checking Hex turns Base64 into hex.
    set_text(target, now == checked_means_hex ? base64_to_hex(text) : hex_to_base64(text));
  });
}

// The RSA and RSA2 groups: a plaintext line, the key boxes, the result box and three buttons.
struct RsaGroup {
  // plain and result are set by the page builder; run, base64 and code are set by add_rsa_buttons.
  QLineEdit* plain;
  QPlainTextEdit* result;
  QPushButton* run;
  QCheckBox* base64;
  QPushButton* code;
};

void add_rsa_buttons(QGridLayout* g, QWidget* group, int row, RsaGroup& r, const char* run_name, const char* run_caption,
                     const char* base64_name, const char* code_name) {
  // The buttons go in column 1 of the given row, under the boxes rather than the labels.
  auto* buttons = new QHBoxLayout;
  r.run = button(group, run_name, run_caption);
  r.base64 = check(group, base64_name, "Base64");
  r.code = button(group, code_name, "生成代码");
  buttons->addWidget(r.run);
  buttons->addWidget(r.base64);
  buttons->addStretch();
  buttons->addWidget(r.code);
  g->addLayout(buttons, row, 1);
}

// The search group's controls.
struct SearchGroup {
  QLineEdit *data, *key, *iv, *mode, *padding, *settings;
  QPlainTextEdit *expected, *log;
  QRadioButton *aes, *des, *triple_des;
  QPushButton *encrypt, *decrypt, *encrypt_code, *decrypt_code;

  // The first checked radio button, in page order.
  bool algorithm(Algorithm& out) const {
    if (aes->isChecked()) {
      out = Algorithm::AES;
    } else if (des->isChecked()) {
      out = Algorithm::DES;
    } else if (triple_des->isChecked()) {
      out = Algorithm::TripleDES;
    } else {
      // With no button checked, `out` is left as it was.
      return false;
    }
    return true;
  }
};

// The precise group's controls.
struct PreciseGroup {
  QPlainTextEdit *data, *key, *iv, *result;
  QComboBox* modes;
  QCheckBox *data_hex, *key_hex, *iv_hex, *passphrase, *decrypt, *result_hex;
  QPushButton *run, *code;

  // Gathers the current state of every control into one request, read fresh on each click. The
  // mode is the combo's caption converted to GBK.
  PreciseRequest request() const {
    PreciseRequest r;
    r.item = codec::from_qstring(modes->currentText());
    r.data = text_of(data);
    r.key = text_of(key);
    r.iv = text_of(iv);
    r.decrypt = decrypt->isChecked();
    r.data_hex = data_hex->isChecked();
    r.key_hex = key_hex->isChecked();
    r.iv_hex = iv_hex->isChecked();
    r.result_hex = result_hex->isChecked();
    r.passphrase = passphrase->isChecked();
    return r;
  }
};

SearchGroup build_search(QGroupBox* group) {
  // Value-initialised, so every pointer stays null until it is built below.
  SearchGroup s{};
  auto* g = new QGridLayout(group);
  s.data = line_row(g, group, 0, "data：", "编辑框_data", 3);
  s.key = line_row(g, group, 1, "Key：", "编辑框_key", 3);
  s.iv = line_row(g, group, 2, "iv：", "编辑框_iv", 3);
  s.expected = text_row(g, group, 3, "结果：", multiline(group, "编辑框_结果", 50, 80), 3);
  // Row 4 puts mode in column 1 and the padding label and box in columns 2 and 3, so both share
  // one line.
  s.mode = line_row(g, group, 4, "mode：", "编辑框_mode");
  g->addWidget(label(group, "padd："), 4, 2);
  s.padding = app::make_line(group, "编辑框_padding");
  g->addWidget(s.padding, 4, 3);
  // What the search found beyond mode and padding; the snippet buttons read it.
  s.settings = line_row(g, group, 5, "设置：", "编辑框_遍历设置", 3);
  s.settings->setPlaceholderText(u("密钥、IV的读法和密文格式，遍历找到后填写"));
  g->addWidget(label(group, "加密："), 6, 0);
  auto* radios = new QHBoxLayout;
  s.aes = app::make_control<QRadioButton>(group, "单选框_AES", QStringLiteral("AES"));
  s.aes->setChecked(true);
  s.des = app::make_control<QRadioButton>(group, "单选框_DES", QStringLiteral("DES"));
  s.triple_des = app::make_control<QRadioButton>(group, "单选框_3DES", QStringLiteral("3DES"));
  radios->addWidget(s.aes);
  radios->addWidget(s.des);
  radios->addWidget(s.triple_des);
  radios->addStretch();
  g->addLayout(radios, 6, 1, 1, 3);
  auto* buttons = new QGridLayout;
  s.encrypt = button(group, "按钮_加密遍历", "加密遍历");
  s.decrypt = button(group, "按钮_解密遍历", "解密遍历");
  s.encrypt_code = button(group, "按钮_加密代码", "生成加密代码");
  s.decrypt_code = button(group, "按钮_解密代码", "生成解密代码");
  buttons->addWidget(s.encrypt, 0, 0);
  buttons->addWidget(s.decrypt, 0, 1);
  buttons->addWidget(s.encrypt_code, 1, 0);
  buttons->addWidget(s.decrypt_code, 1, 1);
  g->addLayout(buttons, 7, 0, 1, 4);
  s.log = multiline(group, "编辑框_遍历", 100);
  // The log starts out holding instructions, and the first search clears them.
  set_text(s.log, codec::gbk(
                      "遍历，需要填写data和key、IV和结果，不知道IV的，填写和key一样！\r\n遍历仅支持base64的！如需Hex，"
                      "请在下方测试\r\n转换Base64，直接粘贴hex数据到左边编辑框即可"));
  g->addWidget(s.log, 8, 0, 1, 4);
  // The log takes the group's spare height.
  g->setRowStretch(8, 1);
  return s;
}

PreciseGroup build_precise(QGroupBox* group) {
  PreciseGroup p{};
  auto* g = new QGridLayout(group);
  p.data = text_row(g, group, 0, "原文：", multiline(group, "编辑框_精准原文", 70));
  p.data_hex = check(group, "选择框_原文Hex", "Hex");
  g->addWidget(p.data_hex, 0, 2, Qt::AlignTop);
  p.key = text_row(g, group, 1, "密钥：", multiline(group, "编辑框_精准密钥", 50, 70));
  // The key's Hex box and the passphrase box share the column beside the key.
  auto* key_boxes = new QVBoxLayout;
  p.key_hex = check(group, "选择框_密钥Hex", "Hex");
  p.passphrase = check(group, "选择框_口令", "口令");
  p.passphrase->setToolTip(u("密钥框填写CryptoJS口令（Salted__格式），不使用IV"));
  key_boxes->addWidget(p.key_hex);
  key_boxes->addWidget(p.passphrase);
  key_boxes->addStretch();
  g->addLayout(key_boxes, 1, 2);
  p.iv = text_row(g, group, 2, "IV：", multiline(group, "编辑框_精准IV", 50, 70));
  p.iv_hex = check(group, "选择框_IVHex", "Hex");
  g->addWidget(p.iv_hex, 2, 2, Qt::AlignTop);
  g->addWidget(label(group, "模式："), 3, 0);
  p.modes = app::make_control<QComboBox>(group, "组合框_精准模式");
  // Lists kPreciseItems in order with the first one chosen. The chosen caption is what request()
  // sends as item.
  for (const char* item : kPreciseItems) p.modes->addItem(u(item));
  p.modes->setCurrentIndex(0);
  g->addWidget(p.modes, 3, 1);
  p.decrypt = check(group, "选择框_精准解密", "解密");
  g->addWidget(p.decrypt, 3, 2);
  auto* actions = new QHBoxLayout;
  p.run = button(group, "按钮_精准操作", "操作");
  p.code = button(group, "按钮_生成AES精准代码", "生成代码");
  actions->addWidget(p.run);
  actions->addStretch();
  actions->addWidget(p.code);
  g->addLayout(actions, 4, 1);
  p.result = text_row(g, group, 5, "结果：", multiline(group, "编辑框_精准结果", 70));
  p.result_hex = check(group, "选择框_结果Hex", "Hex");
  g->addWidget(p.result_hex, 5, 2, Qt::AlignTop);
  g->addWidget(label(group, "注：cbc模式需要提供iv  ecb不需要"), 6, 0, 1, 3);
  // The original text and the result grow with the group, while the key and IV keep their capped
  // height.
  g->setRowStretch(0, 1);
  g->setRowStretch(5, 1);
  // A passphrase brings its own IV and is text, not hexadecimal.
  QObject::connect(p.passphrase, &QCheckBox::toggled, group, [p](bool on) {
    p.iv->setEnabled(!on);
    p.iv_hex->setEnabled(!on);
    p.key_hex->setEnabled(!on);
  });
  return p;
}

// Runs a search, showing each log line as it is written. The window repaints between lines while
// user input waits, so that no second search starts inside this one.
void run_search(const SearchGroup& s, Direction direction) {
  // The log is emptied first, so even a search that stops for want of an algorithm clears the old
  // log.
  s.log->clear();
  const Text data = text_of(s.data), key = text_of(s.key), iv = text_of(s.iv), expected = text_of(s.expected);
  Algorithm algorithm;
  // With no algorithm checked, the search ends here with nothing run.
  if (!s.algorithm(algorithm)) return;
  QElapsedTimer since_paint;
  since_paint.start();
  const SearchOutcome outcome = cipher_search(algorithm, direction, data, key, iv, expected, [&](const Text& line) {
    // Moving to the end first puts each line at the bottom even if the user clicked elsewhere in
    // the log.
    s.log->moveCursor(QTextCursor::End);
    s.log->insertPlainText(codec::to_qstring(line) + QLatin1Char('\n'));
    s.log->ensureCursorVisible();  // follow the newest line, so the verdict at the end is in view
    // Events are processed at most about every 30 ms rather than after every line, so redrawing
    // does not dominate a long search.
    if (since_paint.elapsed() >= 30) {
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      since_paint.restart();
    }
  });
  // Only a successful search writes mode, padding and settings, with the mode and padding numbers
  // indexing the name tables. Otherwise those boxes keep their earlier text.
  if (outcome.found) {
    set_text(s.mode, kModeNames[outcome.settings.mode]);
    set_text(s.padding, kPaddingNames[outcome.settings.padding]);
    set_text(s.settings, settings_text(outcome.settings));
  }
}

}  // namespace

void build_rsa_page(QWidget* page, app::PanelContext ctx) {
  auto* column = new QVBoxLayout(page);

  auto* rsa_box = app::make_control<QGroupBox>(page, "分组框2", QStringLiteral("RSA"));
  auto* g1 = new QGridLayout(rsa_box);
  RsaGroup rsa{};
  rsa.plain = line_row(g1, rsa_box, 0, "原文：", "编辑框_RSA原文");
  // The key box is not part of RsaGroup, so the RSA handler captures it separately.
  QPlainTextEdit* key = text_row(g1, rsa_box, 1, "密钥：", multiline(rsa_box, "编辑框_RSA密钥", 90));
  rsa.result = text_row(g1, rsa_box, 2, "密文：", multiline(rsa_box, "编辑框_RSA密文", 60));
  add_rsa_buttons(g1, rsa_box, 3, rsa, "按钮_RSA", "RSA计算", "选择框_base1", "按钮_生成RSA计算代码");
  // Base64 starts checked for RSA; the RSA2 box is left unchecked.
  rsa.base64->setChecked(true);

  auto* rsa2_box = app::make_control<QGroupBox>(page, "分组框3", QStringLiteral("RSA2"));
  auto* g2 = new QGridLayout(rsa2_box);
  RsaGroup rsa2{};
  rsa2.plain = line_row(g2, rsa2_box, 0, "原文：", "编辑框_RSA2原文");
  QLineEdit* exponent = line_row(g2, rsa2_box, 1, "公钥：", "编辑框_RSA公钥");
  exponent->setText(QStringLiteral("10001"));
  QPlainTextEdit* modulus = text_row(g2, rsa2_box, 2, "模数：", multiline(rsa2_box, "编辑框_RSA模数", 70));
  rsa2.result = text_row(g2, rsa2_box, 3, "密文：", multiline(rsa2_box, "编辑框_RSA2密文", 60));
  add_rsa_buttons(g2, rsa2_box, 4, rsa2, "按钮_RSA2", "RSA2计算", "选择框_base64", "按钮_生成RSA2计算代码");

  column->addWidget(rsa_box);
  column->addWidget(rsa2_box);

  CryptApi* api = &ctx.services.crypt();
  app::UiHost* ui = &ctx.ui;
  // Handlers copy the group structs, which hold only control pointers, and call the crypt service
  // through api.
  QObject::connect(rsa.run, &QPushButton::clicked, page, [api, ui, rsa, key] {
    show_result(*ui, rsa.result, rsa_action(*api, text_of(rsa.plain), text_of(key), rsa.base64->isChecked()));
  });
  QObject::connect(rsa2.run, &QPushButton::clicked, page, [api, ui, rsa2, exponent, modulus] {
    show_result(*ui, rsa2.result,
                rsa2_action(*api, text_of(rsa2.plain), text_of(exponent), text_of(modulus), rsa2.base64->isChecked()));
  });
  // Clicking either group's Base64 box converts that group's ciphertext box.
  convert_on_click(rsa.base64, rsa.result, false);
  convert_on_click(rsa2.base64, rsa2.result, false);
  QObject::connect(rsa.code, &QPushButton::clicked, page, [ui, rsa] {
    // The snippet follows the current Base64 state and carries the module download address.
    app::copy_snippet(*ui, rsa_snippet(rsa.base64->isChecked(), app::module_download_address()), app::kCipherSnippet);
  });
  QObject::connect(rsa2.code, &QPushButton::clicked, page, [ui, rsa2] {
    app::copy_snippet(*ui, rsa2_snippet(rsa2.base64->isChecked(), app::module_download_address()), app::kCipherSnippet);
  });
}

void build_aes_page(QWidget* page, app::PanelContext ctx) {
  // Two columns of equal stretch: the search group with the hex box under it on the left, and the
  // precise group on the right.
  auto* columns = new QHBoxLayout(page);
  auto* left = new QVBoxLayout;

  auto* search_box = app::make_control<QGroupBox>(page, "分组框4", QStringLiteral("遍历加解密"));
  const SearchGroup search = build_search(search_box);
  left->addWidget(search_box, 1);
  QLineEdit* hex_box = app::make_line(page, "编辑框_Hex");
  // The hint is ordinary text rather than a placeholder, so the user replaces it before pressing
  // Enter.
  hex_box->setText(u("Hex数据粘贴到此，按下回车，即可转换为base64"));
  left->addWidget(hex_box);

  auto* precise_box = app::make_control<QGroupBox>(page, "分组框5", QStringLiteral("精准加解密"));
  const PreciseGroup precise = build_precise(precise_box);

  columns->addLayout(left, 1);
  columns->addWidget(precise_box, 1);

  app::UiHost* ui = &ctx.ui;
  QObject::connect(search.encrypt, &QPushButton::clicked, page, [search] { run_search(search, Direction::Encrypt); });
  QObject::connect(search.decrypt, &QPushButton::clicked, page, [search] { run_search(search, Direction::Decrypt); });
  // Shared by both snippet buttons. It reads every search box at click time, including the
  // settings line a successful search filled in.
  auto search_code = [search, ui](bool decrypt) {
    SearchSnippetRequest r;
    r.decrypt = decrypt;
    // The snippet follows the checked button, AES when none is.
    if (!search.algorithm(r.algorithm)) r.algorithm = Algorithm::AES;
    r.data = text_of(search.data);
    r.key = text_of(search.key);
    r.iv = text_of(search.iv);
    r.expected = text_of(search.expected);
    r.mode_name = text_of(search.mode);
    r.padding_name = text_of(search.padding);
    r.settings = text_of(search.settings);
    copy_or_report(*ui, search_snippet(r));
  };
  QObject::connect(search.encrypt_code, &QPushButton::clicked, page, [search_code] { search_code(false); });
  QObject::connect(search.decrypt_code, &QPushButton::clicked, page, [search_code] { search_code(true); });

  QObject::connect(precise.run, &QPushButton::clicked, page,
                   [precise, ui] { show_result(*ui, precise.result, precise_operation(precise.request())); });
  QObject::connect(precise.code, &QPushButton::clicked, page,
                   [precise, ui] { copy_or_report(*ui, precise_snippet(precise.request(), text_of(precise.result))); });
  convert_on_click(precise.data_hex, precise.data, true);
  // Only the data and result boxes convert on click, and the result box is left alone while
  // decrypt is checked. The key and IV Hex boxes only set flags in the request.
  convert_on_click(precise.result_hex, precise.result, true, precise.decrypt);
  QObject::connect(hex_box, &QLineEdit::returnPressed, page,
                   [hex_box] { set_text(hex_box, hex_to_base64(text_of(hex_box))); });
}

}  // namespace crypto
