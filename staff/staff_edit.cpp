/*
 * Runs the editor window for one staff member: it builds the fields, fills them from the loaded
 * record or clears them for a new one, and turns them into a save request. FormShow prepares the
 * controls, runs the base class's part and then fetches the rights in a worker. The record lives
 * in FDM_Edit1, the rights in FDM_Right and in the grid's matrix, which planSave brings together.
 * planSave reads the widgets and returns a closure that works on copies, sends the request and
 * reads the saved record back. SaveMode 2 means an update of an existing member.
 */
#include "staff/staff_edit.h"

#include "core/data_changes.h"
#include "core/data_colours.h"
#include "core/date_utils.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/right_codes.h"
#include "core/rights.h"
#include "core/server_request.h"
#include "core/sql_text.h"
#include "core/text_utils.h"
#include "core/worker_road.h"
#include "forms/form_builders.h"
#include "forms/form_style.h"
#include "forms/record_text.h"
#include "listtools/code_lookup_frame.h"
#include "listtools/editor_hooks.h"
#include "listtools/lookup_edit.h"
#include "platform/widgets/date_box.h"
#include "platform/widgets/wait_spinner.h"
#include "staff/rights_grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

// setDate shows this day and anything earlier as an empty box; 1900-01-02 is the first date that
// appears.
const QDate kNoDate(1900, 1, 1);
constexpr int kRemarkLimit = 500;
const QString kLoadFailed = QStringLiteral("读取员工资料失败，不能保存！请关闭窗口后重试。");

forms::EditorSpec staffEditorSpec()
{
    forms::EditorSpec s;
    s.caption = QStringLiteral("员工资料");
    s.table = QStringLiteral("aa_staff");
    // planSave names the same view again for its read after a save, so a change here has to be
    // made there as well.
    s.view = QStringLiteral("v_aa_stafflist a");
    s.keyField = QStringLiteral("staffid");
    s.addRight = Rights::StaffAdd;
    s.editRight = Rights::StaffModify;
    s.labelLayout = QStringLiteral("员工目录主项");
    return s;
}

QLineEdit *textEdit(QWidget *parent, int limit)
{
    auto *e = new QLineEdit(parent);
    e->setMaxLength(limit);
    return e;
}

DateBox *dateEdit(QWidget *parent)
{
    auto *d = new DateBox(parent);
    d->setAllowEmpty(true);
    return d;
}

QLabel *caption(QWidget *parent, const QString &text, bool red = false)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (red) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, QColor(DataColour::Required));
        l->setPalette(p);
    }
    return l;
}

bool flagText(const QString &t)
{
    const QString v = t.trimmed().toLower();
    // Three spellings count as set, after trimming and lowering the case: " True " is true, while
    // "0", an empty text or anything else is false.
    return v == u"1" || v == u"true" || v == u"-1";
}

} // namespace

TFrm_AA_StaffEdit1::TFrm_AA_StaffEdit1(QWidget *owner) : forms::RecordEditor(staffEditorSpec(), owner)
{
    setObjectName(QStringLiteral("Frm_AA_StaffEdit1"));
    // The timeouts have to be in place before the first load, because LoadRightGrid gives its
    // worker a copy of NHP_Right as it stands at that moment.
    NHP_Right.setConnectionTimeout(5000);
    NHP_Right.setResponseTimeout(30000);
    NHP_Edit1.setConnectionTimeout(5000);
    NHP_Edit1.setResponseTimeout(30000);
}

bool TFrm_AA_StaffEdit1::isEmptyDate(const DateBox *box)
{
    return box->isEmpty();
}

void TFrm_AA_StaffEdit1::setDate(DateBox *box, const QDate &date)
{
    // the earliest date was stored for "no date"
    box->setDate(date.isValid() && date > kNoDate ? date : QDate());
}

// Creates the widgets that the other methods use without a null check, so it must have run before
// any of them. The two tabs and the side panel are laid out here; the education items come later,
// in FormShow.
void TFrm_AA_StaffEdit1::buildFields(QVBoxLayout *root)
{
    resize(844, 560);

    // top: name, mnemonic, number, telephone
    auto *top = new QGridLayout;
    top->setHorizontalSpacing(8);
    top->setVerticalSpacing(8);
    LB_Name = caption(this, QStringLiteral("员工姓名："), true);
    Edit_Name = textEdit(this, 200);
    Edit_NameCode = textEdit(this, 200);
    LB_Code = caption(this, QStringLiteral("员工编号："), true);
    Edit_Code = textEdit(this, 50);
    Edit_Code->setPlaceholderText(QStringLiteral("编号为空，保存新增时系统自动编号"));
    Edit_Phone = textEdit(this, 100);
    for (QLineEdit *e : {Edit_Name, Edit_Code}) {
        QPalette p = e->palette();
        p.setColor(QPalette::Text, QColor(DataColour::Required));
        e->setPalette(p);
    }
    top->addWidget(LB_Name, 0, 0);
    top->addWidget(Edit_Name, 0, 1);
    top->addWidget(caption(this, QStringLiteral("助记码：")), 0, 2);
    top->addWidget(Edit_NameCode, 0, 3);
    top->addWidget(LB_Code, 1, 0);
    top->addWidget(Edit_Code, 1, 1);
    top->addWidget(caption(this, QStringLiteral("联系电话：")), 1, 2);
    top->addWidget(Edit_Phone, 1, 3);
    top->setColumnStretch(1, 1);
    top->setColumnStretch(3, 1);

    auto *middle = new QHBoxLayout;
    cxPageControl1 = new QTabWidget(this);
    middle->addWidget(cxPageControl1, 1);

    // 基本信息
    auto *basic = new QWidget(cxPageControl1);
    auto *g = new QGridLayout(basic);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(7);
    Date_Birthday = dateEdit(basic);
    Box_Sex = new QComboBox(basic);
    Box_Sex->setEditable(true);
    Box_Sex->addItems({QStringLiteral("男"), QStringLiteral("女"), QStringLiteral("未知")});
    Edit_Place = textEdit(basic, 50);
    Box_Education = new QComboBox(basic);
    Box_Education->setEditable(true);
    Edit_Professional = textEdit(basic, 50);
    Edit_School = textEdit(basic, 50);
    Edit_Job = textEdit(basic, 50);
    Box_Department = new LookupEdit(basic);
    Box_Department->setPlaceholderText(QStringLiteral("下拉选择"));
    auto *panel = new LookupPanel(this);
    auto *frame = new TFrm_AA_OneQuery(panel);
    Box_Department->setPopupPanel(panel);
    // The department query is set up when the popup opens, not while the window is being built.
    // With this window as the context object, the connection ends with it, so the captured
    // pointers are not used after that.
    connect(Box_Department, &LookupEdit::popupInit, this, [this, panel, frame] {
        frame->OpenLookup(panel, Box_Department, QStringLiteral("aa_department"), QStringLiteral("departmentid"),
                          QStringLiteral("*"), QString());
    });
    Date_Entry = dateEdit(basic);
    Date_Leave = dateEdit(basic);
    Edit_IdCard = textEdit(basic, 50);
    Edit_Zip = textEdit(basic, 50);
    Edit_Adr = textEdit(basic, 50);
    Edit_Wx = textEdit(basic, 50);
    Edit_Mail = textEdit(basic, 50);
    Edit_QQ = textEdit(basic, 50);
    const QList<QPair<QString, QWidget *>> cells {
        {QStringLiteral("出生日期："), Date_Birthday}, {QStringLiteral("性别："), Box_Sex},
        {QStringLiteral("籍贯："), Edit_Place},       {QStringLiteral("学历："), Box_Education},
        {QStringLiteral("专业："), Edit_Professional}, {QStringLiteral("毕业院校："), Edit_School},
        {QStringLiteral("职务："), Edit_Job},         {QStringLiteral("部门："), Box_Department},
        {QStringLiteral("入职日期："), Date_Entry},   {QStringLiteral("离职日期："), Date_Leave},
        {QStringLiteral("身份证号："), Edit_IdCard},  {QStringLiteral("邮编："), Edit_Zip},
        {QStringLiteral("地址："), Edit_Adr},         {QStringLiteral("微信："), Edit_Wx},
        {QStringLiteral("邮箱："), Edit_Mail},        {QStringLiteral("QQ："), Edit_QQ},
    };
    // Two caption and field pairs share a grid row: cell 5, the school, goes to row 2 with its
    // caption in column 2 and its field in column 3.
    for (int i = 0; i < cells.size(); ++i) {
        QLabel *l = caption(basic, cells[i].first);
        l->setBuddy(cells[i].second);
        g->addWidget(l, i / 2, (i % 2) * 2);
        g->addWidget(cells[i].second, i / 2, (i % 2) * 2 + 1);
    }
    // The first free row below the pairs, rounded up for an odd count: 16 cells fill rows 0 to 7
    // and give 8. The check boxes take row 8 and the remark row 9.
    int row = int(cells.size() + 1) / 2;
    auto *flags = new QHBoxLayout;
    CB_Gly = new QCheckBox(QStringLiteral("管理员标志"), basic);
    QFont bold = CB_Gly->font();
    bold.setBold(true);
    CB_Gly->setFont(bold);
    QPalette red = CB_Gly->palette();
    red.setColor(QPalette::WindowText, QColor(DataColour::Emphasis));
    CB_Gly->setPalette(red);
    CB_Ywy = new QCheckBox(QStringLiteral("业务员标志"), basic);
    CB_Skr = new QCheckBox(QStringLiteral("收款人标志"), basic);
    CB_Fkr = new QCheckBox(QStringLiteral("付款人标志"), basic);
    CB_Kpr = new QCheckBox(QStringLiteral("开票人标志"), basic);
    CB_Leave = new QCheckBox(QStringLiteral("离职标志"), basic);
    for (QCheckBox *b : {CB_Gly, CB_Ywy, CB_Skr, CB_Fkr, CB_Kpr, CB_Leave})
        flags->addWidget(b);
    flags->addStretch(1);
    g->addLayout(flags, row++, 1, 1, 3);
    Memo_Remark = new QPlainTextEdit(basic);
    Memo_Remark->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo_Remark->setTabChangesFocus(true);
    g->addWidget(caption(basic, QStringLiteral("备注：")), row, 0, Qt::AlignRight | Qt::AlignTop);
    g->addWidget(Memo_Remark, row, 1, 1, 3);
    g->setRowStretch(row, 1);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    cxPageControl1->addTab(basic, QStringLiteral("基本信息"));

    // 权限设置
    TabRights = new QWidget(cxPageControl1);
    auto *rl = new QVBoxLayout(TabRights);
    rl->setContentsMargins(4, 4, 4, 4);
    StringGrid1 = new RightsGrid(TabRights);
    rl->addWidget(StringGrid1);
    // The spinner is a child of the grid but in no layout, so LoadRightGrid has to place it by
    // hand each time.
    AID_Right = new WaitSpinner(StringGrid1);
    AID_Right->hide();
    cxPageControl1->addTab(TabRights, QStringLiteral("权限设置"));

    // right-hand panel: the two sign-in boxes
    auto *side = new QVBoxLayout;
    CB_LoginP = new QCheckBox(QStringLiteral("电脑登陆标志"), this);
    CB_LoginM = new QCheckBox(QStringLiteral("手机登陆标志"), this);
    for (QCheckBox *b : {CB_LoginP, CB_LoginM}) {
        b->setFont(bold);
        b->setPalette(red);
        side->addWidget(b);
    }
    side->addStretch(1);
    middle->addLayout(side);

    LB_UpdateLog = new QLabel(this);
    forms::setTextRole(LB_UpdateLog, forms::TextRole::UpdateLog);

    root->addLayout(top);
    root->addLayout(middle, 1);
    root->addWidget(LB_UpdateLog);

    // This must come after the last field is created, since the list is made of the pointers as
    // they are now. The filter is also what lets eventFilter see the keys of the department box.
    const QList<QWidget *> chain = enterFields();
    for (QWidget *w : chain)
        w->installEventFilter(this);
    connect(Edit_Name, &QLineEdit::editingFinished, this, &TFrm_AA_StaffEdit1::NameExit);
    connect(Edit_NameCode, &QLineEdit::editingFinished, this, &TFrm_AA_StaffEdit1::NameExit);
    connect(Edit_IdCard, &QLineEdit::editingFinished, this, &TFrm_AA_StaffEdit1::IdCardExit);
    forms::limitTextLength(Memo_Remark, kRemarkLimit);
}

// The order of this list is the order in which Enter moves through the form, so a new field goes
// where it should be reached. The check boxes are left out of it.
QList<QWidget *> TFrm_AA_StaffEdit1::enterFields() const
{
    return {Edit_Name, Edit_NameCode, Edit_Code, Edit_Phone, Date_Birthday, Box_Sex, Edit_Place,
            Box_Education, Edit_Professional, Edit_School, Edit_Job, Box_Department, Date_Entry, Date_Leave,
            Edit_IdCard, Edit_Zip, Edit_Adr, Edit_Wx, Edit_Mail, Edit_QQ, Memo_Remark};
}

QWidget *TFrm_AA_StaffEdit1::nextOnEnter(QWidget *from)
{
    // a date box reports its inner line edit's keys under its own name
    const QList<QWidget *> chain = enterFields();
    // A widget outside the chain gives -1 and ends with null, as does the remark box. Since that
    // box is the last entry, at + 1 stays within the list for the others.
    const int at = int(chain.indexOf(from));
    if (at < 0 || from == Memo_Remark)
        return nullptr;
    // The field after the telephone is the birthday on the first tab. That tab has to be in front,
    // because a widget on a hidden page cannot take the focus.
    if (from == Edit_Phone)
        cxPageControl1->setCurrentIndex(0);
    return chain.value(at + 1);
}

bool TFrm_AA_StaffEdit1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Down opens the department list and is consumed here; other keys and events go on to the
        // base class.
        if (watched == Box_Department && key->key() == Qt::Key_Down) {
            Box_Department->dropDown();
            return true;
        }
    }
    return forms::RecordEditor::eventFilter(watched, event);
}

QWidget *TFrm_AA_StaffEdit1::firstField()
{
    return Edit_Name;
}

void TFrm_AA_StaffEdit1::FormShow()
{
    // the education items carry their index as data
    Box_Education->clear();
    // Clearing an editable combo box also empties its text, and the first item added to it becomes
    // the current one. The list therefore has to be complete before a record's education text is
    // put in.
    const QStringList education {"小学", "中学", "高中", "技校", "中专", "大专", "本科", "硕士", "博士", "其它"};
    for (int i = 0; i < education.size(); ++i)
        Box_Education->addItem(education.at(i), i);
    if (IsModify == 1)
        BitBtn1->hide();
    // Removing a tab does not delete its page, so StringGrid1 stays valid for LoadRightGrid and
    // planSave. With the grid out of reach, the user cannot change a right.
    if (!HasRight(Rights::RightsSettingAdd)) {
        CB_Gly->setEnabled(false);
        cxPageControl1->removeTab(cxPageControl1->indexOf(TabRights));
        TabRights->hide();
    }
    forms::RecordEditor::FormShow();
    LoadRightGrid();
}

void TFrm_AA_StaffEdit1::LoadRightGrid()
{
    HttpClient client = NHP_Right;
    // Anything but an edit asks for staff id 0, which leaves the matrix empty.
    const qint64 id = IsModify == 1 ? RecordId : 0;
    // The guarded pointer turns null when the window is destroyed, so the busy callback can tell
    // that there is no spinner left to stop.
    QPointer<TFrm_AA_StaffEdit1> self(this);
    AID_Right->move(StringGrid1->width() / 2 - 16, StringGrid1->height() / 2 - 16);
    AID_Right->show();
    AID_Right->start();
    WorkerOptions options;
    // No wait box appears and the window stays enabled, so the basic data can be worked on while
    // the rights arrive; the spinner alone shows the wait.
    options.box = WaitBoxKind::None;
    options.disableWindow = false;
    options.focusWindowAfter = false;
    // Only the end of the work matters here, as the spinner was started above. rightsLoaded says
    // that the load is over, not that any rows were found.
    options.onBusy = [self](bool busy) {
        if (!self || busy)
            return;
        self->AID_Right->stop();
        self->AID_Right->hide();
        emit self->rightsLoaded();
    };
    RunWorker(this, std::move(options), [self, client, id](WorkerContext &ctx) mutable {
        MemTable rights;
        // a new member (id 0) finds nothing
        SrvGetPackData(rights, client, 0, QStringLiteral("xt_authoritydetail"), QStringLiteral("*"),
                       QStringLiteral("tablecode asc"), 1, QStringLiteral("staffid=") + SqlNumber(id));
        // The worker fetches into its own table and touches the window only inside sync. The
        // lambda holds that table by reference, so it has to finish before the worker function
        // returns.
        ctx.sync([&] {
            self->FDM_Right = std::move(rights);
            // A reply without columns gets them here, before the matrix looks for "tablecode". The
            // refresh comes last because it draws what the matrix then holds.
            RightsMatrix::prepareTable(self->FDM_Right);
            self->StringGrid1->matrix().load(self->FDM_Right);
            self->StringGrid1->refresh();
        });
    });
}

void TFrm_AA_StaffEdit1::clearForNew()
{
    RecordId = 0;
    m_loadFailed = false;
    Edit_Name->setText(TypedName);
    // The typed name is used up by the first new record; clearing the form again leaves the name
    // empty.
    TypedName.clear();
    for (QLineEdit *e : {Edit_NameCode, Edit_Code, Edit_Phone, Edit_Place, Edit_Professional, Edit_School, Edit_Job,
                         Edit_IdCard, Edit_Zip, Edit_Adr, Edit_Wx, Edit_Mail, Edit_QQ})
        e->clear();
    Box_Sex->setCurrentIndex(-1);
    Box_Sex->setEditText(QString());
    Box_Education->setCurrentIndex(-1);
    Box_Education->setEditText(QString());
    Memo_Remark->clear();
    for (QCheckBox *b : {CB_Gly, CB_Ywy, CB_Skr, CB_Fkr, CB_Kpr, CB_Leave, CB_LoginP, CB_LoginM})
        b->setChecked(false);
    Box_Department->setPick(int(DefaultDepartmentId), DefaultDepartmentName);
    for (DateBox *d : {Date_Birthday, Date_Entry, Date_Leave})
        setDate(d, QDate());
    LB_UpdateLog->hide();
}

void TFrm_AA_StaffEdit1::fillFromRecord()
{
    if (!FDM_Edit1.isOpen() || FDM_Edit1.recordCount() < 1) {
        // Saving now would compare against nothing and wipe the stored
        // dates: the member cannot be saved from this window.
        m_loadFailed = true;
        // validate tests m_loadFailed as well, so an update started in some other way than by
        // these buttons is still refused.
        BitBtn1->setEnabled(false);
        BitBtn2->setEnabled(false);
        ShowMsg(LangText(kLoadFailed));
        return;
    }
    // columnText is given no row number, so the row has to be chosen before the fields are read.
    FDM_Edit1.moveTo(0);
    auto text = [this](const char *c) { return forms::columnText(FDM_Edit1, QString::fromLatin1(c)); };
    const QList<QPair<QLineEdit *, const char *>> edits {
        {Edit_Name, "name"}, {Edit_NameCode, "namecode"}, {Edit_Code, "tablecode"}, {Edit_Phone, "phone"},
        {Edit_Place, "place"}, {Edit_Professional, "professional"}, {Edit_School, "school"}, {Edit_Job, "job"},
        {Edit_IdCard, "idcard"}, {Edit_Zip, "zip"}, {Edit_Adr, "adr"}, {Edit_Wx, "wxcode"},
        {Edit_Mail, "e_mail"}, {Edit_QQ, "qq"}};
    for (const auto &[e, c] : edits)
        e->setText(text(c));
    Box_Sex->setEditText(text("sex"));
    Box_Education->setEditText(text("education"));
    Memo_Remark->setPlainText(text("remark"));
    const QList<QPair<DateBox *, const char *>> dates {
        {Date_Birthday, "birthday"}, {Date_Entry, "entrydate"}, {Date_Leave, "leavedate"}};
    // Only the day part is parsed: "2024-03-05 00:00:00" is cut to "2024-03-05". A text that is no
    // date gives an invalid QDate, which setDate shows as empty.
    for (const auto &[d, c] : dates)
        setDate(d, QDate::fromString(text(c).left(10), QStringLiteral("yyyy-MM-dd")));
    Box_Department->setPick(text("departmentid").toInt(), text("by_department"));
    // A set useflag means that the member has left, which is why it belongs to CB_Leave; the
    // "useflag=0" conditions of the lists read it the same way.
    const QList<QPair<QCheckBox *, const char *>> flags {
        {CB_Leave, "useflag"}, {CB_LoginP, "loginflag_p"}, {CB_LoginM, "loginflag_m"}, {CB_Gly, "gly_flag"},
        {CB_Ywy, "ywy_flag"},  {CB_Skr, "skr_flag"},       {CB_Fkr, "fkr_flag"},       {CB_Kpr, "kpr_flag"}};
    for (const auto &[b, c] : flags)
        b->setChecked(flagText(text(c)));
    LB_UpdateLog->setText(text("by_updateop") + QStringLiteral("最后更新于") + text("updatetime"));
    LB_UpdateLog->setVisible(true);
}

StaffValues TFrm_AA_StaffEdit1::values() const
{
    StaffValues v;
    const QList<QPair<const char *, QString>> texts {
        {"name", Edit_Name->text()},         {"namecode", Edit_NameCode->text()},
        {"tablecode", Edit_Code->text()},    {"phone", Edit_Phone->text()},
        {"sex", Box_Sex->currentText()},     {"place", Edit_Place->text()},
        {"education", Box_Education->currentText()}, {"professional", Edit_Professional->text()},
        {"school", Edit_School->text()},     {"job", Edit_Job->text()},
        {"idcard", Edit_IdCard->text()},     {"zip", Edit_Zip->text()},
        {"adr", Edit_Adr->text()},           {"wxcode", Edit_Wx->text()},
        {"e_mail", Edit_Mail->text()},       {"qq", Edit_QQ->text()},
        {"remark", forms::storedText(Memo_Remark->toPlainText())}};
    // The keys are the column names, the same that planSave uses for the loaded values, so the old
    // and the new value of a field can be found under one key.
    for (const auto &[c, t] : texts)
        v.text.insert(QString::fromLatin1(c), t);
    const QList<QPair<const char *, DateBox *>> dates {
        {"birthday", Date_Birthday}, {"entrydate", Date_Entry}, {"leavedate", Date_Leave}};
    // An empty box is entered as an invalid QDate instead of being left out, so the map holds all
    // three dates in any case.
    for (const auto &[c, d] : dates)
        v.date.insert(QString::fromLatin1(c), isEmptyDate(d) ? QDate() : d->date());
    v.departmentId = Box_Department->tag();
    const QList<QPair<const char *, QCheckBox *>> flags {
        {"useflag", CB_Leave}, {"loginflag_p", CB_LoginP}, {"loginflag_m", CB_LoginM}, {"gly_flag", CB_Gly},
        {"ywy_flag", CB_Ywy},  {"skr_flag", CB_Skr},       {"fkr_flag", CB_Fkr},       {"kpr_flag", CB_Kpr}};
    for (const auto &[c, b] : flags)
        v.flag.insert(QString::fromLatin1(c), b->isChecked());
    return v;
}

void TFrm_AA_StaffEdit1::NameExit()
{
    // Runs on leaving either box. A mnemonic that is already there is kept, even if the name
    // changes later; one that was emptied is made again from the name.
    if (Edit_NameCode->text().isEmpty() && !Edit_Name->text().isEmpty())
        Edit_NameCode->setText(PinyinCode(Edit_Name->text()));
}

void TFrm_AA_StaffEdit1::IdCardExit()
{
    const QString birthday = IdCardBirthday(Edit_IdCard->text().trimmed());
    // A card number without a readable birthday leaves the date alone; otherwise the date from the
    // card replaces the one in the box. Filling the box from a record does not start this, as
    // setText does not emit editingFinished.
    if (!birthday.isEmpty())
        setDate(Date_Birthday, QDate::fromString(birthday, QStringLiteral("yyyy-MM-dd")));
}

bool TFrm_AA_StaffEdit1::validate()
{
    if (m_loadFailed && SaveMode == 2) {
        ShowMsg(LangText(kLoadFailed));
        return false;
    }
    if (!requireField(Edit_Name, Edit_Name->text().trimmed(), LB_Name->text()))
        return false;
    // Only an update insists on the number. A new member may leave it empty, as the box's
    // placeholder says, and gets one on saving.
    if (SaveMode == 2 && !requireField(Edit_Code, Edit_Code->text().trimmed(), LB_Code->text()))
        return false;
    return !forms::refuseBadDate({Date_Birthday, Date_Entry, Date_Leave});
}

forms::SavePlan TFrm_AA_StaffEdit1::planSave(const QString &now)
{
    StaffSaveInput in;
    in.saveMode = SaveMode;
    in.recordId = RecordId;
    in.values = values();
    in.opId = Session().OpId;
    in.now = QDateTime::fromString(now, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // Only an update has old values to compare with; for a new member in.loaded stays empty. The
    // copy is keyed by column name and includes columns that have no field in the window.
    if (SaveMode == 2 && FDM_Edit1.isOpen() && FDM_Edit1.recordCount() > 0) {
        FDM_Edit1.moveTo(0);
        for (int c = 0; c < FDM_Edit1.columnCount(); ++c) {
            const QString name = FDM_Edit1.column(c).name;
            in.loaded.insert(name, forms::columnText(FDM_Edit1, name));
        }
        // the dates compare as days
        for (const char *d : {"birthday", "entrydate", "leavedate"})
            in.loaded[QString::fromLatin1(d)] = in.loaded.value(QString::fromLatin1(d)).left(10);
    }
    // The matrix's changes become pending rows of the rights table; they stay
    // pending and go again with every later save of this editor.
    RightsMatrix &matrix = StringGrid1->matrix();
    // Needed even when no right has changed, because the table is handed to BuildStaffSaveBody
    // either way and may have no columns yet if the rights have not arrived.
    RightsMatrix::prepareTable(FDM_Right);
    // Applying makes the cells count as loaded, so a retry after a failed save finds no changes in
    // the matrix; the pending rows in FDM_Right carry them instead.
    if (matrix.countChanges())
        matrix.applyChanges(FDM_Right);

    forms::SavePlan plan;
    plan.update = SaveMode == 2;
    JsonRequest body;
    QString error;
    // A body that cannot be built still gives a plan: its send contacts no server and just returns
    // the error text, so the caller needs no second path for this case.
    if (!BuildStaffSaveBody(in, ServerRequestHead(), FDM_Right, body, &error)) {
        const QString text = QStringLiteral("保存失败！") + error;
        plan.send = [text](HttpClient &, MemTable &, int *) { return text; };
        return plan;
    }
    // Copied so that the closure below captures values and not the window; it can then run without
    // touching any widget.
    const qint64 recordId = RecordId;
    const bool update = plan.update;
    plan.send = [body, recordId, update](HttpClient &client, MemTable &reloaded, int *newId) -> QString {
        const ServerReply reply = PostToServer(client, QStringLiteral("AA_EditMulit/"), body);
        bool read = false;
        const QString msg = ReplyMessage(reply, QStringLiteral("保存失败！"), &read);
        // Success is a reply that was read and whose message is empty or "no". Anything else ends
        // here, before other windows are told of a change and before newId is set.
        if (!read || (!msg.isEmpty() && msg != u"no"))
            return msg;
        DataChanges::announce(QStringLiteral("aa_staff"));
        // An update keeps its id, while a new member's id comes from "tbid" in the reply. Without
        // a positive id the record is not read back and reloaded stays as it was passed in.
        const qint64 id = update ? recordId : reply.int64Value(u"tbid");
        if (newId)
            *newId = int(id);
        if (id > 0)
            SrvGetPackData(reloaded, client, 0, QStringLiteral("v_aa_stafflist a"), QStringLiteral("*"),
                           QStringLiteral("staffid asc"), 1, QStringLiteral("staffid=") + SqlNumber(id));
        // Only an empty message or "no" gets this far, so a successful save always returns an
        // empty text.
        return msg == u"no" ? QString() : msg;
    };
    return plan;
}

void InstallStaffLookupEditor()
{
    SetLookupAddEditor(LookupAddKind::Staff, [](const LookupAddRequest &r) {
        TFrm_AA_StaffEdit1 editor(r.owner);
        // The mode and the typed name have to be set before exec(), which blocks until the window
        // closes. The editor lives on the stack, so each request starts with a fresh one.
        editor.IsModify = 0;
        editor.TypedName = r.typedName;
        if (r.onSaved) {
            // The callback is copied into the connection and gets the saved row with each
            // recordSaved, while the editor is still alive. The connection ends with the editor.
            const auto handBack = r.onSaved;
            QObject::connect(&editor, &forms::RecordEditor::recordSaved, &editor,
                             [handBack](const forms::SavedRecord &saved) { handBack(saved.row); });
        }
        editor.exec();
    });
}
