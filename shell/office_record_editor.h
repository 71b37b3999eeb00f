#pragma once
// What the notice editor and the note editor share: title and content with
// the character count and the last-update line, the three buttons with
// their rights, the load of the record, the save on a worker and what a
// save does to the list behind SourceView. The two editors add their own
// fields, checks and change lists.
//
// After "保存新增(&S)" the editor stays open for the next record as a new
// one (IsModify 0, RecordId 0), so a following "保存退出(&A)" saves another
// new record and never overwrites the record it was opened for.
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"

#include <QDialog>

class DataGrid;
class LinkTextEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

struct OfficeEditorSpec {
    QString caption;
    QString table;        // "oa_callboard"
    QString view;         // "v_oa_callboard"
    QString keyField;     // "callboardid"
    QString addRight;     // "保存新增(&S)"
    QString editRight;    // "保存退出(&A)"
};

class OfficeRecordEditor : public QDialog {
    Q_OBJECT
public:
    OfficeRecordEditor(const OfficeEditorSpec &spec, QWidget *owner);

    // Set by the list before showing.
    int IsModify = 0;                 // 0 new record, 1 the focused row of SourceView
    DataGrid *SourceView = nullptr;   // receives every saved row
    // Set by the buttons and the load.
    int SaveMode = 0;                 // 0 save and new, 1 insert and close, 2 update and close
    qint64 RecordId = 0;

    MemTable FDM_Edit1;               // the record as last read from the server
    HttpClient NHP_Edit1;

    QLineEdit *Edit1;                 // "标题："
    LinkTextEdit *Memo1;              // "内容："
    QLabel *LB_CharCnt;
    QLabel *LB_UpdateLog;
    QPushButton *BitBtn1;             // 保存新增(&S)
    QPushButton *BitBtn2;             // 保存退出(&A)
    QPushButton *BitBtn3;             // 取消退出(&C)

    void FormShow();
    void LoadRecord();
    void Memo1PropertiesChange();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();

    // A load or a save is running.
    bool isBusy() const { return m_busy > 0; }

Q_SIGNALS:
    void loadFinished();
    void saveFinished(const QString &result);

protected:
    // What a save sends, planned on the main thread from the fields.
    struct SavePlan {
        bool update = false;
        bool unchanged = false;       // nothing to send: the result is "no"
        QString fldname, fldcontent, condition, repeat;   // insert
        QString setList, checkid, checkfld, rowCondition; // update
    };

    // Fields of the kind between the title and the content.
    virtual void addFields(QGridLayout *grid, int &row) { Q_UNUSED(grid); Q_UNUSED(row); }
    // Fields of the kind below the content (the notes' "私有").
    virtual QWidget *fieldsBelow() { return nullptr; }
    // A new record: what is emptied or preset besides title and content.
    virtual void clearForNew() {}
    // A loaded record: the kind's own fields from FDM_Edit1.
    virtual void fillFromRecord() {}
    // Checks in order; the first failure shows its text, focuses its field
    // and returns false.
    virtual bool validate() = 0;
    virtual SavePlan planSave(const QString &now) = 0;

    // The empty-field check shared by the validations.
    bool require(QWidget *field, const QString &text, const QString &message);
    void focusTitle();
    const OfficeEditorSpec &spec() const { return m_spec; }

    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Focus order of Enter: the widget after `from`, null at the content.
    virtual QWidget *nextOnEnter(QWidget *from);

    void buildUi();

private:
    void save();
    void showRecord();
    void resetForNew();
    void afterSave(const QString &result, MemTable &reloaded);

    OfficeEditorSpec m_spec;
    bool m_shown = false;
    bool m_built = false;
    int m_busy = 0;
};
