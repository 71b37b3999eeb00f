// U_ViewData: the page a mobile device opens from a contract QR code,
// GET ".../U_ViewData/<host>/<account>/<staff>/<pact>?json=false&key=<the contract's QR token>".
// Read-only: it shows the columns of a QR style (shared rows of
// aa_stafflvcfg, "style" 1 to 6 in the query, 1 when absent) for a contract
// of this account set, only through a staff member who may sign in and
// within that member's data scope.
// Every text in the page is HTML-escaped and the page carries no script.
#include "methods.h"
#include "pact_scope.h"
#include "server_context.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace devserver {

namespace {

const QString kGrid = QStringLiteral("合同目录主项");

QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        case '\'': out += QStringLiteral("&#39;"); break;
        case '\r': break;
        case '\n': out += QStringLiteral("<br>"); break;
        default: out += c;
        }
    }
    return out;
}

QString page(const QString &title, const QString &body)
{
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh\"><head><meta charset=\"utf-8\">"
                          "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                          "style-src 'unsafe-inline'\">"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                          "<title>")
        + escaped(title) + QStringLiteral("</title></head><body>\n") + body + QStringLiteral("\n</body></html>\n");
}

struct ShownColumn {
    QString column;
    QString caption;
};

// The shown columns of a style, by their order; the contract's number, name
// and remark when the style was never set up.
QList<ShownColumn> styleColumns(Database &db, int style, const QStringList &viewColumns)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    QList<ShownColumn> out;
    Statement st(db.handle(), QStringLiteral("select s_truecolname, m_colcaption, d_colcaption from aa_stafflvcfg "
                                             "where staffid is null and gridname = ? and s_bycolname = ? and "
                                             "m_showflag = 1 order by m_colno, stafflvcfgid"));
    st.bind(1, kGrid).bind(2, QString::number(style));
    while (st.next()) {
        const QString col = st.text(0).trimmed();
        if (!plain.match(col).hasMatch() || !viewColumns.contains(col, Qt::CaseInsensitive))
            continue;
        const QString caption = st.text(1).isEmpty() ? st.text(2) : st.text(1);
        out.append({col, caption});
    }
    if (out.isEmpty()) {
        out = {{QStringLiteral("tablecode"), QStringLiteral("合同编号")},
               {QStringLiteral("name"), QStringLiteral("合同名称")},
               {QStringLiteral("remark"), QStringLiteral("备注")}};
    }
    return out;
}

} // namespace

// The page and its HTTP status. `key` is the contract's QR token: only a
// holder of the printed code reaches the page, the ids alone are guessed.
QPair<int, QString> viewDataPage(ServerContext &ctx, int accountId, int staffId, int pactId, int style,
                                 const QString &key)
{
    // One answer for every refusal: the page tells nobody which id was wrong.
    const QPair<int, QString> notFound{404, page(QStringLiteral("合同信息"), QStringLiteral("<p>未找到该合同的信息。</p>"))};
    if (accountId <= 0 || staffId <= 0 || pactId <= 0 || !ctx.accountInUse(accountId))
        return notFound;
    const QString token = ctx.db.scalar(QStringLiteral("select qrtoken from aa_pact where pactid = ?"), {pactId}).toString();
    if (token.isEmpty() || !equalSecrets(key, token))
        return notFound;
    const auto staff = ctx.loadOperator(staffId);
    if (!staff || !staff->active)
        return notFound;
    const QString view = QStringLiteral("v_aa_pactlist");
    const QStringList viewColumns = ctx.db.columnsOf(view);
    if (style < 1 || style > 6)
        style = 1;
    const QList<ShownColumn> shown = styleColumns(ctx.db, style, viewColumns);
    QStringList select;
    for (const ShownColumn &c : shown)
        select << c.column;
    // The names are checked against the view's own columns above. The page
    // shows what the staff member himself may read, within his data scope.
    const QString scope = pactReadScope(view, view, *staff);
    Statement st(ctx.db.handle(), QStringLiteral("select %1 from %2 where pactid = ?%3")
                                      .arg(select.join(u','), view,
                                           scope.isEmpty() ? QString() : QStringLiteral(" and (") + scope + u')'));
    st.bind(1, pactId);
    if (!st.ok() || !st.next())
        return notFound;
    QString rows;
    for (int i = 0; i < shown.size(); ++i) {
        rows += QStringLiteral("<tr><th>") + escaped(shown[i].caption) + QStringLiteral("</th><td>")
            + (st.isNull(i) ? QString() : escaped(st.text(i))) + QStringLiteral("</td></tr>\n");
    }
    const QString body = QStringLiteral("<table width=\"100%\" border=\"1\">\n<tr><th>标题</th><th>内容</th></tr>\n")
        + rows + QStringLiteral("</table>\n<div style=\"margin:50px 0;text-align:center;font-size:12px\"><p>")
        + escaped(staff->name) + QStringLiteral("</p></div>");
    return {200, page(QStringLiteral("合同信息"), body)};
}

QByteArray viewDataReply(ServerContext &ctx, const QByteArray &target)
{
    // "<host>/<account>/<staff>/<pact>?json=false[&style=N]"; the host only names the server.
    const QUrl url(QStringLiteral("http://local/") + QString::fromUtf8(target));
    const QStringList parts = url.path().mid(1).split(u'/');
    int ids[3] = {};
    bool ok = parts.size() == 4;
    for (int i = 0; ok && i < 3; ++i)
        ids[i] = parts[i + 1].toInt(&ok);
    const QUrlQuery query(url);
    const int style = query.queryItemValue(QStringLiteral("style")).toInt();
    const QString key = query.queryItemValue(QStringLiteral("key"));
    ctx.db.beginRequest(0);
    const QPair<int, QString> answer = ok ? viewDataPage(ctx, ids[0], ids[1], ids[2], style, key)
                                          : viewDataPage(ctx, 0, 0, 0, style, key);
    ctx.db.endRequest();
    return QByteArray::number(answer.first) + answer.second.toUtf8();
}

} // namespace devserver
