/*
 * Holds the right codes as compile-time string constants, grouped by module in ascending order
 * from 001 to 072. Each constant is a view over a string literal, so it owns no memory and stays
 * valid for the whole run. Being inline, the constants can be included in many source files and
 * still count as one definition each. The list is not a full grid: a module names only some of the
 * operations 02 to 07. The compiler does not compare a name with its digits, so the two have to be
 * kept in step by hand.
 */
#pragma once
// The right codes the client and the stand-in server test, by name. A code is
// "01", the three-digit module (RightModuleNames in core/rights.h) and the
// operation; a name is the module followed by the operation:
//   02 Browse, 03 Add, 04 Modify, 05 Delete, 06 Export, 07 Print.
// This is the one place where a code is written out: scripts/check-literals
// refuses a code literal anywhere else, and scripts/tools/rewrite_right_codes.py
// turns literals back into these names. Constants only, so that devserver/
// may share them without linking the client.
#include <QString>

namespace Rights {

// 001 系统字典
inline constexpr QLatin1StringView DictionaryBrowse{"0100102"};
// "0100103" splits into "01", module "001" and operation "03". Every code here has seven
// characters, so the module starts at offset 2 and the operation at offset 5.
inline constexpr QLatin1StringView DictionaryAdd{"0100103"};
inline constexpr QLatin1StringView DictionaryModify{"0100104"};
inline constexpr QLatin1StringView DictionaryDelete{"0100105"};
inline constexpr QLatin1StringView DictionaryExport{"0100106"};
// 002 部门目录
inline constexpr QLatin1StringView DepartmentBrowse{"0100202"};
inline constexpr QLatin1StringView DepartmentAdd{"0100203"};
inline constexpr QLatin1StringView DepartmentModify{"0100204"};
inline constexpr QLatin1StringView DepartmentDelete{"0100205"};
// Modules 001, 002 and 003 name the same five operations, so their codes differ only in the module
// digits: 0100106, 0100206 and 0100306 are the three exports.
inline constexpr QLatin1StringView DepartmentExport{"0100206"};
// 003 员工目录
inline constexpr QLatin1StringView StaffBrowse{"0100302"};
inline constexpr QLatin1StringView StaffAdd{"0100303"};
inline constexpr QLatin1StringView StaffModify{"0100304"};
inline constexpr QLatin1StringView StaffDelete{"0100305"};
inline constexpr QLatin1StringView StaffExport{"0100306"};
// 004 员工图文
inline constexpr QLatin1StringView StaffFileBrowse{"0100402"};
// Not covered by StaffExport: that is 0100306 in module 003, this is 0100406 in module 004.
inline constexpr QLatin1StringView StaffFileExport{"0100406"};
// 005 客户分类
inline constexpr QLatin1StringView CustomerTypeBrowse{"0100502"};
inline constexpr QLatin1StringView CustomerTypeAdd{"0100503"};
// Module 005 stops at Modify. CustomerDelete, 0100605, belongs to module 006 and is no substitute
// for a delete right on this one.
inline constexpr QLatin1StringView CustomerTypeModify{"0100504"};
// 006 客户目录
inline constexpr QLatin1StringView CustomerBrowse{"0100602"};
inline constexpr QLatin1StringView CustomerAdd{"0100603"};
inline constexpr QLatin1StringView CustomerModify{"0100604"};
inline constexpr QLatin1StringView CustomerDelete{"0100605"};
inline constexpr QLatin1StringView CustomerExport{"0100606"};
// 007 导入客户资料
inline constexpr QLatin1StringView CustomerImportAdd{"0100703"};
// 008 产品分类
inline constexpr QLatin1StringView GoodsTypeBrowse{"0100802"};
// GoodsType names Browse and Add alone, whereas Goods in module 009 runs through to Print.
inline constexpr QLatin1StringView GoodsTypeAdd{"0100803"};
// 009 产品目录
inline constexpr QLatin1StringView GoodsBrowse{"0100902"};
inline constexpr QLatin1StringView GoodsAdd{"0100903"};
inline constexpr QLatin1StringView GoodsModify{"0100904"};
inline constexpr QLatin1StringView GoodsDelete{"0100905"};
inline constexpr QLatin1StringView GoodsExport{"0100906"};
// One of three codes with operation 07; the others are PactPrint and PactSaleStatPrint.
inline constexpr QLatin1StringView GoodsPrint{"0100907"};
// 010 导入产品资料
inline constexpr QLatin1StringView GoodsImportAdd{"0101003"};
// 011 合同分类
inline constexpr QLatin1StringView PactTypeBrowse{"0101102"};
// The operation jumps from 02 to 05 because its digits follow the operation and not the position
// in the block. An Add for this module would be 0101103, placed between the two.
inline constexpr QLatin1StringView PactTypeDelete{"0101105"};
// 012 合同项目
inline constexpr QLatin1StringView PactItemBrowse{"0101202"};
inline constexpr QLatin1StringView PactItemAdd{"0101203"};
// 013 合同目录
inline constexpr QLatin1StringView PactBrowse{"0101302"};
inline constexpr QLatin1StringView PactAdd{"0101303"};
inline constexpr QLatin1StringView PactModify{"0101304"};
inline constexpr QLatin1StringView PactDelete{"0101305"};
inline constexpr QLatin1StringView PactExport{"0101306"};
// The full set of six operations, 02 to 07, appears in modules 009 and 013 only.
inline constexpr QLatin1StringView PactPrint{"0101307"};
// 014 合同图文
inline constexpr QLatin1StringView PactFileBrowse{"0101402"};
// One digit away from PactExport, 0101306. Swapping the two names still compiles, since both are
// plain string views.
inline constexpr QLatin1StringView PactFileExport{"0101406"};
// 015 收款单
inline constexpr QLatin1StringView ReceiptAdd{"0101503"};
// The blocks of modules 015 to 021 begin at Add, 03; none of them names a Browse code.
inline constexpr QLatin1StringView ReceiptModify{"0101504"};
inline constexpr QLatin1StringView ReceiptDelete{"0101505"};
inline constexpr QLatin1StringView ReceiptExport{"0101506"};
// 016 收款发票
inline constexpr QLatin1StringView ReceiptInvoiceAdd{"0101603"};
// Receipts and receipt invoices are separate modules: ReceiptModify is 0101504, this one is
// 0101604.
inline constexpr QLatin1StringView ReceiptInvoiceModify{"0101604"};
inline constexpr QLatin1StringView ReceiptInvoiceDelete{"0101605"};
inline constexpr QLatin1StringView ReceiptInvoiceExport{"0101606"};
// 017 付款单
inline constexpr QLatin1StringView PaymentAdd{"0101703"};
inline constexpr QLatin1StringView PaymentModify{"0101704"};
inline constexpr QLatin1StringView PaymentDelete{"0101705"};
// Payments mirror receipts two modules further on: 015 pairs with 017 and 016 with 018, with the
// same four operations in each.
inline constexpr QLatin1StringView PaymentExport{"0101706"};
// 018 付款发票
inline constexpr QLatin1StringView PaymentInvoiceAdd{"0101803"};
inline constexpr QLatin1StringView PaymentInvoiceModify{"0101804"};
inline constexpr QLatin1StringView PaymentInvoiceDelete{"0101805"};
inline constexpr QLatin1StringView PaymentInvoiceExport{"0101806"};
// 019 合同执行情况
inline constexpr QLatin1StringView PactExecAdd{"0101903"};
inline constexpr QLatin1StringView PactExecModify{"0101904"};
inline constexpr QLatin1StringView PactExecDelete{"0101905"};
inline constexpr QLatin1StringView PactExecExport{"0101906"};
// 020 合同自定义提醒
inline constexpr QLatin1StringView PactReminderAdd{"0102003"};
inline constexpr QLatin1StringView PactReminderModify{"0102004"};
inline constexpr QLatin1StringView PactReminderDelete{"0102005"};
// With a module number that ends in 0 the digits are easy to misread: "0102006" is 01, 020, 06.
inline constexpr QLatin1StringView PactReminderExport{"0102006"};
// 021 合同产品明细
inline constexpr QLatin1StringView PactGoodsAdd{"0102103"};
// PactGoods names no Modify, so the operation goes from 03 straight to 05.
inline constexpr QLatin1StringView PactGoodsDelete{"0102105"};
inline constexpr QLatin1StringView PactGoodsExport{"0102106"};
// 022 导入合同资料
inline constexpr QLatin1StringView PactImportAdd{"0102203"};
// 023 导入合同图文
inline constexpr QLatin1StringView PactFileImportAdd{"0102303"};
// 024 合同明细统计
inline constexpr QLatin1StringView PactStatBrowse{"0102402"};
// Modules 024 to 028 name Browse and Export alone.
inline constexpr QLatin1StringView PactStatExport{"0102406"};
// 025 收款单统计
inline constexpr QLatin1StringView ReceiptStatBrowse{"0102502"};
// Differs from ReceiptExport, 0101506, only in the fourth digit, but belongs to module 025 and not
// 015.
inline constexpr QLatin1StringView ReceiptStatExport{"0102506"};
// 026 收款发票统计
inline constexpr QLatin1StringView ReceiptInvoiceStatBrowse{"0102602"};
inline constexpr QLatin1StringView ReceiptInvoiceStatExport{"0102606"};
// 027 付款单统计
inline constexpr QLatin1StringView PaymentStatBrowse{"0102702"};
inline constexpr QLatin1StringView PaymentStatExport{"0102706"};
// 028 付款发票统计
inline constexpr QLatin1StringView PaymentInvoiceStatBrowse{"0102802"};
inline constexpr QLatin1StringView PaymentInvoiceStatExport{"0102806"};
// 029 记事本
inline constexpr QLatin1StringView NoteBrowse{"0102902"};
// Modules 029, 030 and 031 name the same five operations, 02 to 06.
inline constexpr QLatin1StringView NoteAdd{"0102903"};
inline constexpr QLatin1StringView NoteModify{"0102904"};
inline constexpr QLatin1StringView NoteDelete{"0102905"};
inline constexpr QLatin1StringView NoteExport{"0102906"};
// 030 内部公告
inline constexpr QLatin1StringView CallboardBrowse{"0103002"};
inline constexpr QLatin1StringView CallboardAdd{"0103003"};
inline constexpr QLatin1StringView CallboardModify{"0103004"};
inline constexpr QLatin1StringView CallboardDelete{"0103005"};
inline constexpr QLatin1StringView CallboardExport{"0103006"};
// 031 打印配置
inline constexpr QLatin1StringView PrintStyleBrowse{"0103102"};
// In the PrintStyle names "Print" is part of the module name and not operation 07; this code ends
// in 03 for Add.
inline constexpr QLatin1StringView PrintStyleAdd{"0103103"};
inline constexpr QLatin1StringView PrintStyleModify{"0103104"};
inline constexpr QLatin1StringView PrintStyleDelete{"0103105"};
inline constexpr QLatin1StringView PrintStyleExport{"0103106"};
// 032 备份数据
inline constexpr QLatin1StringView BackupAdd{"0103203"};
// 033 表格列配置
inline constexpr QLatin1StringView GridColumnsAdd{"0103303"};
// 034 查看保密图文
inline constexpr QLatin1StringView SecretFileBrowse{"0103402"};
// 035 查看其他操作员合同
inline constexpr QLatin1StringView OtherOperatorPactsBrowse{"0103502"};
// 036 查看其他业务员合同
inline constexpr QLatin1StringView OtherSalesmanPactsBrowse{"0103602"};
// 037 查看其他部门合同
inline constexpr QLatin1StringView OtherDepartmentPactsBrowse{"0103702"};
// 038 合同归档
inline constexpr QLatin1StringView PactArchiveModify{"0103804"};
// 039 查看合同截止提醒
inline constexpr QLatin1StringView PactEndWarnBrowse{"0103902"};
// The reminder modules 039 to 042 name Browse and Export alone.
inline constexpr QLatin1StringView PactEndWarnExport{"0103906"};
// 040 查看收款发票提醒
inline constexpr QLatin1StringView ReceiptInvoiceWarnBrowse{"0104002"};
// A different right from ReceiptInvoiceExport: module 040 here, module 016 there.
inline constexpr QLatin1StringView ReceiptInvoiceWarnExport{"0104006"};
// 041 查看付款发票提醒
inline constexpr QLatin1StringView PaymentInvoiceWarnBrowse{"0104102"};
inline constexpr QLatin1StringView PaymentInvoiceWarnExport{"0104106"};
// 042 查看自定义提醒
inline constexpr QLatin1StringView ReminderWarnBrowse{"0104202"};
inline constexpr QLatin1StringView ReminderWarnExport{"0104206"};
// 043 权限设置
inline constexpr QLatin1StringView RightsSettingAdd{"0104303"};
// 044 发货单
inline constexpr QLatin1StringView SaleAdd{"0104403"};
// As with modules 015 to 021, the blocks of 044 to 047 begin at Add and name no Browse code.
inline constexpr QLatin1StringView SaleModify{"0104404"};
inline constexpr QLatin1StringView SaleDelete{"0104405"};
inline constexpr QLatin1StringView SaleExport{"0104406"};
// 045 关联子合同
inline constexpr QLatin1StringView SubPactAdd{"0104503"};
// SubPact leaves out Modify, as PactGoods does, so 04 is absent between these codes.
inline constexpr QLatin1StringView SubPactDelete{"0104505"};
inline constexpr QLatin1StringView SubPactExport{"0104506"};
// 046 收款计划
inline constexpr QLatin1StringView ReceiptPlanAdd{"0104603"};
// Receipt plans take three modules: 046 for the plan, 048 for its reminder and 050 for its
// statistics. Payment plans take the number after each: 047, 049 and 051.
inline constexpr QLatin1StringView ReceiptPlanModify{"0104604"};
inline constexpr QLatin1StringView ReceiptPlanDelete{"0104605"};
inline constexpr QLatin1StringView ReceiptPlanExport{"0104606"};
// 047 付款计划
inline constexpr QLatin1StringView PaymentPlanAdd{"0104703"};
inline constexpr QLatin1StringView PaymentPlanModify{"0104704"};
inline constexpr QLatin1StringView PaymentPlanDelete{"0104705"};
inline constexpr QLatin1StringView PaymentPlanExport{"0104706"};
// 048 查看收款计划提醒
inline constexpr QLatin1StringView ReceiptPlanWarnBrowse{"0104802"};
inline constexpr QLatin1StringView ReceiptPlanWarnExport{"0104806"};
// 049 查看付款计划提醒
inline constexpr QLatin1StringView PaymentPlanWarnBrowse{"0104902"};
inline constexpr QLatin1StringView PaymentPlanWarnExport{"0104906"};
// 050 收款计划统计
inline constexpr QLatin1StringView ReceiptPlanStatBrowse{"0105002"};
inline constexpr QLatin1StringView ReceiptPlanStatExport{"0105006"};
// 051 付款计划统计
inline constexpr QLatin1StringView PaymentPlanStatBrowse{"0105102"};
inline constexpr QLatin1StringView PaymentPlanStatExport{"0105106"};
// 052 导入收款单
inline constexpr QLatin1StringView ReceiptImportAdd{"0105203"};
// 053 导入付款单
inline constexpr QLatin1StringView PaymentImportAdd{"0105303"};
// 054 导入收款发票
inline constexpr QLatin1StringView ReceiptInvoiceImportAdd{"0105403"};
// 055 导入付款发票
inline constexpr QLatin1StringView PaymentInvoiceImportAdd{"0105503"};
// 056 查看执行情况提醒
inline constexpr QLatin1StringView PactExecWarnBrowse{"0105602"};
// The PactExec names spread over three modules, so three exports exist: 0101906 for the entries,
// 0105606 for the reminder and 0106606 for the statistics.
inline constexpr QLatin1StringView PactExecWarnExport{"0105606"};
// 057 应收款汇总统计
inline constexpr QLatin1StringView ReceivableStatBrowse{"0105702"};
inline constexpr QLatin1StringView ReceivableStatExport{"0105706"};
// 058 应付款汇总统计
inline constexpr QLatin1StringView PayableStatBrowse{"0105802"};
// From 057 to 064 the modules come in pairs, receivable on the odd number and payable on the even
// number after it, each with Browse and Export.
inline constexpr QLatin1StringView PayableStatExport{"0105806"};
// 059 执行节点应收款汇总统计
inline constexpr QLatin1StringView ExecNodeReceivableStatBrowse{"0105902"};
inline constexpr QLatin1StringView ExecNodeReceivableStatExport{"0105906"};
// 060 执行节点应付款汇总统计
inline constexpr QLatin1StringView ExecNodePayableStatBrowse{"0106002"};
// Reads as 01, 060, 06; its receivable partner is 0105906.
inline constexpr QLatin1StringView ExecNodePayableStatExport{"0106006"};
// 061 回款节点应收款汇总统计
inline constexpr QLatin1StringView CollectionNodeReceivableStatBrowse{"0106102"};
inline constexpr QLatin1StringView CollectionNodeReceivableStatExport{"0106106"};
// 062 回款节点应付款汇总统计
inline constexpr QLatin1StringView CollectionNodePayableStatBrowse{"0106202"};
inline constexpr QLatin1StringView CollectionNodePayableStatExport{"0106206"};
// 063 执行异常应收款汇总统计
inline constexpr QLatin1StringView ExecAbnormalReceivableStatBrowse{"0106302"};
inline constexpr QLatin1StringView ExecAbnormalReceivableStatExport{"0106306"};
// 064 执行异常应付款汇总统计
inline constexpr QLatin1StringView ExecAbnormalPayableStatBrowse{"0106402"};
inline constexpr QLatin1StringView ExecAbnormalPayableStatExport{"0106406"};
// 065 查看合同质保到期提醒
inline constexpr QLatin1StringView WarrantyWarnBrowse{"0106502"};
// Back to a reminder module after the summaries, with the same two operations as 039 to 042.
inline constexpr QLatin1StringView WarrantyWarnExport{"0106506"};
// 066 合同执行情况统计
inline constexpr QLatin1StringView PactExecStatBrowse{"0106602"};
inline constexpr QLatin1StringView PactExecStatExport{"0106606"};
// 067 合同自定义提醒统计
inline constexpr QLatin1StringView PactReminderStatBrowse{"0106702"};
// Statistics in module 067. The reminder entries themselves are module 020 and the ReminderWarn
// names module 042, each with an export code of its own.
inline constexpr QLatin1StringView PactReminderStatExport{"0106706"};
// 068 限制查看收款合同
inline constexpr QLatin1StringView NoReceivingPactsBrowse{"0106802"};
// 069 限制查看付款合同
inline constexpr QLatin1StringView NoPayingPactsBrowse{"0106902"};
// 070 导入合同产品
inline constexpr QLatin1StringView PactGoodsImportAdd{"0107003"};
// 071 审批合同
inline constexpr QLatin1StringView PactApprovalAdd{"0107103"};
// Approval names Add and Modify alone, 03 and 04, with no Browse code in module 071.
inline constexpr QLatin1StringView PactApprovalModify{"0107104"};
// 072 合同发货明细统计
inline constexpr QLatin1StringView PactSaleStatBrowse{"0107202"};
inline constexpr QLatin1StringView PactSaleStatExport{"0107206"};
// The only statistics module with a Print code; the other Stat blocks end at Export, 06.
inline constexpr QLatin1StringView PactSaleStatPrint{"0107207"};

} // namespace Rights
