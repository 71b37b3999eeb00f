#pragma once
// TFrm_Clt_BatchQuery1 "批量查询(查询内容一行一个)": the user pastes values,
// one a line, for one field of the contract list; the list then shows the
// contracts whose field equals one of them.
#include <QDialog>
#include <QString>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

class TFrm_Clt_BatchQuery1 : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_Clt_BatchQuery1(QWidget *owner = nullptr);

    static constexpr int kClientWidth = 442;
    static constexpr int kClientHeight = 513;

    int Confirmed = 0;
    QString QueryCondition;

    QComboBox *ComboBox1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *BitBtn4 = nullptr;     // 确定(&O)
    QPushButton *BitBtn1 = nullptr;     // 退出(&C)

    void FormShow();
    void BitBtn4Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_shown = false;
};
