#include "contracts/pact_batch_query.h"

#include "contracts/pact_command_rules.h"
#include "core/messages.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrm_Clt_BatchQuery1::TFrm_Clt_BatchQuery1(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Frm_Clt_BatchQuery1"));
    setWindowTitle(QStringLiteral("批量查询(查询内容一行一个)"));
    setWindowFlags((windowFlags() | Qt::WindowCloseButtonHint) & ~Qt::WindowContextHelpButtonHint);
    resize(kClientWidth, kClientHeight);

    auto *v = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("字段名："), this));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    top->addWidget(ComboBox1, 1);
    v->addLayout(top);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setToolTip(QStringLiteral("查询内容一行一个"));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    v->addWidget(Memo1, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    BitBtn4 = new QPushButton(QStringLiteral("确定(&O)"), this);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    BitBtn1 = new QPushButton(QStringLiteral("退出(&C)"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    for (QPushButton *b : {BitBtn4, BitBtn1}) {
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    v->addLayout(bottom);
    connect(BitBtn4, &QPushButton::clicked, this, &TFrm_Clt_BatchQuery1::BitBtn4Click);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrm_Clt_BatchQuery1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrm_Clt_BatchQuery1::FormShow()
{
    ComboBox1->clear();
    for (const BatchQueryField &f : BatchQueryFields())
        ComboBox1->addItem(f.caption);
    ComboBox1->setCurrentIndex(0);
    ComboBox1->setMaxVisibleItems(ComboBox1->count());
    Memo1->setFocus();
}

void TFrm_Clt_BatchQuery1::BitBtn4Click()
{
    const QString text = Memo1->toPlainText();
    if (text.isEmpty()) {
        ShowMsg(LangText(QStringLiteral("请输入查询内容！")));
        return;
    }
    QueryCondition = BatchQueryCondition(ComboBox1->currentIndex() < 0 ? 0 : ComboBox1->currentIndex(),
                                         text.split(QLatin1Char('\n')));
    Confirmed = 1;
    accept();
}
