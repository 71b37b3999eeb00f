#pragma once
// Ribbon bar: an application button with its menu, a row of tabs, and under
// it the page of the current tab, made of groups of large tool buttons
// (icon over text). Buttons are QActions, so a command can be triggered,
// enabled or given a tooltip through its action alone.
#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

class QAction;
class QHBoxLayout;
class QMenu;
class QStackedWidget;
class QTabBar;
class QToolButton;

// A button's caption as the ribbon shows it: up to five characters on one
// line, a longer one on two, broken so two-character words stay whole
// (even lengths break at an even place, the first line the longer).
QString RibbonCaption(const QString &caption);

class RibbonBar : public QWidget {
    Q_OBJECT
public:
    explicit RibbonBar(QWidget *parent = nullptr);

    // The button at the left of the tabs; its menu is applicationMenu().
    QToolButton *applicationButton() const { return m_appButton; }
    QMenu *applicationMenu() const { return m_appMenu; }
    void setApplicationButtonText(const QString &text);

    int addTab(const QString &title);
    int tabCount() const;
    QString tabText(int tab) const;
    int indexOfTab(const QString &title) const;
    int currentTab() const;
    void setCurrentTab(int tab);

    // Adds a group at the end of the tab; groups are separated by a thin
    // line. An empty title shows no caption. Returns the group's index.
    int addGroup(int tab, const QString &title = QString());
    int groupCount(int tab) const;
    // A large button for the action, at the end of the group; its caption
    // is the action's icon text, set to RibbonCaption of its text.
    QToolButton *addAction(int tab, int group, QAction *action);
    // A large button that drops down the menu.
    QToolButton *addMenuButton(int tab, int group, const QString &text, const QIcon &icon, QMenu *menu);
    // Every button of a tab, in order.
    QList<QToolButton *> buttons(int tab) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void currentTabChanged(int tab);

private:
    struct Group {
        QWidget *box = nullptr;
        QHBoxLayout *buttons = nullptr;
    };
    struct Page {
        QWidget *widget = nullptr;
        QHBoxLayout *layout = nullptr;
        QList<Group> groups;
    };
    QToolButton *makeButton(QWidget *parent) const;
    Group *group(int tab, int group);

    QToolButton *m_appButton = nullptr;
    QMenu *m_appMenu = nullptr;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_pages = nullptr;
    QList<Page> m_pageList;
};
