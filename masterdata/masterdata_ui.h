#pragma once
// Small pieces the master-data windows share: the editors' save button
// column, the list tool bars, required-field labels, the wait cursor of the
// main-thread saves and the three-way "save changes?" question.
#include <QList>
#include <QString>

class QBoxLayout;
class QEvent;
class QLineEdit;
class QObject;
class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

namespace md {

struct SaveButtons {
    QPushButton *saveNew = nullptr;   // 保存新增(&S)
    QPushButton *saveExit = nullptr;  // 保存退出(&A)
    QPushButton *cancel = nullptr;    // 取消退出(&C)
};
// The three buttons in a column at the right of `row`.
SaveButtons saveButtonColumn(QWidget *owner, QBoxLayout *row);

QFrame *sunkenPanel(QWidget *parent);
// A label in the colour of required fields.
QLabel *requiredLabel(const QString &text, QWidget *parent);
void markRequired(QWidget *field);

// A flat tool button of a list's tool bar (icon from the shared icons).
QToolButton *toolButton(QWidget *parent, const QString &text, const QString &icon);
// The 50-pixel tool bar strip; the caller adds the buttons to its layout.
QWidget *toolBar(QWidget *parent, QBoxLayout **row);

// The wait cursor while a request blocks the main thread.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    void release();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    bool m_on = true;
};

// Leaving the name or the mnemonic: an empty mnemonic becomes the pinyin
// code of the name; a typed one stays.
void FillMnemonic(QLineEdit *name, QLineEdit *mnemonic);
// Enter in a field of `chain` (not the last) moves the focus to the next
// one; true when the key was taken. The last field keeps its Enter.
bool MoveOnEnter(QObject *watched, QEvent *event, const QList<QWidget *> &chain);

enum class SaveAnswer { Yes, No, Cancel };
// "当前数据已更改，是否保存？" with Yes, No and Cancel. Through the message
// sink (tests) a question answers Yes or No.
SaveAnswer askSaveChanges(QWidget *parent);

} // namespace md
