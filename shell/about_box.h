#pragma once
// "关于我们": ownership notice, version of the client and of the server's
// databases, contact telephone, QQ number and the official web site. The
// QQ number and the web address are copied to the clipboard when clicked
// and opened in the default browser, as http or https addresses only.
#include "forms/form_window.h"

class QGridLayout;
class QLabel;

class TFrm_About : public forms::FormWindow {
    Q_OBJECT
public:
    explicit TFrm_About(QWidget *owner = nullptr);

    QLabel *LB_Ownership() const { return m_LB_Ownership; }
    QLabel *LB_Ver() const { return m_LB_Ver; }
    QLabel *LB_Phone() const { return m_LB_Phone; }
    QLabel *LB_QQ() const { return m_LB_QQ; }
    QLabel *LB_OfficialURL() const { return m_LB_OfficialURL; }

    void LB_OfficialURLClick();
    void LB_QQClick();

    // "V7.1(Build2023111401)[A25-S3]" from the process values.
    static QString VersionLabelText();
    // The web contact page of the QQ number at the configured site
    // (config.ini [Other] ContactQQSite); empty without a site or a number.
    static QString QQContactUrl();

protected:
    // Every show: the versions follow the server connected last.
    void FormShow() override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_Image1 = nullptr;
    QGridLayout *m_GridPanel1 = nullptr;
    QLabel *m_LB_Ownership = nullptr;
    QLabel *m_LB_Ver = nullptr;
    QLabel *m_LB_Phone = nullptr;
    QLabel *m_LB_QQ = nullptr;
    QLabel *m_LB_OfficialURL = nullptr;
};
