#include "crypto/crypto_panel.h"

#include <QGroupBox>
#include <QVBoxLayout>

namespace crypto {

void build_rsa_page(QWidget* page, app::PanelContext&) {
  auto* column = new QVBoxLayout(page);
  auto* rsa = app::make_control<QGroupBox>(page, "分组框2", QStringLiteral("RSA"));
  auto* l1 = new QVBoxLayout(rsa);
  l1->addWidget(app::make_multiline(rsa, "编辑框_RSA密钥"));
  l1->addWidget(app::make_multiline(rsa, "编辑框_RSA密文"));
  auto* rsa2 = app::make_control<QGroupBox>(page, "分组框3", QStringLiteral("RSA2"));
  auto* l2 = new QVBoxLayout(rsa2);
  l2->addWidget(app::make_multiline(rsa2, "编辑框_RSA模数"));
  l2->addWidget(app::make_multiline(rsa2, "编辑框_RSA2密文"));
  column->addWidget(rsa);
  column->addWidget(rsa2);
}

void build_aes_page(QWidget* page, app::PanelContext&) {
  auto* column = new QVBoxLayout(page);
  auto* search = app::make_control<QGroupBox>(page, "分组框4", QStringLiteral("遍历加解密"));
  auto* l1 = new QVBoxLayout(search);
  l1->addWidget(app::make_multiline(search, "编辑框_遍历"));
  l1->addWidget(app::make_multiline(search, "编辑框_结果"));
  auto* precise = app::make_control<QGroupBox>(page, "分组框5", QStringLiteral("精准加解密"));
  auto* l2 = new QVBoxLayout(precise);
  for (const char* n : {"编辑框_精准原文", "编辑框_精准密钥", "编辑框_精准IV", "编辑框_精准结果"}) {
    l2->addWidget(app::make_multiline(precise, n));
  }
  column->addWidget(search);
  column->addWidget(precise);
}

}  // namespace crypto
