/*
 * Runs a small modal dialog that yields one value for a batch update. PatchKind decides where the
 * value comes from: a built-in list, a code table or a date box. The caller must set it before the
 * dialog is shown, because the first show event runs FormShow, which picks the source. For a code
 * table, startLoad disables the OK button, a worker fills a shared table, and the busy callback
 * hands that to fillList and enables the button after a good load. BitBtn2Click stores the choice,
 * sets Confirmed and closes.
 */
#include "batch_value_picker.h"

#include "core/generic_senders.h"
#include "core/messages.h"
#include "core/rights.h"
#include "core/worker_road.h"
#include "platform/widgets/date_box.h"

#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kLoadingText = QStringLiteral("正在加载数据，请稍候......");

// An entry's position is the value handed back, so the order of the texts is part of the data: for
// kind -12 the third text, 已中止, gives ChosenId 2. A text inserted in the middle would shift the
// values of those after it.
const std::vector<PatchFixedList> &fixedLists()
{
    const QStringList useFlag = {QStringLiteral("启用"), QStringLiteral("停用")};
    const QStringList partyFlag = {QStringLiteral("取消"), QStringLiteral("增加")};
    static const std::vector<PatchFixedList> lists = {
        {-10, QStringLiteral("更新产品停用标志为："), useFlag, 1},
        {-11, QStringLiteral("更新合同归档标志为："), {QStringLiteral("未归档"), QStringLiteral("已归档")}, 1},
        {-12, QStringLiteral("更新合同状态为："),
         {QStringLiteral("未开始"), QStringLiteral("执行中"), QStringLiteral("已中止"), QStringLiteral("已完成")}, 1},
        {-13, QStringLiteral("更新收付类型为："), {QStringLiteral("收款"), QStringLiteral("付款")}, 0},
        {-14, QStringLiteral("更新质保到期提醒为："), {QStringLiteral("未提醒"), QStringLiteral("已提醒")}, 1},
        {-15, QStringLiteral("更新客户停用标志为："), useFlag, 1},
        {-16, QStringLiteral("更新客户甲方标志为："), partyFlag, 1},
        {-17, QStringLiteral("更新客户乙方标志为："), partyFlag, 1},
    };
    return lists;
}

// Kinds 11 and 12 read the same table by the same key and differ in display field, by_jcompany or
// by_ycompany, and in label. To tell them apart a caller has to go by the display field, not the
// table.
const std::vector<PatchCodeTable> &codeTables()
{
    static const std::vector<PatchCodeTable> tables = {
        {0, QStringLiteral("aa_texture"), QStringLiteral("textureid"), QStringLiteral("by_texture"), QStringLiteral("更新产品材质为：")},
        {1, QStringLiteral("aa_parea"), QStringLiteral("pareaid"), QStringLiteral("by_parea"), QStringLiteral("更新产品产地为：")},
        {2, QStringLiteral("aa_unit"), QStringLiteral("unitid"), QStringLiteral("by_goodsunit"), QStringLiteral("更新产品单位为：")},
        {3, QStringLiteral("aa_brand"), QStringLiteral("brandid"), QStringLiteral("by_goodsbrand"), QStringLiteral("更新产品品牌为：")},
        {4, QStringLiteral("aa_color"), QStringLiteral("colorid"), QStringLiteral("by_goodscolor"), QStringLiteral("更新产品颜色为：")},
        {5, QStringLiteral("aa_store"), QStringLiteral("storeid"), QStringLiteral("by_store"), QStringLiteral("更新产品仓库为：")},
        {6, QStringLiteral("aa_chargecurrency"), QStringLiteral("chargecurrencyid"), QStringLiteral("by_chargecurrency"), QStringLiteral("更新结算币种为：")},
        {7, QStringLiteral("aa_chargetype"), QStringLiteral("chargetypeid"), QStringLiteral("by_chargetype"), QStringLiteral("更新结算方式为：")},
        {8, QStringLiteral("aa_chargemode"), QStringLiteral("chargemodeid"), QStringLiteral("by_chargemode"), QStringLiteral("更新结算类型为：")},
        {9, QStringLiteral("aa_department"), QStringLiteral("departmentid"), QStringLiteral("by_department"), QStringLiteral("更新业务部门为：")},
        {10, QStringLiteral("aa_staff"), QStringLiteral("staffid"), QStringLiteral("by_salesman"), QStringLiteral("更新业务员为：")},
        {11, QStringLiteral("aa_company"), QStringLiteral("companyid"), QStringLiteral("by_jcompany"), QStringLiteral("更新甲方单位为：")},
        {12, QStringLiteral("aa_company"), QStringLiteral("companyid"), QStringLiteral("by_ycompany"), QStringLiteral("更新乙方单位为：")},
        {13, QStringLiteral("aa_freight"), QStringLiteral("freightid"), QStringLiteral("by_freight"), QStringLiteral("更新运费方式为：")},
        {14, QStringLiteral("aa_deposit"), QStringLiteral("depositid"), QStringLiteral("by_deposit"), QStringLiteral("更新定金方式为：")},
        {15, QStringLiteral("aa_payment"), QStringLiteral("paymentid"), QStringLiteral("by_payment"), QStringLiteral("更新货款方式为：")},
        {16, QStringLiteral("aa_execnode"), QStringLiteral("execnodeid"), QStringLiteral("by_execnode"), QStringLiteral("更新执行节点为：")},
        {17, QStringLiteral("aa_collectionsnode"), QStringLiteral("collectionsnodeid"), QStringLiteral("by_collectionsnode"), QStringLiteral("更新回款节点为：")},
        {18, QStringLiteral("aa_execabnormal"), QStringLiteral("execabnormalid"), QStringLiteral("by_execabnormal"), QStringLiteral("更新执行异常为：")},
    };
    return tables;
}

} // namespace

// Returns a copy of the first row with this kind, or nullopt for a kind that is no code table;
// FormShow relies on that to reach its last branch.
std::optional<PatchCodeTable> PatchCodeTableOf(int kind)
{
    for (const PatchCodeTable &t : codeTables())
        if (t.kind == kind)
            return t;
    return std::nullopt;
}

std::optional<PatchFixedList> PatchFixedListOf(int kind)
{
    for (const PatchFixedList &l : fixedLists())
        if (l.kind == kind)
            return l;
    return std::nullopt;
}

QString PatchDateLabel(int kind)
{
    switch (kind) {
    case 100: return QStringLiteral("更新签订日期为：");
    case 101: return QStringLiteral("更新开始日期为：");
    case 102: return QStringLiteral("更新截止日期为：");
    case 103: return QStringLiteral("更新录入日期为：");
    case 104: return QStringLiteral("更新质保到期日期为：");
    default: return {};
    }
}

// Each optional part brings its own trailing "and", so useflag=0 can close the condition in every
// case. With a scope S, kind 9 gives "S and useflag=0" and kind 10 gives "S and ywy_flag=1 and
// useflag=0"; with an empty scope only useflag=0 is left.
QString PatchLookupCondition(int kind)
{
    QString condition;
    if (kind == 9) {
        const QString scope = DepartmentScopeCondition();
        if (!scope.isEmpty())
            condition = scope + QStringLiteral(" and ");
    } else if (kind == 10) {
        // The salesman flag comes only with the scope: an operator who may
        // see every salesman gets every staff member in use.
        const QString scope = StaffScopeCondition();
        if (!scope.isEmpty())
            condition = scope + QStringLiteral(" and ywy_flag=1 and ");
    }
    return condition + QStringLiteral("useflag=0");
}

TFrm_AA_PatchEdit1::TFrm_AA_PatchEdit1(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Frm_AA_PatchEdit1"));
    setWindowTitle(QStringLiteral("批量更新"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);
    // startLoad copies this client for its worker, so the timeouts have to be set before the first
    // load.
    NHP_Master1.setConnectionTimeout(HttpClient::DefaultConnectionTimeout);
    NHP_Master1.setResponseTimeout(HttpClient::DefaultResponseTimeout);

    m_Label4 = new QLabel(QStringLiteral("名称："), this);
    m_Label4->setObjectName(QStringLiteral("Label4"));
    m_BoxGoodsFlag = new QComboBox(this);
    m_BoxGoodsFlag->setObjectName(QStringLiteral("BoxGoodsFlag"));
    m_BoxGoodsFlag->setEditable(false);
    m_BoxGoodsFlag->setMaxVisibleItems(20);
    m_BoxGoodsFlag->setMinimumWidth(200);
    m_DateTimePicker1 = new DateBox(this);
    m_DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    m_DateTimePicker1->setMinimumWidth(200);
    m_DateTimePicker1->hide();

    m_BitBtn2 = new QPushButton(QStringLiteral("确定(&O)"), this);
    m_BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    m_BitBtn3 = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    // Enter in the list or the date only moves to "确定" (event filter), so
    // nothing is confirmed by accident; Enter on a focused button presses it.
    m_BitBtn2->setAutoDefault(true);
    m_BitBtn3->setAutoDefault(true);

    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_Label4);
    row->addWidget(m_BoxGoodsFlag, 2);
    row->addWidget(m_DateTimePicker1, 2);
    row->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_BitBtn2);
    buttons->addSpacing(24);
    buttons->addWidget(m_BitBtn3);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 24, 16, 18);
    layout->addLayout(row);
    layout->addStretch(1);
    layout->addLayout(buttons);

    m_BoxGoodsFlag->installEventFilter(this);
    m_DateTimePicker1->installEventFilter(this);
    connect(m_BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(m_BitBtn3, &QPushButton::clicked, this, [this] { reject(); });
}

TFrm_AA_PatchEdit1::~TFrm_AA_PatchEdit1() = default;

// Runs FormShow on the first show only. When the dialog is hidden and shown again, the list and
// the user's selection stay, and no second query starts.
void TFrm_AA_PatchEdit1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// Clears what an earlier call left in the list and lookup fields, then tries the three sources in
// turn. Fixed lists and dates enable the button here; a code table leaves that to the end of its
// load.
void TFrm_AA_PatchEdit1::FormShow()
{
    LookupTable.clear();
    LookupKeyField.clear();
    LookupCondition.clear();
    DisplayField.clear();
    m_loadError.clear();
    m_BoxGoodsFlag->clear();
    // Visibility goes by range alone, while the branches below look the kind up. Kind 105 would
    // show the date box but has no label, so it ends in the last branch with the button disabled.
    const bool isDate = PatchKind >= 100;
    m_BoxGoodsFlag->setVisible(!isDate);
    m_DateTimePicker1->setVisible(isDate);

    if (const auto fixed = PatchFixedListOf(PatchKind)) {
        // The index goes in as item data because BitBtn2Click reads the id from there, for fixed
        // lists and code tables alike.
        for (int i = 0; i < fixed->entries.size(); ++i)
            m_BoxGoodsFlag->addItem(fixed->entries[i], i);
        m_Label4->setText(fixed->label);
        m_BoxGoodsFlag->setCurrentIndex(fixed->selected);
        m_BitBtn2->setEnabled(true);
        m_BoxGoodsFlag->setFocus();
    } else if (const QString label = PatchDateLabel(PatchKind); !label.isEmpty()) {
        m_Label4->setText(label);
        m_DateTimePicker1->setDate(QDate::currentDate());
        m_BitBtn2->setEnabled(true);
        m_DateTimePicker1->setFocus();
    } else if (const auto code = PatchCodeTableOf(PatchKind)) {
        LookupTable = code->table;
        LookupKeyField = code->keyField;
        DisplayField = code->displayField;
        m_Label4->setText(code->label);
        LookupCondition = PatchLookupCondition(PatchKind);
        startLoad();
    } else {
        // A kind nobody defined offers nothing to confirm.
        m_BitBtn2->setEnabled(false);
    }
}

// Fetches the name and key columns of the code table in a worker. Table, fields, condition and
// client are copied first, so the job uses no member of the dialog. The job and the busy callback
// share ownership of rows and loaded, which therefore outlive a dialog destroyed in the meantime.
void TFrm_AA_PatchEdit1::startLoad()
{
    m_loading = true;
    m_BitBtn2->setEnabled(false);
    const QString table = LookupTable;
    const QString fields = QStringLiteral("name,") + LookupKeyField;
    const QString condition = LookupCondition;
    HttpClient client = NHP_Master1;
    auto rows = std::make_shared<MemTable>();
    auto loaded = std::make_shared<bool>(false);
    QPointer<TFrm_AA_PatchEdit1> self(this);

    WorkerOptions options;
    options.waitText = kLoadingText;
    // Acts only on the call with busy false. The guarded pointer turns null when the dialog is
    // destroyed, and the result is then dropped.
    options.onBusy = [self, rows, loaded](bool busy) {
        if (!self || busy)
            return;
        self->m_loading = false;
        if (*loaded) {
            self->fillList(*rows);
        } else {
            self->m_BoxGoodsFlag->clear();
            // Says in the dialog itself why there is nothing to choose.
            self->m_BoxGoodsFlag->setPlaceholderText(QStringLiteral("（加载失败）"));
            self->m_loadError = PatchLoadFailedText;
        }
        // The button follows the result once the list is filled. loadFinished comes last, so a
        // listener finds the list, error text and button in their final state.
        self->m_BitBtn2->setEnabled(*loaded);
        emit self->loadFinished();
    };
    RunWorker(this, std::move(options), [rows, loaded, table, fields, condition, client](WorkerContext &ctx) mutable {
        *loaded = SrvGetPackData(*rows, client, 0, table, fields, QStringLiteral(" name asc"), 1, condition);
        if (!*loaded)
            ctx.setMessage(PatchLoadFailedText);
    });
}

// Rebuilds the list from the loaded rows, with each row's key as item data. Rows are added only
// when both columns are found by name.
void TFrm_AA_PatchEdit1::fillList(const MemTable &rows)
{
    m_BoxGoodsFlag->clear();
    // The blank entry comes first and is selected below; confirming it hands back id 0 and an
    // empty text.
    m_BoxGoodsFlag->addItem(QString(), 0);
    const int nameCol = rows.findColumn(u"name");
    const int keyCol = rows.findColumn(LookupKeyField);
    if (rows.isOpen() && nameCol >= 0 && keyCol >= 0) {
        for (int r = 0; r < rows.recordCount(); ++r)
            m_BoxGoodsFlag->addItem(rows.text(r, nameCol), int(rows.intValue(r, keyCol)));
    }
    m_FDM_Master1.close();
    m_BoxGoodsFlag->setCurrentIndex(0);
    m_BoxGoodsFlag->setFocus();
}

// Writes the result fields only after the checks have passed, so a refused confirmation leaves
// them as they were. The method is public and can be called without a click, hence the test of the
// button's state, which also covers a running or failed load.
void TFrm_AA_PatchEdit1::BitBtn2Click()
{
    if (!m_BitBtn2->isEnabled())
        return;
    if (PatchKind >= 100) {
        // a date that is none would be written into every ticked row
        if (!m_DateTimePicker1->isAcceptable()) {
            ShowMsg(DateEntryMessage(m_Label4->text()));
            m_DateTimePicker1->setFocus();
            return;
        }
        ChosenId = kDateChosenId;
        ChosenText = m_DateTimePicker1->date().toString(QStringLiteral("yyyy-MM-dd"));
    } else {
        if (m_BoxGoodsFlag->currentIndex() < 0)
            return;
        ChosenId = m_BoxGoodsFlag->currentData().toInt();
        ChosenText = m_BoxGoodsFlag->currentText();
    }
    // Has to be set before accept, which ends exec(), since the caller tests it right afterwards.
    // The cancel button goes through reject and does not touch it.
    Confirmed = 1;
    accept();
}

// Enter in the list or the date box is used up here even while the button is disabled. Passed on,
// it could reach QDialog, which clicks the default button on Enter and would confirm the choice at
// once.
bool TFrm_AA_PatchEdit1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == m_BoxGoodsFlag || watched == m_DateTimePicker1)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (m_BitBtn2->isEnabled())
                m_BitBtn2->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
