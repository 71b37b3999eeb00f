#pragma once
// The borderless box that tells the user the client waits for the server.
// One shared instance (Frm_WaitLoading1) serves every window; the dialogs that
// run before it exists make private ones (DialogWaitBox). Main thread only.
#include <QWidget>

class QLabel;
class QTimer;
class WaitSpinner;

// Not on a forms/ base: the wait box of the worker road in core/, below forms/
class TFrm_WaitLoading1 : public QWidget {
    Q_OBJECT
public:
    explicit TFrm_WaitLoading1(QWidget *owner = nullptr);
    ~TFrm_WaitLoading1() override;

    WaitSpinner *ActivityIndicator1;
    QLabel *LB_Content;
    QTimer *Timer_Run; // kept disabled

    static constexpr int kClientWidth = 450;
    static constexpr int kClientHeight = 180;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

void StartWaitAnimation(TFrm_WaitLoading1 *box);
// Empties the text, then stops the animation.
void StopWaitAnimation(TFrm_WaitLoading1 *box);

// Starts the animation, sets the text, shows the box (not modal, not taking
// the focus), centred on the desktop, and paints it at once.
void ShowWaitBox(TFrm_WaitLoading1 *box, const QString &text);
// Stops the animation (clearing the text) and hides the box.
void HideWaitBox(TFrm_WaitLoading1 *box);

// The private box of a dialog: created with the dialog as owner, kept in
// DialogWaitBox, shown with the text; HideDialogWaitBox hides and frees it.
TFrm_WaitLoading1 *ShowDialogWaitBox(QWidget *dialog, const QString &text);
void HideDialogWaitBox();
