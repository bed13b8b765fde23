// The two crypto pages in the started window: RSA groups, cipher search, precise group, the
// conversions of the check boxes, the Hex box and the snippet buttons.
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/rsa.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>

#include "codec/codecs.h"
#include "codec/qt_text.h"
#include "crypto/cipher.h"
#include "crypto/crypto_actions.h"
#include "widgets/controls.h"
#include "foundation/paths.h"
#include "services/services.h"
#include "support/started_window.h"
#include "window/main_window.h"

namespace {

// Fixture over the auto-started window; the three helpers find a control by its object name and
// read, write or click it, so each test drives the pages as a user would.
class CryptoPages : public testing_support::AutoStartedWindowTest {
 protected:
  // Reads through app::control_text, so the same helper serves line edits and plain-text boxes
  // alike.
  QString text(const char* name) { return app::control_text(control(name)); }
  void set(const char* name, const QString& t) { app::set_control_text(control(name), t); }
  // click() emits clicked as well as toggled, the signals of a mouse click, while the setChecked
  // calls in these tests emit no clicked signal.
  void click(const char* name) { control<QAbstractButton>(name)->click(); }

};

// A 1024-bit key made for the test; the page's ciphertexts must decrypt with it.
struct TestKey {
  // Owned by the object and released in the destructor.
  EVP_PKEY* pkey = nullptr;
  // Each TestKey is a new random key, so no ciphertext can be a fixed string; the tests check the
  // page's output by decrypting it with this key instead.
  TestKey() {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, 1024);
    EVP_PKEY_generate(ctx, &pkey);
    EVP_PKEY_CTX_free(ctx);
  }
  ~TestKey() { EVP_PKEY_free(pkey); }
  // BN_bn2hex gives upper-case digits without a prefix; a 1024-bit modulus has its top bit set, so
  // this is 256 hex digits.
  QString modulus_hex() const {
    BIGNUM* n = nullptr;
    EVP_PKEY_get_bn_param(pkey, OSSL_PKEY_PARAM_RSA_N, &n);
    char* hex = BN_bn2hex(n);
    QString s = QString::fromLatin1(hex);
    OPENSSL_free(hex);
    BN_free(n);
    return s;
  }
  // i2d_PUBKEY allocates der itself because it starts null, and writes SubjectPublicKeyInfo DER;
  // its Base64 without PEM lines is the bare form pasted into the key box.
  QString public_der_base64() const {
    unsigned char* der = nullptr;
    int n = i2d_PUBKEY(pkey, &der);
    QString s = QString::fromLatin1(QByteArray(reinterpret_cast<char*>(der), n).toBase64());
    OPENSSL_free(der);
    return s;
  }
  // Uses PKCS#1 v1.5 padding; n goes in as the room in out and comes back as the plaintext length,
  // and a failed decryption yields an empty string so the comparison fails.
  std::string decrypt(const Bytes& c) const {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, pkey, nullptr);
    EVP_PKEY_decrypt_init(ctx);
    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
    size_t n = 512;
    std::string out(n, '\0');
    if (EVP_PKEY_decrypt(ctx, reinterpret_cast<unsigned char*>(out.data()), &n, c.data(), c.size()) <= 0) n = 0;
    EVP_PKEY_CTX_free(ctx);
    out.resize(n);
    return out;
  }
};

TEST_F(CryptoPages, RsaGroupsEncryptForTheMatchingPrivateKey) {
  TestKey key;
  // The defaults the later tests start from: base1 checked, base64 unchecked, and the exponent box
  // reading 10001.
  EXPECT_TRUE(control<QCheckBox>("选择框_base1")->isChecked());
  EXPECT_FALSE(control<QCheckBox>("选择框_base64")->isChecked());
  EXPECT_EQ(text("编辑框_RSA公钥"), "10001");

  set("编辑框_RSA原文", QString::fromUtf8("中文abc"));
  set("编辑框_RSA密钥", key.public_der_base64());  // bare Base64, no header
  click("按钮_RSA");
  const Text b64 = codec::from_qstring(text("编辑框_RSA密文"));
  // The expected plaintext is codec::gbk of the typed text, so the test expects the page to
  // encrypt the text's GBK bytes rather than UTF-8.
  EXPECT_EQ(key.decrypt(codec::base64_decode(b64, false)), codec::gbk("中文abc"));

  set("编辑框_RSA2原文", "xyz");
  set("编辑框_RSA公钥", "65537");
  set("编辑框_RSA模数", key.modulus_hex());
  click("按钮_RSA2");
  const QString hex = text("编辑框_RSA2密文");
  // A 1024-bit key gives a 128-byte ciphertext, shown as 256 hex digits while the Base64 box is
  // unchecked.
  EXPECT_EQ(hex.size(), 256);
  EXPECT_EQ(key.decrypt(codec::hex_to_bytes(codec::from_qstring(hex))), "xyz");
  // With the Base64 box checked the same action shows Base64.
  control<QCheckBox>("选择框_base64")->setChecked(true);
  click("按钮_RSA2");
  EXPECT_EQ(key.decrypt(codec::base64_decode(codec::from_qstring(text("编辑框_RSA2密文")), false)), "xyz");
}

TEST_F(CryptoPages, CheckBoxConversions) {
  // base1 clicked twice on hexadecimal text gives it back upper-cased.
  control<QCheckBox>("选择框_base1")->setChecked(false);
  set("编辑框_RSA密文", "0a1b2c");
  click("选择框_base1");
  EXPECT_EQ(text("编辑框_RSA密文"), "Chss");
  click("选择框_base1");
  // The round trip does not restore the original case: the test expects upper-case hex back.
  EXPECT_EQ(text("编辑框_RSA密文"), "0A1B2C");

  set("编辑框_RSA2密文", "616263");
  click("选择框_base64");  // checked now: to Base64
  EXPECT_EQ(text("编辑框_RSA2密文"), "YWJj");
  click("选择框_base64");  // unchecked now: to hex
  EXPECT_EQ(text("编辑框_RSA2密文"), "616263");

  set("编辑框_精准原文", "YWJj");
  // The first click turns the Base64 text into hex and the second click turns it back.
  click("选择框_原文Hex");
  EXPECT_EQ(text("编辑框_精准原文"), "616263");
  click("选择框_原文Hex");
  EXPECT_EQ(text("编辑框_精准原文"), "YWJj");

  // The result box converts nothing while decrypting.
  set("编辑框_精准结果", "YWJj");
  click("选择框_精准解密");
  click("选择框_结果Hex");
  EXPECT_EQ(text("编辑框_精准结果"), "YWJj");
  // Clearing the decrypt box again, so the next click on the result-Hex box converts.
  click("选择框_精准解密");
  click("选择框_结果Hex");  // unchecked now: to Base64
  // The expected value is crypto::hex_to_base64 applied to the box's text as it stands.
  EXPECT_EQ(codec::from_qstring(text("编辑框_精准结果")), crypto::hex_to_base64("YWJj"));
  set("编辑框_精准结果", "YWJj");
  // Checking the box again converts the Base64 text back to hex.
  click("选择框_结果Hex");
  EXPECT_EQ(text("编辑框_精准结果"), "616263");
}

TEST_F(CryptoPages, HexBoxConvertsOnEnterOnly) {
  auto* box = control<QLineEdit>("编辑框_Hex");
  // The hint is real text in the box, not a placeholder.
  EXPECT_EQ(box->text(), QString::fromUtf8("Hex数据粘贴到此，按下回车，即可转换为base64"));
  box->setText("616263");
  // sendEvent delivers the key press at once, so the box can be checked on the next line; a Tab
  // press must leave the text alone.
  QKeyEvent other(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QApplication::sendEvent(box, &other);
  EXPECT_EQ(box->text(), "616263");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(box, &enter);
  EXPECT_EQ(box->text(), "YWJj");
}

TEST_F(CryptoPages, PreciseGroup) {
  auto* modes = control<QComboBox>("组合框_精准模式");
  // The entry count and one label are both checked to pin the order that the fixed indexes in
  // these tests rely on.
  ASSERT_EQ(modes->count(), 18);
  EXPECT_EQ(modes->itemText(16), "3DES/#Mode_ECB/#NoPadding");
  modes->setCurrentIndex(4);  // AES/#Mode_ECB/#NoPadding
  set("编辑框_精准原文", QString::fromUtf8("0123456789abcdef中"));
  set("编辑框_精准密钥", "1234567890123456");
  set("编辑框_精准IV", "ignored");
  click("按钮_精准操作");
  // Same bytes and key passed to the engine directly with an empty IV; the page must match it
  // whatever the IV box holds.
  const Text expected = crypto::run_cipher(crypto::Algorithm::AES, crypto::Direction::Encrypt,
                                           codec::gbk("0123456789abcdef中"), "1234567890123456", "", 1, 1, false, false).text;
  EXPECT_EQ(codec::from_qstring(text("编辑框_精准结果")), expected);

  // Decrypting with the result-Hex box checked still shows the text.
  modes->setCurrentIndex(3);
  set("编辑框_精准原文", "line one\nline two");
  click("按钮_精准操作");
  // The encrypted text is fed back as the input for decryption.
  const QString cipher = text("编辑框_精准结果");
  set("编辑框_精准原文", cipher);
  control<QCheckBox>("选择框_精准解密")->setChecked(true);
  // Both boxes are set without clicking, so no conversion runs; the decrypted text must still be
  // shown as text.
  control<QCheckBox>("选择框_结果Hex")->setChecked(true);
  click("按钮_精准操作");
  EXPECT_EQ(text("编辑框_精准结果"), "line one\nline two");
}

TEST_F(CryptoPages, SearchLogsAndFillsModeAndPadding) {
  EXPECT_TRUE(text("编辑框_遍历").startsWith(QString::fromUtf8("遍历，需要填写data和key")));
  // Mode 1 and padding 1 are the pair the search reports below as ECB with no padding; the 8-byte
  // plaintext fills one DES block exactly.
  const Text c = crypto::run_cipher(crypto::Algorithm::DES, crypto::Direction::Encrypt, "secret!!", "12345678",
                                    "12345678", 1, 1, false, false).text;
  set("编辑框_data", codec::to_qstring(c));
  set("编辑框_key", "12345678");
  set("编辑框_iv", "12345678");
  set("编辑框_结果", "secret!!");
  control<QRadioButton>("单选框_DES")->setChecked(true);
  click("按钮_解密遍历");
  const QStringList lines = text("编辑框_遍历").split('\n');
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(lines.first(), QString::fromUtf8("DES解密遍历开始"));
  // The verdict is second to last because the log ends in a line break, which makes split yield a
  // final empty string.
  EXPECT_EQ(lines[lines.size() - 2], QString::fromUtf8("加密方式为：DES/#MODE_ECB/#NOPADDING"));
  EXPECT_EQ(lines.last(), "");  // every line ends with a line break
  // The search writes the mode and padding it found into their boxes in this upper-case form.
  EXPECT_EQ(text("编辑框_mode"), "#MODE_ECB");
  EXPECT_EQ(text("编辑框_padding"), "#NOPADDING");

  // The decrypt snippet follows the search and the checked algorithm.
  click("按钮_解密代码");
  // ui_.clipboard holds the text the window last copied.
  EXPECT_TRUE(ui_.clipboard.contains(QString::fromUtf8("编码_DES解密 (\"")));
  EXPECT_TRUE(ui_.clipboard.endsWith("#MODE_ECB, #NOPADDING)"));
  // Exactly one message box: the report that the snippet was copied.
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, QString::fromUtf8("代码已经复制，请到易语言IDE直接粘贴"));
  EXPECT_EQ(ui_.messages[0].title, QString::fromUtf8("代码复制"));

  // With no radio button checked the button only empties the log.
  for (const char* r : {"单选框_AES", "单选框_DES", "单选框_3DES"}) {
    // Auto-exclusive buttons refuse to uncheck the checked button of their group, so exclusivity
    // is turned off first.
    control<QRadioButton>(r)->setAutoExclusive(false);
    control<QRadioButton>(r)->setChecked(false);
  }
  // With no algorithm chosen, the log must end up empty.
  click("按钮_加密遍历");
  EXPECT_EQ(text("编辑框_遍历"), "");
}

TEST_F(CryptoPages, SnippetButtonsReportTheClipboard) {
  // This copy succeeds and adds the first message, so the failure lands at index 1.
  click("按钮_生成RSA计算代码");
  EXPECT_TRUE(ui_.clipboard.contains("CryptApi.RSA ("));
  // From here every copy to the clipboard fails.
  ui_.clipboard_refuses = true;
  click("按钮_生成AES精准代码");
  ASSERT_EQ(ui_.messages.size(), 2u);
  EXPECT_EQ(ui_.messages[1].text, QString::fromUtf8("复制代码失败，请确认是否有权限使用剪辑版"));
  EXPECT_EQ(ui_.messages[1].title, QString::fromUtf8("错误提示"));
  // The error box shows no icon.
  EXPECT_EQ(ui_.messages[1].icon, app::MessageIcon::None);
}

// A key the service refuses is said in a message box, never shown as an empty "result".
TEST_F(CryptoPages, RsaRefusalsGoToAMessageBox) {
  TestKey key;
  set("编辑框_RSA2原文", "xyz");
  set("编辑框_RSA公钥", "4294967297");
  set("编辑框_RSA模数", key.modulus_hex() + "\n");
  set("编辑框_RSA2密文", "old text");
  click("按钮_RSA2");
  EXPECT_EQ(text("编辑框_RSA2密文"), "");
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_TRUE(ui_.messages[0].text.contains(QString::fromUtf8("32位"))) << ui_.messages[0].text.toStdString();
  EXPECT_EQ(ui_.messages[0].title, QString::fromUtf8("错误提示"));
  // The same modulus with its pasted line break and a sane exponent works.
  set("编辑框_RSA公钥", "65537\n");
  click("按钮_RSA2");
  EXPECT_EQ(key.decrypt(codec::hex_to_bytes(codec::from_qstring(text("编辑框_RSA2密文")))), "xyz");
  // Still one message: a successful encryption shows none.
  EXPECT_EQ(ui_.messages.size(), 1u);
}

TEST_F(CryptoPages, PreciseGroupTakesAPassphrase) {
  auto* passphrase = control<QCheckBox>("选择框_口令");
  EXPECT_FALSE(passphrase->isChecked());
  control<QComboBox>("组合框_精准模式")->setCurrentIndex(12);  // 3DES/#Mode_CBC/#Pkcs7Padding
  set("编辑框_精准原文", QString::fromUtf8("誠擺 data"));
  set("编辑框_精准密钥", QString::fromUtf8("口令"));
  // Checking the passphrase box disables the IV box.
  click("选择框_口令");
  EXPECT_FALSE(control<QWidget>("编辑框_精准IV")->isEnabled());
  click("按钮_精准操作");
  const QString salted = text("编辑框_精准结果");
  // The random salt makes the output differ each run, but it always starts with this fixed prefix.
  EXPECT_TRUE(salted.startsWith("U2FsdGVkX1")) << salted.toStdString();
  // The snippet repeats this very encryption: the salt of the result is in it.
  click("按钮_生成AES精准代码");
  // The snippet carries the result's header bytes as upper-case hex.
  EXPECT_TRUE(ui_.clipboard.contains("53616C7465645F5F")) << ui_.clipboard.toStdString();
  set("编辑框_精准原文", salted);
  control<QCheckBox>("选择框_精准解密")->setChecked(true);
  click("按钮_精准操作");
  EXPECT_EQ(text("编辑框_精准结果"), QString::fromUtf8("誠擺 data"));
  // Data without the passphrase header is refused with the reason.
  set("编辑框_精准原文", "YWJjZGVmZ2hpamtsbW5vcA==");
  click("按钮_精准操作");
  EXPECT_EQ(text("编辑框_精准结果"), "");
  ASSERT_FALSE(ui_.messages.empty());
  EXPECT_TRUE(ui_.messages.back().text.contains("Salted__"));
}

TEST_F(CryptoPages, SearchReportsWiderSettingsAndTheSnippetUsesThem) {
  // Mode 1 with padding 0, which the log reports as ECB with PKCS7; the flag set reads the 32 hex
  // digits as a 16-byte key, matching the log's key field.
  const Text c = crypto::run_cipher(crypto::Algorithm::AES, crypto::Direction::Encrypt, "some data",
                                    "00112233445566778899aabbccddeeff", "abcdefghijklmnop", 1, 0, true, false)
                     .text;
  set("编辑框_data", "some data");
  set("编辑框_key", "00112233445566778899aabbccddeeff");
  set("编辑框_iv", "abcdefghijklmnop");
  set("编辑框_结果", codec::to_qstring(c));
  // The encrypt search looks for the combination whose output equals the result box.
  click("按钮_加密遍历");
  EXPECT_TRUE(text("编辑框_遍历").endsWith(QString::fromUtf8("加密方式为：AES/#MODE_ECB/#PKCS7PADDING 密钥=Hex IV=UTF8 "
                                                             "密文=Base64\n")));
  // The settings found are also written to their own box.
  EXPECT_EQ(text("编辑框_遍历设置"), QString::fromUtf8("密钥=Hex IV=UTF8 密文=Base64"));
  click("按钮_加密代码");
  EXPECT_TRUE(ui_.clipboard.endsWith("\"00112233445566778899aabbccddeeff\", \"abcdefghijklmnop\", #MODE_ECB, "
                                     "#PKCS7PADDING,真, , , )"))
      << ui_.clipboard.toStdString();
}

TEST_F(CryptoPages, SearchLogFollowsItsNewestLine) {
  // The window is shown and the tab selected so the log has real geometry; a hidden box has no
  // scroll range to check.
  window_->show();
  window_->navigation()->setCurrentIndex(1);
  control<QTabWidget>("高级选择夹_Js导航")->setCurrentIndex(2);
  const Text c = crypto::run_cipher(crypto::Algorithm::AES, crypto::Direction::Encrypt, "some data",
                                    "00112233445566778899aabbccddeeff", "abcdefghijklmnop", 1, 0, true, false)
                     .text;
  set("编辑框_data", "some data");
  set("编辑框_key", "00112233445566778899aabbccddeeff");
  set("编辑框_iv", "abcdefghijklmnop");
  set("编辑框_结果", codec::to_qstring(c));
  click("按钮_加密遍历");
  // Lets pending layout and scroll updates run before the scroll bar is read.
  QApplication::processEvents();
  auto* log = control<QPlainTextEdit>("编辑框_遍历");
  const QScrollBar* bar = log->verticalScrollBar();
  // Guard: if the log fit its box, the scroll check below would pass without proving anything.
  ASSERT_GT(bar->maximum(), 0) << "the log should be longer than its box";
  EXPECT_EQ(bar->value(), bar->maximum());
  // The verdict, the last written line, lies inside the box's view.
  const QTextBlock verdict = log->document()->lastBlock().previous();
  EXPECT_TRUE(verdict.text().startsWith(QString::fromUtf8("加密方式为：")));
  // cursorRect gives the line's rectangle in viewport coordinates, the same space as
  // viewport()->rect().
  const QRect seen = log->cursorRect(QTextCursor(verdict));
  EXPECT_TRUE(log->viewport()->rect().contains(seen)) << seen.top() << " in " << log->viewport()->height();
}

TEST_F(CryptoPages, PagesFitTheWindow) {
  window_->show();
  auto* js = control<QTabWidget>("高级选择夹_Js导航");
  // Pages 1 and 2 of the tab widget must have minimum size hints within 790 by 610.
  for (int i = 1; i <= 2; ++i) {
    QWidget* page = js->widget(i);
    const QSize need = page->minimumSizeHint();
    EXPECT_LE(need.width(), 790) << i;
    EXPECT_LE(need.height(), 610) << i;
  }
}

}  // namespace
