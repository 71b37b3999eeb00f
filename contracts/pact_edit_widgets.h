#pragma once
// Two small controls of the contract editor: the popup of a category box
// (search box, tree with the root "全部", "清空数据" and "退出") and a date
// box that may be empty.
#include <QFrame>
#include <QPointer>
#include <QWidget>

class LookupEdit;
class LookupPanel;
class MemTable;
class QLineEdit;
class QToolButton;
class QTreeWidget;

class PactTreePopup : public QFrame {
    Q_OBJECT
public:
    // `edit` gets the pick; `next` takes the focus after a pick.
    PactTreePopup(LookupEdit *edit, QWidget *host, const QString &treeHint);

    void setNextFocus(QWidget *next) { m_next = next; }
    void fill(MemTable &rows, const QString &keyField);
    // After a search load: the first node after the root, else the root.
    void selectFirstFound();
    // Down and Up in the search box: one node by absolute index.
    void moveSelection(int step);
    void pickCurrent();
    void clearPick();
    void closeBack();

    LookupPanel *panel() const { return m_panel; }
    QLineEdit *SearchEdit;    // Edit25 / Edit26
    QTreeWidget *Tree;        // TreeView1 / TreeView2
    QToolButton *SpBtClear;
    QToolButton *SpBtClose;

signals:
    // The search text changed (opening the popup empties it).
    void searchChanged(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<LookupEdit> m_edit;
    QPointer<QWidget> m_next;
    LookupPanel *m_panel;
};

// A date without time: "yyyy-mm-dd" or empty, with a calendar drop-down and
// a clear button. Anything else typed reads as no date.
class PactDateBox : public QWidget {
    Q_OBJECT
public:
    explicit PactDateBox(QWidget *parent = nullptr);

    // "yyyy-mm-dd", or the empty text when the box holds no date.
    QString dateText() const;
    void setDateText(const QString &text);
    void clear();
    QLineEdit *lineEdit() const { return m_edit; }

private:
    void openCalendar();

    QLineEdit *m_edit;
    QToolButton *m_calendar;
};
