#pragma once
// "关于我们": ownership notice, version of the client and of the server's
// databases, contact telephone, QQ number and the official web site. The
// QQ number and the web address are copied to the clipboard when clicked
// and opened in the default browser, as http or https addresses only.
#include <QDialog>

class QGridLayout;
class QLabel;

class TFrm_About : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_About(QWidget *owner = nullptr);

    QLabel *Image1 = nullptr;
    QGridLayout *GridPanel1 = nullptr;
    QLabel *LB_Ownership = nullptr;
    QLabel *LB_Ver = nullptr;
    QLabel *LB_Phone = nullptr;
    QLabel *LB_QQ = nullptr;
    QLabel *LB_OfficialURL = nullptr;

    void FormShow();
    void LB_OfficialURLClick();
    void LB_QQClick();

    // "V7.1(Build2023111401)[A25-S3]" from the process values.
    static QString VersionLabelText();
    // The web contact page of the QQ number at the configured site
    // (config.ini [Other] ContactQQSite); empty without a site or a number.
    static QString QQContactUrl();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
