#pragma once
// Builds the sub-pages "RSA加密测试" and "AES加密测试" of the JavaScript workbench.
#include "widgets/controls.h"

namespace crypto {

void build_rsa_page(QWidget* page, app::PanelContext ctx);
void build_aes_page(QWidget* page, app::PanelContext ctx);

}  // namespace crypto
