// The pages "RSA加密测试" and "AES加密测试": controls, layout and handlers. Each handler reads its
// boxes, calls one core function of crypto_actions / crypto_codegen and writes one box.
#include "crypto/crypto_panel.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "codec/qt_text.h"
#include "crypto/crypto_actions.h"
#include "crypto/crypto_codegen.h"
#include "foundation/snippet.h"
#include "services/services.h"

namespace crypto {
namespace {

// Source literals are UTF-8, so captions go through fromUtf8. Values stored in boxes go through
// codec conversions instead.
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// Text of a box as the program's GBK text (multi-line boxes hold CR LF line breaks).
Text box_text(QWidget* root, const char* name) {
  // Controls are looked up by object name from the window root, so each name must be unique across
  // the whole window. A QPlainTextEdit takes the multi-line conversion, and any other control goes
  // through control_text.
  QWidget* w = app::find_control(root, name);
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return codec::from_multiline(e->toPlainText());
  return codec::from_qstring(app::control_text(w));
}

void set_box_text(QWidget* root, const char* name, const Text& text) {
  QWidget* w = app::find_control(root, name);
  // This mirrors box_text: multi-line boxes receive converted line breaks, and single-line
  // controls take set_control_text.
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return e->setPlainText(codec::to_multiline(text));
  app::set_control_text(w, codec::to_qstring(text));
}

bool checked(QWidget* root, const char* name) {
  // If the lookup yields null, the control reads as unchecked. That is how run_search tells that
  // no radio button is selected.
  auto* b = app::find_control<QAbstractButton>(root, name);
  return b && b->isChecked();
}

QLabel* label(QWidget* parent, const char* text) { return new QLabel(u(text), parent); }

QPlainTextEdit* multiline(QWidget* parent, const char* name, int height) {
  QPlainTextEdit* e = app::make_multiline(parent, name);
  e->setMinimumHeight(height);
  return e;
}

// A check box that converts another box between hexadecimal and Base64 when clicked.
void convert_on_click(QWidget* root, QCheckBox* box, const char* target, bool checked_means_hex,
                      const char* unless_checked = nullptr) {
  // The conversion direction is now == checked_means_hex. For example, the RSA Base64 box passes
  // false, so unchecking it (now false) turns the ciphertext into hex, and checking it turns hex
  // back into Base64. The captured names are string literals, so they stay valid for as long as
  // the connection exists.
  QObject::connect(box, &QCheckBox::clicked, root, [root, target, checked_means_hex, unless_checked](bool now) {
    // While the unless_checked box is ticked, the click changes only the check state and leaves
    // the target text alone.
    if (unless_checked && checked(root, unless_checked)) return;
    const Text text = box_text(root, target);
    const bool to_hex = now == checked_means_hex;
    set_box_text(root, target, to_hex ? base64_to_hex(text) : hex_to_base64(text));
  });
}

QPushButton* button(QWidget* parent, const char* name, const char* caption) {
  return app::make_control<QPushButton>(parent, name, u(caption));
}

QCheckBox* check(QWidget* parent, const char* name, const char* caption) {
  return app::make_control<QCheckBox>(parent, name, u(caption));
}

}  // namespace

// Every handler on this page reads and writes boxes by name through root, which is ctx.window,
// rather than through the local pointers. The two groups are independent: each has a run button, a
// Base64 box and a code button.
void build_rsa_page(QWidget* page, app::PanelContext ctx) {
  QWidget* root = ctx.window;
  auto* column = new QVBoxLayout(page);

  auto* rsa = app::make_control<QGroupBox>(page, "分组框2", QStringLiteral("RSA"));
  auto* g1 = new QGridLayout(rsa);
  g1->addWidget(label(rsa, "原文："), 0, 0);
  g1->addWidget(app::make_line(rsa, "编辑框_RSA原文"), 0, 1);
  g1->addWidget(label(rsa, "密钥："), 1, 0, Qt::AlignTop);
  g1->addWidget(multiline(rsa, "编辑框_RSA密钥", 90), 1, 1);
  g1->addWidget(label(rsa, "密文："), 2, 0, Qt::AlignTop);
  g1->addWidget(multiline(rsa, "编辑框_RSA密文", 60), 2, 1);
  auto* row1 = new QHBoxLayout;
  QPushButton* run_rsa = button(rsa, "按钮_RSA", "RSA计算");
  QCheckBox* base1 = check(rsa, "选择框_base1", "Base64");
  // The RSA group starts with Base64 checked, while the RSA2 box below starts unchecked. Both
  // convert_on_click calls and both snippet functions read these states, so the two defaults lead
  // to different initial output.
  base1->setChecked(true);
  QPushButton* code_rsa = button(rsa, "按钮_生成RSA计算代码", "生成代码");
  row1->addWidget(run_rsa);
  row1->addWidget(base1);
  row1->addStretch();
  row1->addWidget(code_rsa);
  g1->addLayout(row1, 3, 1);

  auto* rsa2 = app::make_control<QGroupBox>(page, "分组框3", QStringLiteral("RSA2"));
  auto* g2 = new QGridLayout(rsa2);
  g2->addWidget(label(rsa2, "原文："), 0, 0);
  g2->addWidget(app::make_line(rsa2, "编辑框_RSA2原文"), 0, 1);
  g2->addWidget(label(rsa2, "公钥："), 1, 0);
  QLineEdit* exponent = app::make_line(rsa2, "编辑框_RSA公钥");
  // The public exponent box starts with this preset, so RSA2 can run with only the modulus filled
  // in.
  exponent->setText(QStringLiteral("10001"));
  g2->addWidget(exponent, 1, 1);
  g2->addWidget(label(rsa2, "模数："), 2, 0, Qt::AlignTop);
  g2->addWidget(multiline(rsa2, "编辑框_RSA模数", 70), 2, 1);
  g2->addWidget(label(rsa2, "密文："), 3, 0, Qt::AlignTop);
  g2->addWidget(multiline(rsa2, "编辑框_RSA2密文", 60), 3, 1);
  auto* row2 = new QHBoxLayout;
  QPushButton* run_rsa2 = button(rsa2, "按钮_RSA2", "RSA2计算");
  QCheckBox* base64 = check(rsa2, "选择框_base64", "Base64");
  QPushButton* code_rsa2 = button(rsa2, "按钮_生成RSA2计算代码", "生成代码");
  row2->addWidget(run_rsa2);
  row2->addWidget(base64);
  row2->addStretch();
  row2->addWidget(code_rsa2);
  g2->addLayout(row2, 4, 1);

  column->addWidget(rsa);
  column->addWidget(rsa2);

  CryptApi* api = &ctx.services.crypt();
  app::UiHost* ui = &ctx.ui;
  // Each click reads the plaintext, the key and the Base64 state fresh. rsa_action returns the
  // text written into the ciphertext box, replacing what was there.
  QObject::connect(run_rsa, &QPushButton::clicked, root, [root, api] {
    set_box_text(root, "编辑框_RSA密文",
                 rsa_action(*api, box_text(root, "编辑框_RSA原文"), box_text(root, "编辑框_RSA密钥"),
                            checked(root, "选择框_base1")));
  });
  QObject::connect(run_rsa2, &QPushButton::clicked, root, [root, api] {
    set_box_text(root, "编辑框_RSA2密文",
                 rsa2_action(*api, box_text(root, "编辑框_RSA2原文"), box_text(root, "编辑框_RSA公钥"),
                             box_text(root, "编辑框_RSA模数"), checked(root, "选择框_base64")));
  });
  // false means a checked box stands for Base64, so toggling it converts the ciphertext already
  // shown rather than waiting for the next run.
  convert_on_click(root, base1, "编辑框_RSA密文", false);
  convert_on_click(root, base64, "编辑框_RSA2密文", false);
  // The snippet reflects the Base64 box state at the moment of the click, and the download address
  // is written into the generated remark.
  QObject::connect(code_rsa, &QPushButton::clicked, root, [root, ui] {
    app::copy_snippet(*ui, rsa_snippet(checked(root, "选择框_base1"), app::module_download_address()),
                      app::kCipherSnippet);
  });
  QObject::connect(code_rsa2, &QPushButton::clicked, root, [root, ui] {
    app::copy_snippet(*ui, rsa2_snippet(checked(root, "选择框_base64"), app::module_download_address()),
                      app::kCipherSnippet);
  });
}

// The left column holds the search group and the hex line below it, and the right column holds the
// precise group. Both columns get stretch 1, so they share the width evenly.
void build_aes_page(QWidget* page, app::PanelContext ctx) {
  QWidget* root = ctx.window;
  auto* columns = new QHBoxLayout(page);
  auto* left = new QVBoxLayout;

  // The cipher search.
  auto* search = app::make_control<QGroupBox>(page, "分组框4", QStringLiteral("遍历加解密"));
  auto* g = new QGridLayout(search);
  g->addWidget(label(search, "data："), 0, 0);
  g->addWidget(app::make_line(search, "编辑框_data"), 0, 1, 1, 3);
  g->addWidget(label(search, "Key："), 1, 0);
  g->addWidget(app::make_line(search, "编辑框_key"), 1, 1, 1, 3);
  g->addWidget(label(search, "iv："), 2, 0);
  g->addWidget(app::make_line(search, "编辑框_iv"), 2, 1, 1, 3);
  g->addWidget(label(search, "结果："), 3, 0, Qt::AlignTop);
  QPlainTextEdit* expected_box = multiline(search, "编辑框_结果", 50);
  expected_box->setMaximumHeight(80);
  g->addWidget(expected_box, 3, 1, 1, 3);
  g->addWidget(label(search, "mode："), 4, 0);
  g->addWidget(app::make_line(search, "编辑框_mode"), 4, 1);
  g->addWidget(label(search, "padd："), 4, 2);
  g->addWidget(app::make_line(search, "编辑框_padding"), 4, 3);
  g->addWidget(label(search, "加密："), 5, 0);
  auto* radios = new QHBoxLayout;
  auto* aes = app::make_control<QRadioButton>(search, "单选框_AES", QStringLiteral("AES"));
  // AES is checked from the start. run_search therefore finds an algorithm unless the user clears
  // every radio button.
  aes->setChecked(true);
  radios->addWidget(aes);
  radios->addWidget(app::make_control<QRadioButton>(search, "单选框_DES", QStringLiteral("DES")));
  radios->addWidget(app::make_control<QRadioButton>(search, "单选框_3DES", QStringLiteral("3DES")));
  radios->addStretch();
  g->addLayout(radios, 5, 1, 1, 3);
  auto* buttons = new QGridLayout;
  QPushButton* enc_search = button(search, "按钮_加密遍历", "加密遍历");
  QPushButton* dec_search = button(search, "按钮_解密遍历", "解密遍历");
  QPushButton* enc_code = button(search, "按钮_加密代码", "生成加密代码");
  QPushButton* dec_code = button(search, "按钮_解密代码", "生成解密代码");
  buttons->addWidget(enc_search, 0, 0);
  buttons->addWidget(dec_search, 0, 1);
  buttons->addWidget(enc_code, 1, 0);
  buttons->addWidget(dec_code, 1, 1);
  g->addLayout(buttons, 6, 0, 1, 4);
  // The log box shows usage notes until the first search clears it.
  QPlainTextEdit* log = multiline(search, "编辑框_遍历", 120);
  log->setPlainText(codec::to_multiline(codec::gbk(
      "遍历，需要填写data和key、IV和结果，不知道IV的，填写和key一样！\r\n遍历仅支持base64的！如需Hex，请在下方测试\r\n"
      "转换Base64，直接粘贴hex数据到左边编辑框即可")));
  g->addWidget(log, 7, 0, 1, 4);
  // Only the log row stretches, so extra height in the group goes to the search output.
  g->setRowStretch(7, 1);
  left->addWidget(search, 1);
  // Pressing Enter in this line replaces its whole contents with the Base64 form of what it holds
  // (see the returnPressed handler below).
  QLineEdit* hex_box = app::make_line(page, "编辑框_Hex");
  hex_box->setText(u("Hex数据粘贴到此，按下回车，即可转换为base64"));
  left->addWidget(hex_box);

  // The precise operation.
  auto* precise = app::make_control<QGroupBox>(page, "分组框5", QStringLiteral("精准加解密"));
  auto* p = new QGridLayout(precise);
  p->addWidget(label(precise, "原文："), 0, 0, Qt::AlignTop);
  p->addWidget(multiline(precise, "编辑框_精准原文", 80), 0, 1);
  QCheckBox* data_hex = check(precise, "选择框_原文Hex", "Hex");
  p->addWidget(data_hex, 0, 2, Qt::AlignTop);
  p->addWidget(label(precise, "密钥："), 1, 0, Qt::AlignTop);
  QPlainTextEdit* key_box = multiline(precise, "编辑框_精准密钥", 50);
  key_box->setMaximumHeight(70);
  p->addWidget(key_box, 1, 1);
  p->addWidget(check(precise, "选择框_密钥Hex", "Hex"), 1, 2, Qt::AlignTop);
  p->addWidget(label(precise, "IV："), 2, 0, Qt::AlignTop);
  QPlainTextEdit* iv_box = multiline(precise, "编辑框_精准IV", 50);
  iv_box->setMaximumHeight(70);
  p->addWidget(iv_box, 2, 1);
  p->addWidget(check(precise, "选择框_IVHex", "Hex"), 2, 2, Qt::AlignTop);
  p->addWidget(label(precise, "模式："), 3, 0);
  auto* modes = app::make_control<QComboBox>(precise, "组合框_精准模式");
  // The combo lists kPreciseItems in their order, with the first item selected. Both precise
  // handlers send currentText as r.item.
  for (const char* item : kPreciseItems) modes->addItem(u(item));
  modes->setCurrentIndex(0);
  p->addWidget(modes, 3, 1);
  p->addWidget(check(precise, "选择框_精准解密", "解密"), 3, 2);
  auto* actions = new QHBoxLayout;
  QPushButton* run = button(precise, "按钮_精准操作", "操作");
  QPushButton* code = button(precise, "按钮_生成AES精准代码", "生成代码");
  actions->addWidget(run);
  actions->addStretch();
  actions->addWidget(code);
  p->addLayout(actions, 4, 1);
  p->addWidget(label(precise, "结果："), 5, 0, Qt::AlignTop);
  p->addWidget(multiline(precise, "编辑框_精准结果", 80), 5, 1);
  QCheckBox* result_hex = check(precise, "选择框_结果Hex", "Hex");
  p->addWidget(result_hex, 5, 2, Qt::AlignTop);
  p->addWidget(label(precise, "注：cbc模式需要提供iv  ecb不需要"), 6, 0, 1, 3);
  p->setRowStretch(0, 1);
  p->setRowStretch(5, 1);

  columns->addLayout(left, 1);
  columns->addWidget(precise, 1);

  // Handlers.
  auto run_search = [root](Direction direction) {
    auto* log_box = app::find_control<QPlainTextEdit>(root, "编辑框_遍历");
    log_box->clear();
    const Text data = box_text(root, "编辑框_data"), key = box_text(root, "编辑框_key"),
               iv = box_text(root, "编辑框_iv"), expected = box_text(root, "编辑框_结果");
    Algorithm algorithm;
    if (checked(root, "单选框_AES")) {
      algorithm = Algorithm::AES;
    } else if (checked(root, "单选框_DES")) {
      algorithm = Algorithm::DES;
    } else if (checked(root, "单选框_3DES")) {
      algorithm = Algorithm::TripleDES;
    } else {
      return;
    }
    Text text;
    // Each line shows as it is written; repainting between combinations keeps the window alive on
    // large data, while user input waits so that no second search starts inside this one.
    SearchOutcome outcome = cipher_search(algorithm, direction, data, key, iv, expected, [&](const Text& line) {
      // The log is rebuilt from the full accumulated text on each line, so earlier lines stay
      // visible.
      text += line;
      text += "\r\n";
      log_box->setPlainText(codec::to_multiline(text));
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    // The mode and padding boxes are updated only when a combination matched. They keep the names
    // the search wrote, and search_code later reads them back into the snippet.
    if (outcome.found) {
      set_box_text(root, "编辑框_mode", kModeNames[outcome.mode]);
      set_box_text(root, "编辑框_padding", kPaddingNames[outcome.padding]);
    }
  };
  QObject::connect(enc_search, &QPushButton::clicked, root, [run_search] { run_search(Direction::Encrypt); });
  QObject::connect(dec_search, &QPushButton::clicked, root, [run_search] { run_search(Direction::Decrypt); });

  app::UiHost* ui = &ctx.ui;
  // Unlike run_search, this falls back to AES when neither DES nor 3DES is checked, so a snippet
  // is produced even with no radio selected.
  auto search_code = [root, ui](bool decrypt) {
    Algorithm algorithm = Algorithm::AES;
    if (checked(root, "单选框_DES")) {
      algorithm = Algorithm::DES;
    } else if (checked(root, "单选框_3DES")) {
      algorithm = Algorithm::TripleDES;
    }
    app::copy_snippet(*ui,
                      search_snippet(decrypt, algorithm, box_text(root, "编辑框_data"), box_text(root, "编辑框_key"),
                                     box_text(root, "编辑框_iv"), box_text(root, "编辑框_mode"),
                                     box_text(root, "编辑框_padding")),
                      app::kCipherSnippet);
  };
  QObject::connect(enc_code, &QPushButton::clicked, root, [search_code] { search_code(false); });
  QObject::connect(dec_code, &QPushButton::clicked, root, [search_code] { search_code(true); });

  // Every field is read at click time, so changing any box or check takes effect on the next
  // click. The result box is overwritten with the outcome.
  QObject::connect(run, &QPushButton::clicked, root, [root, modes] {
    PreciseRequest r;
    r.item = codec::from_qstring(modes->currentText());
    r.data = box_text(root, "编辑框_精准原文");
    r.key = box_text(root, "编辑框_精准密钥");
    r.iv = box_text(root, "编辑框_精准IV");
    r.decrypt = checked(root, "选择框_精准解密");
    r.data_hex = checked(root, "选择框_原文Hex");
    r.key_hex = checked(root, "选择框_密钥Hex");
    r.iv_hex = checked(root, "选择框_IVHex");
    r.result_hex = checked(root, "选择框_结果Hex");
    set_box_text(root, "编辑框_精准结果", precise_operation(r));
  });
  // This fills the same fields as the run handler, so the snippet describes the operation that the
  // current boxes would perform.
  QObject::connect(code, &QPushButton::clicked, root, [root, modes, ui] {
    PreciseSnippetRequest r;
    r.item = codec::from_qstring(modes->currentText());
    r.data = box_text(root, "编辑框_精准原文");
    r.key = box_text(root, "编辑框_精准密钥");
    r.iv = box_text(root, "编辑框_精准IV");
    r.decrypt = checked(root, "选择框_精准解密");
    r.data_hex = checked(root, "选择框_原文Hex");
    r.key_hex = checked(root, "选择框_密钥Hex");
    r.iv_hex = checked(root, "选择框_IVHex");
    r.result_hex = checked(root, "选择框_结果Hex");
    app::copy_snippet(*ui, precise_snippet(r), app::kCipherSnippet);
  });
  // true means a checked box stands for hex. Ticking Hex converts the original text from Base64 to
  // hex, and unticking converts it back.
  convert_on_click(root, data_hex, "编辑框_精准原文", true);
  // The result box is converted only while the decrypt box is unchecked.
  convert_on_click(root, result_hex, "编辑框_精准结果", true, "选择框_精准解密");
  // Enter replaces the hex line's own text with its Base64 form, converting in place.
  QObject::connect(hex_box, &QLineEdit::returnPressed, root, [root] {
    set_box_text(root, "编辑框_Hex", hex_to_base64(box_text(root, "编辑框_Hex")));
  });
}

}  // namespace crypto
