#include "masterdata/masterdata_ui.h"

#include "core/messages.h"
#include "core/text_utils.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

namespace md {

SaveButtons saveButtonColumn(QWidget *owner, QBoxLayout *row)
{
    auto *column = new QVBoxLayout;
    column->addStretch(1);
    SaveButtons b;
    b.saveNew = new QPushButton(QStringLiteral("保存新增(&S)"), owner);
    b.saveExit = new QPushButton(QStringLiteral("保存退出(&A)"), owner);
    b.cancel = new QPushButton(QStringLiteral("取消退出(&C)"), owner);
    for (QPushButton *p : {b.saveNew, b.saveExit, b.cancel}) {
        p->setAutoDefault(false);
        p->setMinimumSize(85, 25);
        column->addWidget(p);
    }
    row->addLayout(column);
    return b;
}

QFrame *sunkenPanel(QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setFrameShape(QFrame::StyledPanel);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

QLabel *requiredLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    markRequired(l);
    return l;
}

void markRequired(QWidget *field)
{
    QPalette p = field->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    p.setColor(QPalette::Text, Qt::red);
    field->setPalette(p);
}

QToolButton *toolButton(QWidget *parent, const QString &text, const QString &icon)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    // the shared tool-bar icons come with the window layer; text until then
    Q_UNUSED(icon);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    b->setMinimumWidth(76);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

QWidget *toolBar(QWidget *parent, QBoxLayout **row)
{
    auto *bar = new QWidget(parent);
    bar->setFixedHeight(50);
    auto *l = new QHBoxLayout(bar);
    l->setContentsMargins(8, 4, 8, 4);
    l->setSpacing(4);
    *row = l;
    return bar;
}

BusyCursor::BusyCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor()
{
    release();
}

void BusyCursor::release()
{
    if (m_on) {
        m_on = false;
        QApplication::restoreOverrideCursor();
    }
}

void FillMnemonic(QLineEdit *name, QLineEdit *mnemonic)
{
    if (mnemonic->text().isEmpty() && !name->text().isEmpty())
        mnemonic->setText(PinyinCode(name->text()));
}

bool MoveOnEnter(QObject *watched, QEvent *event, const QList<QWidget *> &chain)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    const int at = int(chain.indexOf(qobject_cast<QWidget *>(watched)));
    if (at < 0 || at + 1 >= chain.size())
        return false;
    chain[at + 1]->setFocus();
    return true;
}

SaveAnswer askSaveChanges(QWidget *parent)
{
    const QString text = LangText(QStringLiteral("当前数据已更改，是否保存？"));
    MessageSink sink = SetMessageSink({});
    SetMessageSink(sink);
    if (sink.handler)
        return sink.handler(MessageSink::Kind::Question, LangText(QStringLiteral("询问")), text) ? SaveAnswer::Yes
                                                                                              : SaveAnswer::No;
    QMessageBox box(QMessageBox::Question, LangText(QStringLiteral("询问")), text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Yes);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return SaveAnswer::Yes;
    case QMessageBox::No:
        return SaveAnswer::No;
    default:
        return SaveAnswer::Cancel;
    }
}

} // namespace md
