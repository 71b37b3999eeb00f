#pragma once
// The frame the connection and sign-in dialogs share: a borderless window of
// 680 by 518 with a picture on the left 388 pixels, a small picture above
// the fields, the help, web-site and ownership labels, and moving the window
// by pressing on the pictures, the background or the field labels.
#include "forms/form_window.h"

#include <QLabel>
#include <QSet>

#include <memory>

class QGridLayout;
class QImage;
class QVBoxLayout;

// The left picture's background at `size`: a blue gradient from the top left
// to the bottom right with two faint rings. Drawn pixel by pixel: the raster
// engine splits gradient and ring fills this large over a thread pool, and
// starting those threads costs more at start-up than the whole picture.
QImage LoginPictureBackground(const QSize &size);

// The left picture: the product's colours and title, painted.
class LoginSidePicture : public QWidget {
    Q_OBJECT
public:
    explicit LoginSidePicture(QWidget *parent = nullptr);
    void setSubtitle(const QString &text);
protected:
    void paintEvent(QPaintEvent *event) override;
private:
    QString m_subtitle;

public:
    ~LoginSidePicture() override;
};

// A label that acts as a link: pointing hand, signal on a left click.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickLabel(const QString &text, QWidget *parent = nullptr);
Q_SIGNALS:
    void clicked();
protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

class LoginFrameDialog : public forms::FormWindow {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 680;
    static constexpr int kClientHeight = 518;
    static constexpr int kPictureWidth = 388;

    // standalone: no owner window (its own task-bar button), as at start-up.
    LoginFrameDialog(QWidget *owner, bool standalone);

    // The left picture (a LoginSidePicture).
    QWidget *Image1() const { return m_Image1; }

protected:
    // The right-hand column, between Image2 and the labels at the bottom.
    QVBoxLayout *contentLayout() const { return m_content; }
    // Pressing on w moves the window.
    void addDragHandle(QWidget *w);
    // The field label of the form grid, also a drag handle.
    QLabel *fieldLabel(const QString &text);
    // One grid row a (label, field) pair from the top; the dialog filters
    // the fields' events (Enter moves on).
    void addFieldRows(QGridLayout *grid, const QList<QPair<QString, QWidget *>> &rows);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Esc and Enter never close the dialog; Enter presses the default button.
    void keyPressEvent(QKeyEvent *event) override;
    // Centres the window on the screen it will show on.
    void centreOnDesktop();

private:
    bool dragPress(QMouseEvent *event);
    bool dragMove(QMouseEvent *event);

    QWidget *m_Image1 = nullptr;
    QLabel *m_Image2 = nullptr;
    ClickLabel *m_LB_UseDoc = nullptr;
    ClickLabel *m_LB_OfficialURL = nullptr;
    ClickLabel *m_LB_Ownership = nullptr;
    QVBoxLayout *m_content = nullptr;
    QPoint m_dragOffset;
    bool m_dragging = false;
    QSet<QObject *> m_dragHandles;
};

// The red bold flat button of "点击试用" and "修改服务器配置".
class QPushButton;
QPushButton *MakeRedLinkButton(const QString &text, const QString &hint, QWidget *parent);
