/*
 * Decides what the execution and reminder statistics show and how they filter. A mode number gives
 * the texts, rights and report flag, and the statistic types pair by position with Tj8GroupFields.
 * The filter functions return pieces that start with " and ", so they can follow an existing
 * condition in any order, and an empty piece means no filter. Ids and dates are turned into SQL
 * text by SqlNumber and SqlDate before they are joined in.
 */
#include "statistics/tj8_rules.h"

#include "core/globals.h"
#include "core/sql_text.h"

Tj8ModeInfo Tj8Mode(int statKind)
{
    Tj8ModeInfo m;
    if (statKind == 1) {
        m.caption = QStringLiteral("合同自定义提醒统计");
        m.browseRight = QStringLiteral("0106702");
        m.exportRight = QStringLiteral("0106706");
        m.reportFlag = 4;
        m.dateCaption = QStringLiteral("提醒日期：");
        m.doneCaption = QStringLiteral("提醒状态：");
        m.doneItems = {QStringLiteral("全部"), QStringLiteral("未提醒"), QStringLiteral("已提醒")};
        m.statTypes = {QStringLiteral("提醒日期统计")};
    } else {
        m.caption = QStringLiteral("合同执行情况统计");
        m.browseRight = QStringLiteral("0106602");
        m.exportRight = QStringLiteral("0106606");
        m.reportFlag = 8;
        m.dateCaption = QStringLiteral("执行日期：");
        m.doneCaption = QStringLiteral("完成状态：");
        m.doneItems = {QStringLiteral("全部"), QStringLiteral("未完成"), QStringLiteral("已完成")};
        m.statTypes = {QStringLiteral("执行日期统计")};
    }
    m.layoutName = m.caption + QLatin1Char('1');
    // The shared types come after the mode's own date type, so positions are the same in both
    // modes: index 3 is "合同名称统计" and its group field is "name".
    m.statTypes << QStringLiteral("经办人统计") << QStringLiteral("合同编号统计") << QStringLiteral("合同名称统计")
                << QStringLiteral("甲方单位统计") << QStringLiteral("乙方单位统计");
    return m;
}

QStringList Tj8GroupFields()
{
    return {QStringLiteral("by_d_billdate"), QStringLiteral("by_d_agent"), QStringLiteral("tablecode"),
            QStringLiteral("name"), QStringLiteral("by_jcompany"), QStringLiteral("by_ycompany")};
}

QString RecordSort()
{
    return QStringLiteral("a.tablecode asc,b.tablecode asc");
}

// Style 23 turns the date into yyyy-mm-dd text without the time, so a record at 18:30 on the last
// day still counts. Text in that form sorts like the dates themselves, provided SqlDate writes the
// same form.
QString RecordDatePiece(const QDate &from, const QDate &to)
{
    return QStringLiteral(" and convert(nvarchar,b.billdate,23)>=") + SqlDate(from)
        + QStringLiteral(" and convert(nvarchar,b.billdate,23)<=") + SqlDate(to);
}

QString EitherCurrencyPiece(qint64 id)
{
    const QString v = SqlNumber(id);
    // The brackets keep the "or" inside this piece; without them a match on the record's currency
    // would bypass the conditions before it.
    return QStringLiteral(" and (a.chargecurrencyid=") + v + QStringLiteral(" or b.chargecurrencyid=") + v
        + QLatin1Char(')');
}

QString EitherChargeTypePiece(qint64 id)
{
    const QString v = SqlNumber(id);
    return QStringLiteral(" and (a.chargetypeid=") + v + QStringLiteral(" or b.chargetypeid=") + v
        + QLatin1Char(')');
}

QString RecordAgentPiece(qint64 id)
{
    return QStringLiteral(" and b.agentid=") + SqlNumber(id);
}

// The index follows doneItems: 1 is the open state and 2 the finished one, while 0 for "全部" and
// any other value add no filter.
QString RecordDonePiece(int index)
{
    if (index == 1)
        return QStringLiteral(" and b.useflag=0");
    if (index == 2)
        return QStringLiteral(" and b.useflag=1");
    return QString();
}

// The wsk fields take HighlightColor1 and the wfk fields HighlightColor2. Amounts use it as
// background under white text, rates as the text colour itself.
std::optional<CellStyle> OutstandingCellStyle(const QString &field, const QString &text)
{
    if (text == u"0")
        return std::nullopt;
    CellStyle s;
    if (field == u"by_t_wskamt" || field == u"by_t_wfkamt") {
        s.foreground = QColor(Qt::white);
        s.background = field == u"by_t_wskamt" ? HighlightColor1 : HighlightColor2;
        s.bold = true;
        return s;
    }
    if (field == u"by_t_wskrate" || field == u"by_t_wfkrate") {
        s.foreground = field == u"by_t_wskrate" ? HighlightColor1 : HighlightColor2;
        s.bold = true;
        return s;
    }
    return std::nullopt;
}
