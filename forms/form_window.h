#pragma once
// The frame every window of the forms layer sits in: a dialog that runs
// modally (exec) or lives as a document window of the main window (hosted
// in the document area, with its tab). The window writes its behaviour
// once; how it was opened decides only what closing means.
//
//   modal:     "退出", Esc and the title bar's cross reject the dialog
//   document:  the same close the document (and so its tab)
// Either way the window keeps the least size 835 by 500 (leastSize). An
// editor of its own design size (fitScreenOnShow) fits its screen's work
// area on its first show: no larger than the work area (never under its
// least size; one of a fixed size gives way down to its layout's least) and
// moved inside it, so its buttons stay on a small screen. A frame that is not
// known at the show is assumed, and the fit done again once it is.
//
// FormShow runs once, on the first show; FormClose once, however it closes.
// The window also holds the pieces every form shares: the Enter chain over
// its fields (enter_chain.h) and the count of its running workers.
#include <QDialog>
#include <QMargins>
#include <QRect>
#include <functional>
#include <initializer_list>

class QMdiSubWindow;
struct WorkerOptions;

namespace forms {

// How a subsystem opens a document window without knowing the main window:
// the shell installs the opener once at start-up (the document-window rule:
// an open window of the same caption comes forward instead). Returns the
// window, or null when there is no main window or `create` gave none.
using DocumentFactory = std::function<QWidget *(QWidget *owner)>;
using DocumentOpener = std::function<QWidget *(const QString &caption, const DocumentFactory &create)>;
void SetDocumentOpener(DocumentOpener opener);
QWidget *OpenDocumentWindow(const QString &caption, const DocumentFactory &create);

// The frame of a window fitted into a screen's work area `room`: `frame` (the
// window's frame, `margins` the frame around its client area) made no
// larger than the room, but never smaller than the client's least size
// `least`, and moved inside the room (its title bar first).
QRect FitFrameInRoom(const QRect &frame, const QMargins &margins, const QSize &least, const QRect &room);

class EnterChain;

class FormWindow : public QDialog {
    Q_OBJECT
public:
    explicit FormWindow(QWidget *owner = nullptr);

    // Hosted as a document window (checked when needed: the host adopts the
    // window after it is made).
    bool isDocument() const;
    // Closes the window the way it was opened.
    void closeForm();

    void reject() override;

    // A worker counted by countBusy is running.
    bool isBusy() const { return m_busy > 0; }

Q_SIGNALS:
    void formClosed();

protected:
    // First show; sized to the main window by default.
    virtual void FormShow() {}
    // Every close, once.
    virtual void FormClose() {}

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void done(int r) override;

    // Fields in Enter order; Enter skips those that cannot take input.
    void chainOnEnter(std::initializer_list<QWidget *> fields);
    EnterChain &enterChain();
    // Counts the worker about to start with `options` as busy until it ends
    // (its onBusy(false)); isBusy() holds meanwhile.
    void countBusy(WorkerOptions &options);
    // Whether the first show has happened.
    bool wasShown() const { return m_shown; }

    // Whether the first show sizes the window to three quarters of the main
    // window's client area (on by default).
    bool sizeToMainOnShow = true;
    // The least size kept from the first show; a small modal list may set
    // its own (its design size).
    QSize leastSize{835, 500};
    // Whether the first show fits a window that is not a document into its
    // screen's work area (the editors of a design size set it).
    bool fitScreenOnShow = false;

private:
    QMdiSubWindow *host() const;
    // `framed`: again, now that the window manager has framed the window
    void fitToScreen(bool framed = false);
    void runClose();

    bool m_shown = false;
    bool m_closed = false;
    int m_busy = 0;
    EnterChain *m_chain = nullptr;
};

} // namespace forms
