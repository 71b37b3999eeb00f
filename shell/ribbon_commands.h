#pragma once
// The ribbon command table: every command of the main window with where it
// sits, the right it tests, how it opens its window and what it runs.
// A command whose window is not part of the client yet has no runner: its
// button is shown disabled with the tooltip "尚未提供". The subsystems that
// bring those windows set the runners (SetRibbonCommandRunner).
#include <QList>
#include <QString>
#include <functional>

class QWidget;
class TFrm_Main;

enum class CommandOpen {
    Document,         // the document-window rule, with `document` as caption
    Modal,            // a modal dialog owned by the main window
    ModalIdleLockOff, // the same with the idle lock off while it is open
    Action,           // runs on the main window itself
};

// The word that stands for the administrator test in `right`.
inline const QString AdministratorRight = QStringLiteral("administrator");
// The tooltip of a command whose window is not there yet.
inline const QString CommandMissingTip = QStringLiteral("尚未提供");
// The menu path of the ribbon's denial messages, before the module name.
inline const QString RibbonDenialMenuPath = QStringLiteral("员工目录->员工资料->");
// Caption of the application menu's tab in the table.
inline const QString ApplicationMenuTab = QStringLiteral("系统");

using CommandRunner = std::function<void(TFrm_Main &main)>;

struct RibbonCommand {
    QString handler;      // "B_B_BaseListClick"
    QString caption;      // "系统字典"
    QString tab;          // "基础数据" ... "帮助", or ApplicationMenuTab
    int group = 0;        // group within the tab (application menu: section)
    QString subMenu;      // the drop-down button it sits in, or empty
    QString icon;         // ":/shell/icons/dictionary.svg"
    QString right;        // a right code, AdministratorRight, or empty
    CommandOpen open = CommandOpen::Action;
    QString document;     // document caption (CommandOpen::Document)
    QString shortcut;     // "F12"
    QString description;  // shown in the application menu
    std::function<void()> setMode; // mode value set before a new document window is made
    CommandRunner run;    // empty: not provided yet
};

// The tab captions in ribbon order.
const QStringList &RibbonTabs();
// The whole table, in ribbon order (application menu last).
const QList<RibbonCommand> &RibbonCommands();
// The command with this handler, or null.
const RibbonCommand *FindRibbonCommand(const QString &handler);

// Sets what a command runs once its right test passed (a window that has
// become part of the client). An empty runner takes it away again.
// Returns false for an unknown handler.
bool SetRibbonCommandRunner(const QString &handler, CommandRunner run);

// For a document command: the window is made by `create` under the
// document-window rule, after the command's mode value has been set.
using DocumentFactory = std::function<QWidget *(QWidget *owner)>;
bool SetRibbonDocumentWindow(const QString &handler, DocumentFactory create);

// The denial text of a failed right test of the ribbon: the module name of
// the code and "浏览" (02) or "新增" (03); AdministratorDenialText for the
// administrator test. Empty when the right passes (or there is none).
QString RibbonRightDenial(const QString &right);
// The text shown when a command without a runner is run from elsewhere.
QString CommandMissingText(const QString &caption);
