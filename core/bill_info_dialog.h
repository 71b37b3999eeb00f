#pragma once
// The list of failed rows of a batch: one line per failed row, shown at once
// in a small modal dialog. The caller fills Memo1 and runs exec().
#include <QDialog>
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// Not on a forms/ base: a message box of core/ (below forms/), shown by forms/ and the subsystems alike
class TFrm_Clt_ShowBillInfo : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_Clt_ShowBillInfo(QWidget *owner = nullptr);

    QLabel *Label3;
    QLabel *Label1;
    QLabel *Label2;
    QPlainTextEdit *Memo1;
    QPushButton *BitBtn3;

    void FormShow();
    void BitBtn3Click();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// Shows the lines in the dialog owned by owner, modally; nothing when empty.
void ShowBillInfo(QWidget *owner, const QStringList &lines);
