/*
 * Collects a field and pasted values and turns them into an SQL condition for the caller. FormShow
 * fills the box from BatchQueryFields, and BitBtn4Click passes the chosen index and the lines to
 * BatchQueryCondition, which reads the same list. Once the dialog has closed, the caller finds the
 * result in QueryCondition and Confirmed.
 */
#include "contracts/pact_batch_query.h"

#include "contracts/pact_command_rules.h"
#include "core/messages.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrm_Clt_BatchQuery1::TFrm_Clt_BatchQuery1(QWidget *owner) : forms::FormWindow(owner)
{
    setObjectName(QStringLiteral("Frm_Clt_BatchQuery1"));
    setWindowTitle(QStringLiteral("批量查询(查询内容一行一个)"));
    setWindowFlags((windowFlags() | Qt::WindowCloseButtonHint)
                   & ~(Qt::WindowContextHelpButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
    sizeToMainOnShow = false;
    leastSize = {};
    resize(kClientWidth, kClientHeight);

    auto *v = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("字段名："), this));
    m_ComboBox1 = new QComboBox(this);
    m_ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    m_ComboBox1->setEditable(false);
    top->addWidget(m_ComboBox1, 1);
    v->addLayout(top);
    m_Memo1 = new QPlainTextEdit(this);
    m_Memo1->setObjectName(QStringLiteral("Memo1"));
    m_Memo1->setToolTip(QStringLiteral("查询内容一行一个"));
    m_Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Without wrapping, one visible line is exactly one value.
    m_Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    v->addWidget(m_Memo1, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    m_BitBtn4 = new QPushButton(QStringLiteral("确定(&O)"), this);
    m_BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    m_BitBtn1 = new QPushButton(QStringLiteral("退出(&C)"), this);
    m_BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    for (QPushButton *b : {m_BitBtn4, m_BitBtn1}) {
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    v->addLayout(bottom);
    connect(m_BitBtn4, &QPushButton::clicked, this, &TFrm_Clt_BatchQuery1::BitBtn4Click);
    connect(m_BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrm_Clt_BatchQuery1::FormShow()
{
    // Emptied first, so showing the form again does not double the captions. Items go in list
    // order, which makes the box index the field index.
    m_ComboBox1->clear();
    for (const BatchQueryField &f : BatchQueryFields())
        m_ComboBox1->addItem(f.caption);
    m_ComboBox1->setCurrentIndex(0);
    m_ComboBox1->setMaxVisibleItems(m_ComboBox1->count());
    m_Memo1->setFocus();
}

void TFrm_Clt_BatchQuery1::BitBtn4Click()
{
    const QString text = m_Memo1->toPlainText();
    if (text.isEmpty()) {
        ShowMsg(LangText(QStringLiteral("请输入查询内容！")));
        return;
    }
    // An index of -1, no selection, falls back to 0, the first field. Blank lines may stay in the
    // list; BatchQueryCondition skips them.
    QueryCondition =
        BatchQueryCondition(m_ComboBox1->currentIndex() < 0 ? 0 : m_ComboBox1->currentIndex(), text.split(QLatin1Char('\n')));
    // Set only on this path: leaving with 退出 keeps the 0 of a fresh dialog.
    Confirmed = 1;
    accept();
}
