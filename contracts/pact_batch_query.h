#pragma once
// TFrm_Clt_BatchQuery1 "批量查询(查询内容一行一个)": the user pastes values,
// one a line, for one field of the contract list; the list then shows the
// contracts whose field equals one of them.
#include "forms/form_window.h"

#include <QString>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

class TFrm_Clt_BatchQuery1 : public forms::FormWindow {
    Q_OBJECT
public:
    explicit TFrm_Clt_BatchQuery1(QWidget *owner = nullptr);

    static constexpr int kClientWidth = 442;
    static constexpr int kClientHeight = 513;

    int Confirmed = 0;
    QString QueryCondition;

    QComboBox *ComboBox1() const { return m_ComboBox1; }
    QPlainTextEdit *Memo1() const { return m_Memo1; }
    QPushButton *BitBtn4() const { return m_BitBtn4; } // 确定(&O)
    QPushButton *BitBtn1() const { return m_BitBtn1; } // 退出(&C)

    void BitBtn4Click();

protected:
    void FormShow() override;

private:
    QComboBox *m_ComboBox1 = nullptr;
    QPlainTextEdit *m_Memo1 = nullptr;
    QPushButton *m_BitBtn4 = nullptr;
    QPushButton *m_BitBtn1 = nullptr;
};
