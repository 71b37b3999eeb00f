#pragma once
// Small pieces the master-data windows share: list columns, the head of
// the product and customer editors, required-field labels, the wait cursor of the
// main-thread saves and the three-way "save changes?" question.
#include "platform/grid/grid_types.h"

#include <QList>
#include <QString>
#include <functional>

struct GridBuildOptions;
struct GridLayoutRow;
class QBoxLayout;
class QEvent;
class QLineEdit;
class QObject;
class QFrame;
class QLabel;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;

namespace md {

QFrame *sunkenPanel(QWidget *parent);

// The head of the product and customer editors: name and mnemonic, number
// (empty: the server numbers a new record) and one more field, above a
// page control whose first page "基本信息" takes the rest of the fields.
struct EditHead {
    QWidget *panel = nullptr;
    QLabel *nameLabel = nullptr;
    QLineEdit *name = nullptr;
    QLineEdit *namecode = nullptr;
    QLabel *numberLabel = nullptr;
    QLineEdit *number = nullptr;
    QLineEdit *fourth = nullptr;
    QTabWidget *pages = nullptr;
    QWidget *page = nullptr;
};
EditHead buildEditHead(QWidget *owner, QBoxLayout *root, const QString &nameCaption, const QString &numberCaption,
                       const QString &fourthCaption);
QLineEdit *lineEdit(QWidget *parent, int maxLength);
// The head's events: leaving the name or the mnemonic fills the mnemonic.
// Never takes the event.
void editHeadEvent(const EditHead &head, QObject *watched, QEvent *event);
// The Enter chain of an editor with this head: `chain` in order, a field's
// page brought forward on the way; Enter in the last field (the remark) is
// its own, a line break.
void chainEditFields(const EditHead &head, QObject *owner, const QList<QWidget *> &chain);
// The layout columns of the product and customer lists: headers centred,
// read-only where the layout says, then the list's own `more`.
GridBuildOptions layoutColumns(GridBuildOptions options,
                               std::function<void(const GridLayoutRow &, GridColumn &)> more = {});
// A read-only list column of the given design width; `check` shows a check box.
GridColumn listColumn(const char *field, const char16_t *caption, int width, bool check = false);
// A label in the colour of required fields.
QLabel *requiredLabel(const QString &text, QWidget *parent);
void markRequired(QWidget *field);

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

} // namespace md
