/*
 * Builds the texts and request bodies of the contract QR code; nothing here opens a window or
 * sends anything. One path turns QrLinkParts into the link, another turns layout rows into the
 * preview page, and a third turns a MemTable into the save request. For the preview,
 * QrPageTemplate supplies the text and QrPreviewPage fills it, taking the table rows from
 * QrPreviewRows. For the save, ColCfgFieldList decides the column order, and the values of each
 * row must follow it.
 */
#include "qrcode/qr_rules.h"

#include "core/server_request.h"
#include "core/sql_text.h"
#include "listtools/grid_column_config.h"
#include "platform/data/memtable.h"

#include <QUrl>

#include <algorithm>

// Host "db", account 3, staff 7 and pact 42 give "U_ViewData/db/3/7/42?json=false" after srvUrl.
// The token is percent-encoded, so an "&" or "+" inside it cannot break the key parameter; srvUrl
// and host go in unchanged.
QString QrViewLink(const QrLinkParts &p)
{
    if (p.staffId == 0)
        return QString();
    return p.srvUrl + QStringLiteral("U_ViewData/") + p.host + u'/' + QString::number(p.accountId) + u'/'
        + QString::number(p.staffId) + u'/' + QString::number(p.pactId) + QStringLiteral("?json=false")
        + (p.token.isEmpty() ? QString() : QStringLiteral("&key=") + QString::fromLatin1(QUrl::toPercentEncoding(p.token)));
}

QrMoveButtons QrMoveButtonStates(int rowCount, int rowNo)
{
    QrMoveButtons b;
    // With no row or a single one there is nowhere to move, so the all-false defaults stand.
    if (rowCount <= 1)
        return b;
    // Of 3 rows, row 1 enables next and last, row 2 all four, row 3 first and prior. A number
    // outside the range counts as the nearer end.
    const bool atFirst = rowNo <= 1;
    const bool atLast = rowNo >= rowCount;
    b.first = b.prior = !atFirst;
    b.next = b.last = !atLast;
    return b;
}

QString QrLayoutCondition(const QString &gridName, int style)
{
    // The style is compared as text, the form in which QrConfigRequest writes it, and the null
    // staffid matches the NULL that request puts first.
    return QStringLiteral("staffid is null and gridname=") + SqlText(gridName) + QStringLiteral(" and s_bycolname=")
        + SqlText(QString::number(style));
}

QString HtmlEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    // One pass over the source, so the "&" of an entity just written is not escaped again.
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        case '\'': out += QStringLiteral("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

QString QrPageTemplate()
{
    // The placeholders must stay spelled as QrPreviewPage searches for them. The sample cells
    // carry style attributes, which is why the policy has to allow inline styles.
    return QStringLiteral(
        "<!DOCTYPE html>\n"
        "<html lang=\"zh\">\n"
        "<head>\n"
        "<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>$u_m_title$</title>\n"
        "</head>\n"
        "<body>\n"
        "<table width=\"100%\" border=\"1\">\n"
        "<tr><th>标题</th><th>内容</th></tr>\n"
        "<!--替换样品内容-->\n"
        "$u_d_content$\n"
        "</table>\n"
        "<div style=\"margin:50px 0;text-align:center;font-size:12px;font-family:'MicroSoft YaHei'\">\n"
        "<p>$u_m_footer$</p>\n"
        "</div>\n"
        "</body>\n"
        "</html>\n");
}

namespace {

QString sampleValue(const GridLayoutRow &row)
{
    // Tested before the column property, so the file count column gets its picture sample even
    // when d_colproperties is 2.
    if (row.s_truecolname.compare(QLatin1String("by_totalfilecnt"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("<strong style=\"color:blue;text-decoration:underline\"; title=\"点击查看图片\";>Empty</strong><br>");
    if (row.d_colproperties == 2)
        return QStringLiteral("<a style=\"color:#808080\";>Empty</a>");
    return QStringLiteral("<a style=\"color:#808080\";>Empty</a><br>");
}

// Escaped, with line breaks kept as <br>.
QString captionHtml(const QString &caption)
{
    // Escaping comes first; done afterwards it would turn the inserted <br> into visible text.
    QString html = HtmlEscaped(caption);
    // The pair is replaced before the single line feed, otherwise a carriage return would stay
    // behind: "a\r\nb" becomes "a<br>b".
    html.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    html.replace(u'\n', QStringLiteral("<br>"));
    return html;
}

} // namespace

QString QrPreviewRows(const std::vector<GridLayoutRow> &rows)
{
    // Pointers into the caller's rows, valid because rows is neither changed nor released during
    // the call.
    std::vector<const GridLayoutRow *> ordered;
    for (const GridLayoutRow &r : rows) {
        if (r.m_showflag)
            ordered.push_back(&r);
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const GridLayoutRow *a, const GridLayoutRow *b) { return a->m_colno < b->m_colno; });
    QString html;
    for (const GridLayoutRow *r : ordered) {
        html += QStringLiteral("<tr><th>") + captionHtml(r->m_colcaption) + QStringLiteral("</th><td>")
            + sampleValue(*r) + QStringLiteral("</td></tr>");
    }
    return html;
}

QString QrPreviewPage(const QString &pageTemplate, const std::vector<GridLayoutRow> &rows, const QString &notice)
{
    // The rows go in last: a caption that happens to spell a placeholder stays text.
    QString page = pageTemplate;
    page.replace(QStringLiteral("$u_m_title$"), QStringLiteral("岚序合同查询系统"));
    page.replace(QStringLiteral("$u_d_title$"), QStringLiteral("岚序软件-合同信息"));
    page.replace(QStringLiteral("$u_m_footer$"), captionHtml(notice));
    page.replace(QStringLiteral("$u_d_content$"), QrPreviewRows(rows));
    return page;
}

namespace {

QString rowValue(const MemTable &rows, int row, int col)
{
    // A missing number or flag as '' would not be SQL at all.
    if (rows.isNull(row, col))
        return storageOf(rows.column(col).type) == StorageKind::Text ? SqlText(QString()) : SqlNull();
    return ColCfgValueText(rows, row, col);
}

} // namespace

JsonRequest QrConfigRequest(const QString &gridName, const MemTable &rows, int style)
{
    JsonRequest r = ServerRequestHead();
    // A table that is not open is saved as zero rows: rowcnt is 0 and no insertdata entry follows.
    const int count = rows.isOpen() ? rows.recordCount() : 0;
    const QString fields = ColCfgFieldList(rows);
    r.addString(QStringLiteral("gridname"), gridName);
    r.addInt(QStringLiteral("rowcnt"), count);
    r.addString(QStringLiteral("fldname"), fields);
    r.addString(QStringLiteral("qrcodeflag"), QStringLiteral("1"));
    r.addInt(QStringLiteral("qrcodestyle"), style);
    // The same columns, in the same order, as ColCfgFieldList names them.
    std::vector<int> cols;
    const QStringList names = fields.split(u',');
    // Starts at 2 because the first two names are covered by the fixed values in head, the NULL
    // owner and the grid name.
    for (int i = 2; i < names.size(); ++i)
        cols.push_back(rows.findColumn(names[i]));
    // Replaces whatever s_bycolname the row holds, so rows loaded under one style can be saved
    // under another.
    const QString styleText = SqlText(QString::number(style));
    const QString head = SqlNull() + u',' + SqlText(gridName);
    for (int row = 0; row < count; ++row) {
        QString line = head;
        for (int c : cols) {
            line += u',';
            line += rows.column(c).name.compare(QLatin1String("s_bycolname"), Qt::CaseInsensitive) == 0
                ? styleText
                : rowValue(rows, row, c);
        }
        // Rows are numbered from 0: with rowcnt 2 the entries are insertdata0 and insertdata1.
        r.addStringArray(QStringLiteral("insertdata%1").arg(row), {line});
    }
    return r;
}
