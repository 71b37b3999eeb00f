/*
 * Edits one notice on top of OfficeRecordEditor, adding a start and an end time to the base's
 * title and text. The spec passed at construction names the table, view, key and rights. fillKind
 * copies the stored times into the boxes, validate checks the input, and planSave turns it into a
 * SavePlan for an insert or an update. planSave relies on validate having passed, because it uses
 * the parsed times without testing them. For an update it compares the input with the record in
 * FDM_Edit1 and writes only what changed.
 */
#include "shell/callboard_edit.h"

#include "core/globals.h"
#include "core/messages.h"
#include "core/right_codes.h"
#include "core/sql_text.h"
#include "forms/datetime_box.h"
#include "forms/record_text.h"
#include "forms/link_text_view.h"
#include "shell/callboard_rules.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

OfficeEditorSpec callboardEditorSpec()
{
    // Table, view, key and the two rights are the same as in TFrm_Clt_CallboardList::listSpec and
    // have to change together with it.
    OfficeEditorSpec s;
    s.caption = QStringLiteral("公告资料");
    s.table = QStringLiteral("oa_callboard");
    s.view = QStringLiteral("v_oa_callboard");
    s.keyField = QStringLiteral("callboardid");
    s.addRight = Rights::CallboardAdd;
    s.editRight = Rights::CallboardModify;
    return s;
}


QString comparableTime(const QString &text)
{
    // Two notations of one moment become equal this way. Text that is no date is kept as it
    // stands, so an empty stored time differs from any entered one.
    return forms::canonicalDateTime(text).value_or(text);
}

} // namespace

TFrm_Clt_CallboardEdit1::TFrm_Clt_CallboardEdit1(QWidget *owner) : OfficeRecordEditor(callboardEditorSpec(), owner)
{
    // Both boxes must exist before addFields places them and fillKind writes to them.
    StartOrder = new DateTimeBox(this);
    EndOrder = new DateTimeBox(this);
    // A day picked as the end gets its last second, so the notice stays valid through that whole
    // day.
    EndOrder->setPickTimeOfDay(QTime(23, 59, 59));
    resize(720, 500);
}

void TFrm_Clt_CallboardEdit1::addFields(QGridLayout *grid, int &row)
{
    auto *times = new QHBoxLayout;
    times->setSpacing(8);
    times->addWidget(StartOrder, 1);
    auto *endCaption = new QLabel(QStringLiteral("截止时间："), this);
    times->addSpacing(10);
    times->addWidget(endCaption);
    times->addWidget(EndOrder, 1);
    auto *startCaption = new QLabel(QStringLiteral("起始时间："), this);
    startCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(startCaption, row, 0);
    grid->addLayout(times, row, 1);
    // row is shared with the caller: both times use one grid row, and the increment hands back the
    // next free one.
    ++row;
    chainOnEnter({StartOrder->lineEdit(), EndOrder->lineEdit()});
}

void TFrm_Clt_CallboardEdit1::fillKind()
{
    const QString start = forms::columnText(FDM_Edit1, QStringLiteral("startdate"));
    const QString end = forms::columnText(FDM_Edit1, QStringLiteral("enddate"));
    // An empty stored time leaves the box with the content it already has.
    if (!start.isEmpty())
        StartOrder->setText(start);
    if (!end.isEmpty())
        EndOrder->setText(end);
}

bool TFrm_Clt_CallboardEdit1::validate()
{
    // The first failed check ends the method, so the user deals with one problem at a time, from
    // the title down to the text.
    if (!require(Edit1, Edit1->text().trimmed(), QStringLiteral("标题不能为空，请重新输入！")))
        return false;
    // The times go into the request as they stand, so only real moments pass.
    const struct {
        DateTimeBox *box;
        QString empty;
        QString wrong;
    } times[] = {
        {StartOrder, QStringLiteral("起始时间不能为空，请重新输入！"), QStringLiteral("起始时间格式不正确，请重新输入！")},
        {EndOrder, QStringLiteral("截止时间不能为空，请重新输入！"), QStringLiteral("截止时间格式不正确，请重新输入！")},
    };
    for (const auto &t : times) {
        if (!require(t.box->lineEdit(), t.box->text(), t.empty))
            return false;
        if (!forms::canonicalDateTime(t.box->text())) {
            ShowWarningMsg(LangText(t.wrong));
            t.box->lineEdit()->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    // Reached only when both times have parsed, so the comparison works on real moments.
    if (const QString problem = CallboardPeriodProblem(StartOrder->text(), EndOrder->text()); !problem.isEmpty()) {
        ShowWarningMsg(LangText(problem));
        EndOrder->lineEdit()->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return require(Memo1, Memo1->toPlainText().trimmed(), QStringLiteral("内容不能为空，请重新输入！"));
}

OfficeRecordEditor::SavePlan TFrm_Clt_CallboardEdit1::planSave(const QString &now)
{
    const QString title = Edit1->text();
    const QString content = forms::storedText(Memo1->toPlainText());
    // Dereferenced without a test: validate has already refused text that canonicalDateTime cannot
    // read.
    const QString start = *forms::canonicalDateTime(StartOrder->text());
    const QString end = *forms::canonicalDateTime(EndOrder->text());
    const QString op = SqlNumber(qint64(Session().OpId));
    const QString key = QStringLiteral("callboardid=") + SqlNumber(RecordId);

    SavePlan p;
    // Every mode other than 2 inserts. The eight values must keep the order of the eight names;
    // opdate and updatetime both get now, opid and updateopid both get the current operator.
    if (SaveMode != 2) {
        p.fldname = QStringLiteral("title,content,opdate,opid,startdate,enddate,updatetime,updateopid");
        p.fldcontent = QStringList{SqlText(title), SqlText(content), SqlText(now), op, SqlText(start), SqlText(end),
                                   SqlText(now), op}
                           .join(QLatin1Char(','));
        p.condition = QStringLiteral("title=") + SqlText(title);
        p.repeat = QStringLiteral("标题");
        return p;
    }
    p.update = true;
    const bool titleChanged = title != forms::columnText(FDM_Edit1, QStringLiteral("title"));
    const bool startChanged = start != comparableTime(forms::columnText(FDM_Edit1, QStringLiteral("startdate")));
    const bool endChanged = end != comparableTime(forms::columnText(FDM_Edit1, QStringLiteral("enddate")));
    // Both sides pass through comparableText, so only a difference that survives it counts as a
    // change.
    const bool contentChanged = forms::comparableText(content) != forms::comparableText(forms::columnText(FDM_Edit1, QStringLiteral("content")));
    // Nothing to write, so the plan leaves before updatetime and updateopid are added.
    if (!titleChanged && !startChanged && !endChanged && !contentChanged) {
        p.unchanged = true;
        return p;
    }
    // Each changed column ends with a comma because the two update columns always follow. A new
    // title alone gives title, updatetime and updateopid.
    QString set;
    if (titleChanged)
        set += QStringLiteral("title=") + SqlText(title) + QLatin1Char(',');
    if (startChanged)
        set += QStringLiteral("startdate=") + SqlText(start) + QLatin1Char(',');
    if (endChanged)
        set += QStringLiteral("enddate=") + SqlText(end) + QLatin1Char(',');
    if (contentChanged)
        set += QStringLiteral("content=") + SqlText(content) + QLatin1Char(',');
    set += QStringLiteral("updatetime=") + SqlText(now) + QLatin1Char(',');
    set += QStringLiteral("updateopid=") + op;
    p.setList = set;
    p.checkid = key;
    // With the title unchanged the check gets a condition that no positive key meets, so the
    // notice does not clash with its own title.
    p.checkfld = titleChanged ? QStringLiteral("title=") + SqlText(title) : QStringLiteral("callboardid<0");
    p.rowCondition = key;
    return p;
}
