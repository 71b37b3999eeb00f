/*
 * Builds a small fixed-size box that lists texts under a heading made of three labels.
 * ShowBillInfo creates it on the stack, fills Memo1 and blocks in exec() until it is closed.
 * Showing it runs through showEvent to FormShow, which gives the button the focus; the button and
 * Escape both end in close().
 */
#include "bill_info_dialog.h"

#include "core/data_colours.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TFrm_Clt_ShowBillInfo::TFrm_Clt_ShowBillInfo(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                         | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Frm_Clt_ShowBillInfo"));
    setWindowTitle(QStringLiteral("提示"));
    QFont f;
    // The second family steps in where the first is not installed or lacks a character.
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("WenQuanYi Micro Hei")});
    f.setPointSize(9);
    setFont(f);

    Label3 = new QLabel(QStringLiteral("以下为"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label1 = new QLabel(QStringLiteral("失败"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = f;
    bold.setBold(true);
    Label1->setFont(bold);
    QPalette red = Label1->palette();
    red.setColor(QPalette::WindowText, QColor(DataColour::Emphasis));
    Label1->setPalette(red);
    Label2 = new QLabel(QStringLiteral("的记录："), this);
    Label2->setObjectName(QStringLiteral("Label2"));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    // Has to follow setReadOnly, which sets the interaction flags itself. The keyboard flag lets
    // the lines be selected without a mouse.
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Long lines must wrap, as there is no horizontal scroll bar to reach their end.
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setFixedSize(425, 201);

    BitBtn3 = new QPushButton(QStringLiteral("退出(&C)"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    // With auto-default off the button does not become the dialog's default when it takes the
    // focus, so QDialog finds no button to press on Enter.
    BitBtn3->setAutoDefault(false);
    connect(BitBtn3, &QPushButton::clicked, this, &TFrm_Clt_ShowBillInfo::BitBtn3Click);

    auto *heading = new QHBoxLayout;
    // No gap between the labels, so they read as one sentence with only the middle part bold and
    // coloured.
    heading->setSpacing(0);
    heading->addWidget(Label3);
    heading->addWidget(Label1);
    heading->addWidget(Label2);
    heading->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn3);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(9, 10, 10, 10);
    main->setSpacing(6);
    main->addLayout(heading);
    main->addWidget(Memo1);
    main->addStretch(1);
    main->addLayout(buttons);

    setFixedSize(444, 288);
    // Centred on the desktop rather than over the owner.
    if (QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
        // size() is already 444 by 288 because setFixedSize ran first. On an available area of
        // 1920 by 1040 at the origin the centre is (959, 519) and the box moves to (738, 376).
        QRect r(QPoint(0, 0), size());
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

void TFrm_Clt_ShowBillInfo::FormShow()
{
    BitBtn3->setFocus();
}

void TFrm_Clt_ShowBillInfo::BitBtn3Click()
{
    close();
}

void TFrm_Clt_ShowBillInfo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFrm_Clt_ShowBillInfo::keyPressEvent(QKeyEvent *event)
{
    // Escape without modifiers takes the same way out as the button; other keys keep the handling
    // of QDialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ShowBillInfo(QWidget *owner, const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    TFrm_Clt_ShowBillInfo dlg(owner);
    dlg.Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    dlg.exec();
}
