/*
 * Holds the one table of ribbon commands: where each stands, the right it needs, how it opens and
 * the function that runs it. The table is built on first use; after that runners are put into its
 * rows by handler name, while the rows and their order stay fixed. Document windows are wrapped in
 * a runner that goes through TFrm_Main::OpenDocument. The functions on rights and missing commands
 * only build texts for the caller to show; nothing here tests a right before a runner is called,
 * so the caller has to do that first.
 */
#include "shell/ribbon_commands.h"

#include "core/globals.h"
#include "core/right_codes.h"
#include "core/rights.h"
#include "shell/main_window.h"

#include <QHash>
#include <QMutex>

namespace {

// Fills one row by position. Most arguments are string views, so two swapped ones still compile
// and show up only as a wrong caption, tab or icon. An empty right means that no right is needed,
// and a null run that the command has no runner yet.
RibbonCommand row(QStringView handler, QStringView caption, QStringView tab, int group, QStringView subMenu,
                  QStringView icon, const QString &right, CommandOpen open, QStringView document,
                  QStringView shortcut, QStringView description, CommandRunner run)
{
    RibbonCommand c;
    c.handler = handler.toString();
    c.caption = caption.toString();
    c.tab = tab.toString();
    c.group = group;
    c.subMenu = subMenu.toString();
    // The table gives the bare name: "note" becomes ":/shell/icons/note.svg", and a picture of
    // that name has to be in the resources.
    c.icon = QStringLiteral(":/shell/icons/") + icon.toString() + QStringLiteral(".svg");
    c.right = right;
    c.open = open;
    c.document = document.toString();
    c.shortcut = shortcut.toString();
    c.description = description.toString();
    c.run = std::move(run);
    return c;
}

// Works in two passes: the rows first, then setMode for the statistics that share a kind variable,
// since row() has no argument for it. The result is returned by value and kept by table().
QList<RibbonCommand> makeTable()
{
    // Handlers are the keys and have to be unique; captions are not, as "退出系统" stands in two tabs
    // under two handlers. Group numbers start again at 0 in each tab. A document name is given
    // just for CommandOpen::Document rows, where SetRibbonDocumentWindow reads it. Rows with
    // nullptr wait for a runner, as B_O_JsbClick does for InstallOfficeWindows; the others call
    // TFrm_Main directly and work from the start.
    QList<RibbonCommand> t = {
        row(u"B_B_BaseListClick", u"系统字典", u"基础数据", 0, u"", u"dictionary", Rights::DictionaryBrowse, CommandOpen::Modal,
            u"", u"", u"", nullptr),
        row(u"B_B_DepartmentListClick", u"部门目录", u"基础数据", 1, u"", u"department", Rights::DepartmentBrowse,
            CommandOpen::Modal, u"", u"", u"", nullptr),
        row(u"B_B_StaffListClick", u"员工目录", u"基础数据", 1, u"", u"staff", Rights::StaffBrowse, CommandOpen::Document,
            u"员工目录", u"", u"", nullptr),
        row(u"B_B_CustomerTypeClick", u"客户分类", u"基础数据", 2, u"", u"category", Rights::CustomerTypeBrowse,
            CommandOpen::Modal, u"", u"", u"", nullptr),
        row(u"B_B_CustomerListClick", u"客户目录", u"基础数据", 2, u"", u"customer", Rights::CustomerBrowse,
            CommandOpen::Document, u"客户目录", u"", u"", nullptr),
        row(u"B_B_CustomerInputClick", u"导入客户", u"基础数据", 2, u"", u"import", Rights::CustomerImportAdd,
            CommandOpen::ModalIdleLockOff, u"", u"", u"", nullptr),
        row(u"B_B_GoodsTypeClick", u"产品分类", u"基础数据", 3, u"", u"category", Rights::GoodsTypeBrowse, CommandOpen::Modal,
            u"", u"", u"", nullptr),
        row(u"B_B_GoodsListClick", u"产品目录", u"基础数据", 3, u"", u"goods", Rights::GoodsBrowse, CommandOpen::Document,
            u"产品目录", u"", u"", nullptr),
        row(u"B_B_Input_GoodsClick", u"导入产品", u"基础数据", 3, u"", u"import_goods", Rights::GoodsImportAdd,
            CommandOpen::ModalIdleLockOff, u"", u"", u"", nullptr),
        row(u"B_B_Close1Click", u"退出系统", u"基础数据", 4, u"", u"exit", QString(), CommandOpen::Action, u"", u"", u"",
            [](TFrm_Main &m) { m.close(); }),
        row(u"B_P_PactTypeClick", u"合同分类", u"合同管理", 0, u"", u"category", Rights::PactTypeBrowse, CommandOpen::Modal, u"",
            u"", u"", nullptr),
        row(u"B_P_ItemTypeClick", u"合同项目", u"合同管理", 0, u"", u"category", Rights::PactItemBrowse, CommandOpen::Modal, u"",
            u"", u"", nullptr),
        row(u"B_P_PactListClick", u"合同目录", u"合同管理", 0, u"", u"contract", Rights::PactBrowse, CommandOpen::Document,
            u"合同目录", u"", u"", nullptr),
        row(u"B_P_InputInfoClick", u"导入合同资料", u"合同管理", 1, u"", u"import", Rights::PactImportAdd,
            CommandOpen::ModalIdleLockOff, u"", u"", u"", nullptr),
        row(u"B_P_InputFileClick", u"导入合同图文", u"合同管理", 1, u"", u"import_file", Rights::PactFileImportAdd,
            CommandOpen::ModalIdleLockOff, u"", u"", u"", nullptr),
        row(u"B_P_InputSKDClick", u"导入收款单", u"合同管理", 1, u"", u"import_receipt", Rights::ReceiptImportAdd,
            CommandOpen::ModalIdleLockOff, u"", u"", u"", nullptr),
        row(u"B_P_InputFKDClick", u"导入付款单", u"合同管理", 1, u"", u"import_payment", Rights::PaymentImportAdd,
            CommandOpen::ModalIdleLockOff, u"", u"", u"", nullptr),
        row(u"B_P_InputSKFPClick", u"导入收款发票", u"合同管理", 1, u"", u"import_invoice", Rights::ReceiptInvoiceImportAdd,
            CommandOpen::ModalIdleLockOff, u"", u"", u"", nullptr),
        row(u"B_P_InputFKFPClick", u"导入付款发票", u"合同管理", 1, u"", u"import_invoice", Rights::PaymentInvoiceImportAdd,
            CommandOpen::ModalIdleLockOff, u"", u"", u"", nullptr),
        row(u"B_P_InputHTCPClick", u"导入合同产品", u"合同管理", 1, u"", u"import_goods", Rights::PactGoodsImportAdd,
            CommandOpen::ModalIdleLockOff, u"", u"", u"", nullptr),
        row(u"B_H_HttjClick", u"合同明细统计", u"合同统计", 0, u"", u"statistics", Rights::PactStatBrowse, CommandOpen::Document,
            u"合同明细统计", u"", u"", nullptr),
        row(u"B_H_SkdtjClick", u"收款单统计", u"合同统计", 1, u"收款统计", u"stat_receive", Rights::ReceiptStatBrowse,
            CommandOpen::Document, u"收款单统计", u"", u"", nullptr),
        row(u"B_H_SkfptjClick", u"收款发票统计", u"合同统计", 1, u"收款统计", u"stat_receive", Rights::ReceiptInvoiceStatBrowse,
            CommandOpen::Document, u"收款发票统计", u"", u"", nullptr),
        row(u"B_H_SkjhtjClick", u"收款计划统计", u"合同统计", 1, u"收款统计", u"stat_receive", Rights::ReceiptPlanStatBrowse,
            CommandOpen::Document, u"收款计划统计", u"", u"", nullptr),
        row(u"B_H_FkdtjClick", u"付款单统计", u"合同统计", 1, u"付款统计", u"stat_pay", Rights::PaymentStatBrowse,
            CommandOpen::Document, u"付款单统计", u"", u"", nullptr),
        row(u"B_H_fkfptjClick", u"付款发票统计", u"合同统计", 1, u"付款统计", u"stat_pay", Rights::PaymentInvoiceStatBrowse,
            CommandOpen::Document, u"付款发票统计", u"", u"", nullptr),
        row(u"B_H_FkjhtjClick", u"付款计划统计", u"合同统计", 1, u"付款统计", u"stat_pay", Rights::PaymentPlanStatBrowse,
            CommandOpen::Document, u"付款计划统计", u"", u"", nullptr),
        row(u"B_H_YskhztjClick", u"应收款汇总统计", u"合同统计", 2, u"应收应付汇总统计", u"summary", Rights::ReceivableStatBrowse,
            CommandOpen::Document, u"应收款汇总统计", u"", u"", nullptr),
        row(u"B_H_YfkhztjClick", u"应付款汇总统计", u"合同统计", 2, u"应收应付汇总统计", u"summary", Rights::PayableStatBrowse,
            CommandOpen::Document, u"应付款汇总统计", u"", u"", nullptr),
        row(u"B_H_ZxjdyskhztjClick", u"执行节点应收款汇总统计", u"合同统计", 2, u"执行节点汇总统计", u"node",
            Rights::ExecNodeReceivableStatBrowse, CommandOpen::Document, u"执行节点应收款汇总统计", u"", u"", nullptr),
        row(u"B_H_ZxjdyfkhztjClick", u"执行节点应付款汇总统计", u"合同统计", 2, u"执行节点汇总统计", u"node",
            Rights::ExecNodePayableStatBrowse, CommandOpen::Document, u"执行节点应付款汇总统计", u"", u"", nullptr),
        row(u"B_H_HkjdyskhztjClick", u"回款节点应收款汇总统计", u"合同统计", 2, u"回款节点汇总统计", u"collection",
            Rights::CollectionNodeReceivableStatBrowse, CommandOpen::Document, u"回款节点应收款汇总统计", u"", u"", nullptr),
        row(u"B_H_HkjdyfkhztjClick", u"回款节点应付款汇总统计", u"合同统计", 2, u"回款节点汇总统计", u"collection",
            Rights::CollectionNodePayableStatBrowse, CommandOpen::Document, u"回款节点应付款汇总统计", u"", u"", nullptr),
        row(u"B_H_ZxycyskhztjClick", u"执行异常应收款汇总统计", u"合同统计", 2, u"执行异常汇总统计", u"abnormal",
            Rights::ExecAbnormalReceivableStatBrowse, CommandOpen::Document, u"执行异常应收款汇总统计", u"", u"", nullptr),
        row(u"B_H_ZxycyfkhztjClick", u"执行异常应付款汇总统计", u"合同统计", 2, u"执行异常汇总统计", u"abnormal",
            Rights::ExecAbnormalPayableStatBrowse, CommandOpen::Document, u"执行异常应付款汇总统计", u"", u"", nullptr),
        row(u"B_H_HtzxqktjClick", u"合同执行情况统计", u"合同统计", 3, u"", u"execution", Rights::PactExecStatBrowse,
            CommandOpen::Document, u"合同执行情况统计", u"", u"", nullptr),
        row(u"B_H_HtzdytxtjClick", u"合同自定义提醒统计", u"合同统计", 3, u"", u"reminder", Rights::PactReminderStatBrowse,
            CommandOpen::Document, u"合同自定义提醒统计", u"", u"", nullptr),
        row(u"B_H_HtfhmxtjClick", u"合同发货明细统计", u"合同统计", 3, u"", u"shipment", Rights::PactSaleStatBrowse,
            CommandOpen::Document, u"合同发货明细统计", u"", u"", nullptr),
        row(u"B_O_JsbClick", u"记事本", u"办公", 0, u"", u"note", Rights::NoteBrowse, CommandOpen::Modal, u"", u"", u"", nullptr),
        row(u"B_O_NbggClick", u"内部公告", u"办公", 0, u"", u"notice", Rights::CallboardBrowse, CommandOpen::Modal, u"", u"", u"",
            nullptr),
        row(u"B_O_HbpdfClick", u"合并PDF", u"办公", 0, u"", u"pdf", QString(), CommandOpen::Modal, u"", u"", u"", nullptr),
        row(u"B_O_DypzClick", u"打印配置", u"办公", 1, u"", u"print", Rights::PrintStyleBrowse, CommandOpen::Modal, u"", u"", u"",
            nullptr),
        row(u"B_A_EwmnrszClick", u"打印二维码内容配置", u"办公", 1, u"", u"qrcode", Rights::PrintStyleBrowse, CommandOpen::Modal,
            u"", u"", u"", nullptr),
        row(u"B_T_WdszClick", u"我的设置", u"工具", 0, u"", u"my_settings", QString(), CommandOpen::Modal, u"", u"", u"",
            nullptr),
        row(u"B_T_BfsjClick", u"备份数据", u"工具", 1, u"", u"backup", Rights::BackupAdd, CommandOpen::Action, u"", u"", u"",
            nullptr),
        row(u"B_T_SxstClick", u"刷新视图", u"工具", 2, u"", u"refresh", QString(), CommandOpen::Action, u"", u"", u"", nullptr),
        row(u"B_T_SxzjzClick", u"刷新主键值", u"工具", 2, u"", u"key", QString(), CommandOpen::Action, u"", u"", u"", nullptr),
        row(u"B_T_SxspmClick", u"刷新首拼码", u"工具", 2, u"", u"pinyin", QString(), CommandOpen::Action, u"", u"", u"", nullptr),
        row(u"B_T_SxdnsjClick", u"刷新电脑时间", u"工具", 2, u"", u"clock", QString(), CommandOpen::Action, u"", u"", u"",
            nullptr),
        row(u"B_T_AzmlClick", u"安装目录", u"工具", 3, u"", u"folder", QString(), CommandOpen::Action, u"", u"", u"",
            [](TFrm_Main &m) { m.B_T_AzmlClick(); }),
        row(u"B_T_JsqClick", u"计算器", u"工具", 3, u"", u"calculator", QString(), CommandOpen::Action, u"", u"", u"",
            [](TFrm_Main &m) { m.B_T_JsqClick(); }),
        row(u"B_C_CdClick", u"层叠", u"窗口", 0, u"", u"cascade", QString(), CommandOpen::Action, u"", u"", u"",
            [](TFrm_Main &m) { m.B_C_CdClick(); }),
        row(u"B_C_PpClick", u"平铺", u"窗口", 0, u"", u"tile", QString(), CommandOpen::Action, u"", u"", u"",
            [](TFrm_Main &m) { m.B_C_PpClick(); }),
        row(u"B_C_PltbClick", u"排列图标", u"窗口", 0, u"", u"arrange", QString(), CommandOpen::Action, u"", u"", u"",
            [](TFrm_Main &m) { m.B_C_PltbClick(); }),
        row(u"B_C_QbgbClick", u"全部关闭", u"窗口", 0, u"", u"close_all", QString(), CommandOpen::Action, u"", u"", u"",
            [](TFrm_Main &m) { m.B_C_QbgbClick(); }),
        row(u"B_C_QbzxhClick", u"全部最小化", u"窗口", 0, u"", u"minimize_all", QString(), CommandOpen::Action, u"", u"", u"",
            [](TFrm_Main &m) { m.B_C_QbzxhClick(); }),
        row(u"B_M_UpdateClick", u"在线升级", u"帮助", 0, u"", u"update", QString(), CommandOpen::Modal, u"", u"", u"", nullptr),
        row(u"B_M_UpdatelogClick", u"升级日志", u"帮助", 0, u"", u"update_log", QString(), CommandOpen::Document, u"升级日志",
            u"", u"", nullptr),
        row(u"B_M_ZswjClick", u"使用说明", u"帮助", 0, u"", u"manual", QString(), CommandOpen::Action, u"", u"", u"",
            [](TFrm_Main &m) { m.B_M_ZswjClick(); }),
        row(u"B_M_URLClick", u"官方网站", u"帮助", 1, u"", u"website", QString(), CommandOpen::Action, u"", u"", u"",
            [](TFrm_Main &m) { m.B_M_URLClick(); }),
        row(u"B_M_AboutClick", u"关于我们", u"帮助", 2, u"", u"about", QString(), CommandOpen::Modal, u"", u"", u"", nullptr),
        row(u"B_S_SysSetClick", u"系统设置", u"系统", 0, u"", u"system_settings", AdministratorRight, CommandOpen::Modal, u"",
            u"", u"账套参数、提醒天数与小数位数", nullptr),
        row(u"B_S_SysLogClick", u"系统日志", u"系统", 0, u"", u"system_log", AdministratorRight, CommandOpen::Document,
            u"系统日志", u"", u"操作员的登录与操作记录", nullptr),
        row(u"B_S_ConCfgClick", u"服务器配置", u"系统", 1, u"", u"server", QString(), CommandOpen::Action, u"", u"",
            u"更改应用服务器的连接", [](TFrm_Main &m) { m.B_S_ConCfgClick(); }),
        row(u"B_S_EditMyPWDClick", u"更改登陆密码", u"系统", 2, u"", u"password", QString(), CommandOpen::Modal, u"", u"",
            u"修改当前操作员的登录密码", [](TFrm_Main &m) { m.B_S_EditMyPWDClick(); }),
        row(u"B_S_ChangeOPClick", u"更换操作员", u"系统", 2, u"", u"change_operator", QString(), CommandOpen::Action, u"", u"",
            u"以其他操作员身份登录", [](TFrm_Main &m) { m.B_S_ChangeOPClick(); }),
        row(u"B_S_LockClick", u"离开锁定", u"系统", 2, u"", u"lock", QString(), CommandOpen::Action, u"", u"F12",
            u"锁定窗口，输入密码后继续", [](TFrm_Main &m) { m.B_S_LockClick(); }),
        row(u"B_S_ChangeActClick", u"更换账套", u"系统", 2, u"", u"change_account", QString(), CommandOpen::Action, u"", u"",
            u"登录到其他账套", [](TFrm_Main &m) { m.B_S_ChangeActClick(); }),
        row(u"B_S_Close2Click", u"退出系统", u"系统", 3, u"", u"exit", QString(), CommandOpen::Action, u"", u"",
            u"退出合同管理系统", [](TFrm_Main &m) { m.close(); }),
    };
    // Several statistics share one session variable that says which variant is wanted. In
    // PactTJ2Kind to PactTJ5Kind, 0 is receiving and 1 paying. PactTJ6Kind holds three such pairs,
    // even for receivable and odd for payable: 0 and 1 execution node, 2 and 3 collection node, 4
    // and 5 abnormal execution. PactTJ8Kind parts execution (0) from custom reminders (1). The
    // keys have to match the handlers letter for letter, case included: B_H_fkfptjClick has a
    // small "f", and a mismatch would leave that row without a mode.
    const QHash<QString, std::function<void()>> modes = {
        {QStringLiteral("B_H_SkdtjClick"), [] { EditSession().PactTJ2Kind = 0; }},
        {QStringLiteral("B_H_SkfptjClick"), [] { EditSession().PactTJ3Kind = 0; }},
        {QStringLiteral("B_H_SkjhtjClick"), [] { EditSession().PactTJ4Kind = 0; }},
        {QStringLiteral("B_H_FkdtjClick"), [] { EditSession().PactTJ2Kind = 1; }},
        {QStringLiteral("B_H_fkfptjClick"), [] { EditSession().PactTJ3Kind = 1; }},
        {QStringLiteral("B_H_FkjhtjClick"), [] { EditSession().PactTJ4Kind = 1; }},
        {QStringLiteral("B_H_YskhztjClick"), [] { EditSession().PactTJ5Kind = 0; }},
        {QStringLiteral("B_H_YfkhztjClick"), [] { EditSession().PactTJ5Kind = 1; }},
        {QStringLiteral("B_H_ZxjdyskhztjClick"), [] { EditSession().PactTJ6Kind = 0; }},
        {QStringLiteral("B_H_ZxjdyfkhztjClick"), [] { EditSession().PactTJ6Kind = 1; }},
        {QStringLiteral("B_H_HkjdyskhztjClick"), [] { EditSession().PactTJ6Kind = 2; }},
        {QStringLiteral("B_H_HkjdyfkhztjClick"), [] { EditSession().PactTJ6Kind = 3; }},
        {QStringLiteral("B_H_ZxycyskhztjClick"), [] { EditSession().PactTJ6Kind = 4; }},
        {QStringLiteral("B_H_ZxycyfkhztjClick"), [] { EditSession().PactTJ6Kind = 5; }},
        {QStringLiteral("B_H_HtzxqktjClick"), [] { EditSession().PactTJ8Kind = 0; }},
        {QStringLiteral("B_H_HtzdytxtjClick"), [] { EditSession().PactTJ8Kind = 1; }},
    };
    // value() gives an empty function for a handler without an entry, so rows such as
    // B_H_HttjClick end up with an empty setMode, which has to be tested before it is called.
    for (RibbonCommand &c : t)
        c.setMode = modes.value(c.handler);
    return t;
}

// The single way to the table, which stays changeable so that runners can be set. Being a function
// static, it is built on the first call and not while globals are set up, so the right codes it
// copies from other units are ready as long as nothing calls it before main().
QList<RibbonCommand> &table()
{
    static QList<RibbonCommand> t = makeTable();
    return t;
}

} // namespace

// The tab names in their order, spelled as in the rows, since a tab and its commands are matched
// by this text. "系统", the tab of the last rows, is not among them: code that walks this list does
// not meet those commands and has to ask for them by that name. Those rows are also the ones that
// carry a description.
const QStringList &RibbonTabs()
{
    static const QStringList tabs = {QStringLiteral("基础数据"), QStringLiteral("合同管理"), QStringLiteral("合同统计"),
                                     QStringLiteral("办公"),     QStringLiteral("工具"),     QStringLiteral("窗口"),
                                     QStringLiteral("帮助")};
    return tabs;
}

// Take the result by reference. A kept copy would share its data with the table, and the next walk
// that can change the table would then detach it, leaving pointers from FindRibbonCommand on the
// copy's rows, where new runners no longer appear.
const QList<RibbonCommand> &RibbonCommands()
{
    return table();
}

// Searches from the front and gives nullptr for an unknown handler; the comparison is
// case-sensitive. The pointer leads to the row itself, so a runner set later is seen through it
// without a new search.
const RibbonCommand *FindRibbonCommand(const QString &handler)
{
    for (const RibbonCommand &c : table())
        if (c.handler == handler)
            return &c;
    return nullptr;
}

// Replaces whatever runner the row had; an empty function leaves the command without one again. An
// unknown handler gives false and adds no row, so a command has to be in makeTable() before a
// window can register for it. No lock is taken: call this on the thread that uses the ribbon,
// normally at start-up.
bool SetRibbonCommandRunner(const QString &handler, CommandRunner run)
{
    for (RibbonCommand &c : table()) {
        if (c.handler == handler) {
            c.run = std::move(run);
            return true;
        }
    }
    return false;
}

// Registers a document window by its factory alone; the caption and the mode come from the
// command's row. Several commands can therefore share one window class and differ just in what
// their setMode writes. False means an unknown handler or a row that does not open as a document,
// and the row is then unchanged.
bool SetRibbonDocumentWindow(const QString &handler, DocumentFactory create)
{
    const RibbonCommand *c = FindRibbonCommand(handler);
    // Rows of the other kinds have an empty document name, so there would be no caption to open
    // the window under.
    if (!c || c->open != CommandOpen::Document)
        return false;
    // Wrapping an empty factory would leave a runner that looks usable but has nothing to create,
    // so the row's runner is cleared instead.
    if (!create)
        return SetRibbonCommandRunner(handler, nullptr);
    // Copied out of the row, so that the runner holds its own caption and mode and does not depend
    // on a pointer into the table.
    const QString caption = c->document;
    const std::function<void()> setMode = c->setMode;
    // For B_H_FkdtjClick this hands over "付款单统计", the function that writes 1 to PactTJ2Kind, and
    // the factory. setMode is passed on and not called here, so the moment it runs is up to
    // OpenDocument.
    return SetRibbonCommandRunner(handler, [caption, setMode, create](TFrm_Main &m) {
        m.OpenDocument(caption, setMode, create);
    });
}

// An empty result means allowed, anything else is the message to show. The tests go from the
// cheapest case to the real one, and a text is built only after a right has been refused.
QString RibbonRightDenial(const QString &right)
{
    if (right.isEmpty())
        return QString();
    // This value stands for the operator's role and is answered by IsAdministrator, so it has to
    // be settled before HasRight and RightModuleName, which work on right codes.
    if (right == AdministratorRight)
        return IsAdministrator() ? QString() : AdministratorDenialText;
    if (HasRight(right))
        return QString();
    // The last two characters name the operation: a code ending in "03" is reported as "新增".
    // "0103102" ends in "02" and is reported as "浏览", as is every other ending.
    const QString op = right.endsWith(QLatin1String("03")) ? QStringLiteral("新增") : QStringLiteral("浏览");
    return RightDenialText(RibbonDenialMenuPath + RightModuleName(right), op);
}

// For "计算器" the text is "【计算器】", then CommandMissingTip, then "！". The tip is shared, so it should
// not end in a punctuation mark of its own.
QString CommandMissingText(const QString &caption)
{
    return QStringLiteral("【") + caption + QStringLiteral("】") + CommandMissingTip + QStringLiteral("！");
}
