#pragma once
// Tab bar along the bottom of a multiple-document area: one tab per open
// document window, captioned like the window. Only the current tab shows a
// close button, and the pinned tab never does. The bar never removes a tab
// by itself: a click on the close button emits closeRequested and the owner
// decides (it closes the window, whose closing removes the tab).
#include <QPointer>
#include <QTabBar>

class QToolButton;

class DocumentTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit DocumentTabBar(QWidget *parent = nullptr);

    // The caption of the tab that can never be closed.
    void setPinnedText(const QString &text);
    QString pinnedText() const { return m_pinned; }

    // First tab with exactly this caption, or -1.
    int indexOfText(const QString &text) const;
    // Appends a tab and makes it current; returns its index.
    int addDocumentTab(const QString &text);
    // The close button of a tab (only the current, unpinned tab has one).
    QToolButton *closeButton(int index) const;

Q_SIGNALS:
    void closeRequested(int index);

protected:
    void tabInserted(int index) override;
    void tabRemoved(int index) override;

private:
    void updateCloseButtons();
    QToolButton *makeCloseButton();

    QString m_pinned;
    QPointer<QToolButton> m_close;
};
