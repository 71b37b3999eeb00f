/*
 * Opens the two QR code windows modally; each lives on the stack and gets its values before exec()
 * shows it.
 */
#include "qrcode/qrcode_open.h"

#include "qrcode/pact_qr_window.h"
#include "qrcode/qr_content_config.h"

void OpenPactQrCode(QWidget *owner, int pactId, const MemTable &contracts)
{
    TFrm_Clt_PicFile6 window(owner);
    window.PactId = pactId;
    window.FDM_Master1() = contracts;
    window.exec();
}

void OpenQrContentConfig(QWidget *owner)
{
    TFrm_Clt_PicFile7 window(owner);
    window.GridName = QStringLiteral("合同目录主项");
    window.exec();
}
