/*
 * Gives window tests a scripted server with a session on it, plus one item table with a list
 * window and a record editor built over it. A test constructs the fixture, queues replies made
 * with itemTable, then shows a list or editor and reads back what was sent and what the tables
 * hold. List and editor name the same table, view and key, so a row saved in the editor can be
 * matched to a row of the list. The editor remembers the name it loaded and compares the edit with
 * it to tell whether anything changed.
 */
#pragma once
// A small list window and record editor over a table "t_item" (key
// "itemid", name, author "opid"), the scripted server with a signed-in
// operator, and captured messages.
#include "core/globals.h"
#include "core/message_capture.h"
#include "forms/form_builders.h"
#include "forms/list_window.h"
#include "forms/record_editor.h"
#include "platform/data/memtable.h"
#include "tests/support/fake_server.h"
#include "tests/support/temp_app_dir.h"

#include <QLineEdit>
#include <QPushButton>
#include <stdexcept>
#include <QVBoxLayout>

struct FormsFixture {
    // Must stay above session: members are built in declaration order, and session takes
    // server.url(). They are destroyed in reverse, so the session ends while the server still
    // exists.
    FakeServer server;
    TestSession session;
    ScopedMessageCapture messages;

    FormsFixture() : session(server.url(), 1, 1)
    {
        // Each wait text is filled only when empty, so a text the session already has is kept.
        if (Session().WaitLoadingText.isEmpty())
            EditSession().WaitLoadingText = QStringLiteral("正在加载数据，请稍候......");
        if (Session().WaitSavingText.isEmpty())
            EditSession().WaitSavingText = QStringLiteral("正在保存数据，请稍候......");
        if (Session().WaitDeletingText.isEmpty())
            EditSession().WaitDeletingText = QStringLiteral("正在删除数据，请稍候......");
    }
};

// The default author 1 counts as the operator's own in the delete tests; a row with opid 2 is
// refused there as another's.
struct ItemRow {
    qint64 id = 0;
    QString name;
    qint64 opid = 1;
};

inline MemTable itemTable(const QList<ItemRow> &rows)
{
    MemTable t;
    t.setColumns({ColumnDef(QStringLiteral("itemid"), FieldType::Int32), ColumnDef(QStringLiteral("name"), FieldType::WideString, 40),
                  ColumnDef(QStringLiteral("opid"), FieldType::Int32)});
    for (const ItemRow &r : rows) {
        t.append();
        t.field(u"itemid").setInteger(r.id);
        t.field(u"name").setString(r.name);
        t.field(u"opid").setInteger(r.opid);
        t.post();
    }
    // Appended rows are pending inserts; merging makes them the unchanged baseline, so a later
    // edit shows as Modified rather than Inserted.
    t.mergeChangeLog();
    if (!rows.isEmpty())
        t.first();
    return t;
}

inline QStringList names(const MemTable &t)
{
    QStringList out;
    const int c = t.findColumn(u"name");
    for (int r = 0; r < t.recordCount(); ++r)
        out << t.text(r, c);
    return out;
}

inline forms::ListSpec itemListSpec(bool paged)
{
    forms::ListSpec s;
    s.caption = QStringLiteral("物品");
    s.table = QStringLiteral("t_item");
    s.view = QStringLiteral("v_item");
    s.keyField = QStringLiteral("itemid");
    s.ownerField = QStringLiteral("opid");
    s.notOwnDeleteText = QStringLiteral("不是您的，不能删除！");
    // Added to the server's refusals: 已被引用 is listed as 已被引用！, while notOwnDeleteText brings its
    // own mark.
    s.failureSuffix = QStringLiteral("！");
    s.paged = paged;
    s.columns = {forms::listColumn("name", "名称", 200)};
    return s;
}

class ItemList : public forms::ListWindow {
public:
    explicit ItemList(bool paged = false) : forms::ListWindow(itemListSpec(paged), nullptr) {}
};

inline forms::EditorSpec itemEditorSpec()
{
    forms::EditorSpec s;
    s.caption = QStringLiteral("物品资料");
    s.table = QStringLiteral("t_item");
    s.view = QStringLiteral("v_item");
    s.keyField = QStringLiteral("itemid");
    // Makes hasChanges() matter on exit; exitQuestion depends on it.
    s.askOnExit = true;
    return s;
}

class ItemEditor : public forms::RecordEditor {
public:
    explicit ItemEditor(QWidget *owner = nullptr) : forms::RecordEditor(itemEditorSpec(), owner)
    {
        Name = new QLineEdit(this);
        Code = new QLineEdit(this);
        chainOnEnter({Name, Code});
    }
    QLineEdit *Name;
    QLineEdit *Code;

protected:
    void buildFields(QVBoxLayout *root) override
    {
        root->addWidget(Name);
        root->addWidget(Code);
    }
    void clearForNew() override
    {
        Name->clear();
        // Reset with the edit, so hasChanges() is false for an untouched new record.
        m_loaded.clear();
    }
    void fillFromRecord() override
    {
        // Without a current record the name counts as empty, and no field is read.
        m_loaded = FDM_Edit1.recNo() >= 0 ? FDM_Edit1.field(u"name").asString() : QString();
        Name->setText(m_loaded);
    }
    bool validate() override { return requireField(Name, Name->text(), QStringLiteral("名称：")); }
    forms::SavePlan planSave(const QString &) override
    {
        if (failPlan)
            throw std::runtime_error("number out of range");
        forms::SavePlan p;
        // Mode 2 updates: RecordId 2 and name 二改 give name='二改' where itemid=2. Other modes
        // insert.
        if (SaveMode == 2) {
            p.update = true;
            p.setList = QStringLiteral("name='") + Name->text() + QLatin1Char('\'');
            p.rowCondition = QStringLiteral("itemid=") + QString::number(RecordId);
        } else {
            p.fldname = QStringLiteral("name");
            p.fldcontent = QLatin1Char('\'') + Name->text() + QLatin1Char('\'');
        }
        return p;
    }
    QWidget *firstField() override { return Name; }
public:
    // planSave fails as a request that cannot be composed would.
    bool failPlan = false;
protected:
    QWidget *nextOnEnter(QWidget *from) override { return from == Name ? Code : nullptr; }
    bool hasChanges() override { return Name->text() != m_loaded; }

private:
    QString m_loaded;
};
