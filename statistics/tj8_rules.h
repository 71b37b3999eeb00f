#pragma once
// The execution and custom-reminder statistics: modes, statistic types and
// the where pieces that are their own (the record "b" beside the contract "a").
#include "platform/grid/grid_types.h"

#include <QDate>
#include <QString>
#include <QStringList>

struct Tj8ModeInfo {
    QString caption;        // "合同执行情况统计"
    QString layoutName;
    QString browseRight;
    QString exportRight;
    int reportFlag = 8;
    QString dateCaption;    // "执行日期："
    QString doneCaption;    // "完成状态："
    QStringList doneItems;  // "全部", "未完成", "已完成"
    QStringList statTypes;  // the six statistic types, first one by mode
};

// Mode 0 execution records, 1 custom reminders (anything else counts as 0).
Tj8ModeInfo Tj8Mode(int statKind);
// Group field of each statistic type, in the order of statTypes.
QStringList Tj8GroupFields();
// "a.tablecode asc,b.tablecode asc": contracts by number, then their records.
QString RecordSort();

// " and convert(nvarchar,b.billdate,23)>='from' and ...<='to'"
QString RecordDatePiece(const QDate &from, const QDate &to);
// The contract's or the record's currency / settlement method.
QString EitherCurrencyPiece(qint64 id);
QString EitherChargeTypePiece(qint64 id);
// " and b.agentid=id"
QString RecordAgentPiece(qint64 id);
// Done flag: index 1 " and b.useflag=0", 2 " and b.useflag=1", else nothing.
QString RecordDonePiece(int index);

// Colours of the outstanding columns (drill-down and record statistics):
// statistics): by_t_wskamt / wfkamt white on the highlight colours,
// by_t_wskrate / wfkrate in them. nullopt: the field has no such rule or
// its value is "0".
std::optional<CellStyle> OutstandingCellStyle(const QString &field, const QString &text);
