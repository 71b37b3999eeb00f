/*
 * Produces the start page as a local HTML file and interprets the clicks on it. The template from
 * the resources gets its placeholders replaced by BuildNavigatorHtml, and WriteNavigatorFiles puts
 * the result and the page's other files into one folder. The links in the page are bare names,
 * which a browser resolves to paths in that folder. DecideNavigatorNavigation turns such a path
 * back into a link name, provided the name is in one of the link tables or is a notice link.
 */
#include "shell/navigator_page.h"

#include "core/globals.h"
#include "core/right_codes.h"
#include "platform/data/memtable.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// Kept outside the unnamed namespace because Q_INIT_RESOURCE declares an external function and
// does not work inside a namespace. The call is needed when the resources sit in a static library,
// where the linker could drop them.
static void initNavigatorResources()
{
    Q_INIT_RESOURCE(navigator);
}

namespace {

// The page's own files, kept with the program under this resource folder.
const QString kResourceFolder = QStringLiteral(":/navigator");

NavigatorIconLink icon(const char16_t *link, const char16_t *caption, const char16_t *handler)
{
    return {QString::fromUtf16(link), QString::fromUtf16(caption), QString::fromUtf16(handler)};
}

NavigatorWarnLink warn(const char16_t *link, const char16_t *field, int kind, QLatin1StringView right, const char16_t *pathWord)
{
    return {QString::fromUtf16(link), QString::fromUtf16(field), kind, QString(right), QString::fromUtf16(pathWord)};
}

// Accepts ASCII digits only, and not the empty string; QChar::isDigit would also accept digits of
// other scripts.
bool isDigits(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// The names must match exactly, including case. A notice link is the prefix followed by digits, so
// the prefix alone or a tail such as "12a" is refused.
bool isOwnLinkName(const QString &name)
{
    if (name == NavigatorPrintStyleLink)
        return true;
    for (const NavigatorIconLink &l : NavigatorIconLinks())
        if (l.linkName == name)
            return true;
    for (const NavigatorWarnLink &l : NavigatorWarnLinks())
        if (l.linkName == name)
            return true;
    return name.startsWith(NavigatorNoticeLinkPrefix) && isDigits(QStringView(name).mid(NavigatorNoticeLinkPrefix.size()));
}

// QSaveFile writes to a temporary file and replaces the target only in commit(), so a failure
// leaves an existing file as it was. The error pointer may be null.
bool writeWhole(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

} // namespace

// Each entry ties a link name in the page to a command handler. The handler must be spelled as the
// command is registered, for example B_B_GoodsListClick in InstallMasterdataWindows.
const QList<NavigatorIconLink> &NavigatorIconLinks()
{
    static const QList<NavigatorIconLink> links = {
        icon(u"ShowForm_KHML", u"客户目录", u"B_B_CustomerListClick"),
        icon(u"ShowForm_SKDTJ", u"收款单统计", u"B_H_SkdtjClick"),
        icon(u"ShowForm_YSKHZTJ", u"应收款汇总统计", u"B_H_YskhztjClick"),
        icon(u"ShowForm_XTSZ", u"系统设置", u"B_S_SysSetClick"),
        icon(u"ShowForm_SKFPTJ", u"收款发票统计", u"B_H_SkfptjClick"),
        icon(u"ShowForm_HTML", u"合同目录", u"B_P_PactListClick"),
        icon(u"ShowForm_FKFPTJ", u"付款发票统计", u"B_H_fkfptjClick"),
        icon(u"ShowForm_WDSZ", u"我的设置", u"B_T_WdszClick"),
        icon(u"ShowForm_CPML", u"产品目录", u"B_B_GoodsListClick"),
        icon(u"ShowForm_YFKHZTJ", u"应付款汇总统计", u"B_H_YfkhztjClick"),
        icon(u"ShowForm_FKDTJ", u"付款单统计", u"B_H_FkdtjClick"),
        icon(u"ShowForm_DYPZ", u"打印配置", u"B_O_DypzClick"),
    };
    return links;
}

// The field serves twice: as the column holding the count and, between dollar signs, as the
// placeholder in the template. The kinds run from 0 to 8 in table order.
const QList<NavigatorWarnLink> &NavigatorWarnLinks()
{
    static const QList<NavigatorWarnLink> links = {
        warn(u"ShowForm_HTJZ", u"ht_htjz", 0, Rights::PactEndWarnBrowse, u"查看合同截止提醒"),
        warn(u"ShowForm_SKFP", u"ht_skfp", 1, Rights::ReceiptInvoiceWarnBrowse, u"查看收款发票提醒"),
        warn(u"ShowForm_FKFP", u"ht_fkfp", 2, Rights::PaymentInvoiceWarnBrowse, u"查看付款发票提醒"),
        warn(u"ShowForm_ZDYTX", u"ht_zdytx", 3, Rights::ReminderWarnBrowse, u"查看自定义提醒"),
        warn(u"ShowForm_YGSR", u"yg_ygsr", 4, Rights::StaffBrowse, u"员工目录"),
        warn(u"ShowForm_SKJH", u"ht_skjh", 5, Rights::ReceiptPlanWarnBrowse, u"查看收款计划提醒"),
        warn(u"ShowForm_FKJH", u"ht_fkjh", 6, Rights::PaymentPlanWarnBrowse, u"查看付款计划提醒"),
        warn(u"ShowForm_ZXQK", u"ht_zxqk", 7, Rights::PactExecWarnBrowse, u"查看执行情况提醒"),
        warn(u"ShowForm_ZBDQ", u"ht_zbdq", 8, Rights::WarrantyWarnBrowse, u"查看合同质保到期提醒"),
    };
    return links;
}

// Returns an empty string when the template cannot be opened.
QString NavigatorTemplate()
{
    initNavigatorResources();
    QFile f(kResourceFolder + QStringLiteral("/index.html"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// Works character by character, so the ampersand of an inserted entity is not escaped again: "A<B"
// becomes "A&lt;B". Quotes are covered too, which makes the result usable inside attributes.
QString NavigatorEscape(const QString &text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        case u'\'': out += QLatin1String("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

// Builds one list item per notice, or a single "no notices" item when the table is closed or
// empty. Texts from the table are escaped, and a missing column yields an empty text instead of a
// failed lookup.
QString NavigatorNoticeItems(MemTable &notices)
{
    if (!notices.isOpen() || notices.isEmpty())
        return QStringLiteral("<li><a href=\"ShowForm_NBGG0\" title=\"暂无内部公告\">暂无内部公告！</a></li>");
    const int cTitle = notices.findColumn(u"title");
    const int cOp = notices.findColumn(u"by_op");
    const int cDate = notices.findColumn(u"opdate");
    const int cId = notices.findColumn(u"callboardid");
    auto text = [&](int row, int col) { return col < 0 ? QString() : notices.text(row, col); };
    QString items;
    for (int row = 0; row < notices.recordCount(); ++row) {
        // A missing or null id becomes 0, so the link still ends in digits and passes
        // isOwnLinkName.
        const qint64 id = cId < 0 || notices.isNull(row, cId) ? 0 : notices.intValue(row, cId);
        QString when;
        if (cDate >= 0 && !notices.isNull(row, cDate)) {
            const QVariant v = notices.value(row, cDate);
            const QDateTime dt = v.toDateTime();
            // A value that does not convert to a date is shown as the table's own text; a null
            // date leaves the place empty.
            when = dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd hh:mm")) : notices.text(row, cDate);
        }
        // The visible number is the row position counted from 1, while the link carries the notice
        // id.
        items += QStringLiteral("<li><a href=\"") + NavigatorNoticeLinkPrefix + QString::number(id)
            + QStringLiteral("\" title=\"点击查看详细内容\">") + QString::number(row + 1) + QStringLiteral("、")
            + NavigatorEscape(text(row, cTitle)) + u'(' + NavigatorEscape(text(row, cOp))
            + QStringLiteral(" 发布于 ") + NavigatorEscape(when) + QStringLiteral(")</a></li>");
    }
    return items;
}

// The counts are columns of a single row, so only row 0 is read. A closed or empty table, a
// missing column and a null all count as 0.
int NavigatorWarnCount(MemTable &warn, const QString &field)
{
    if (!warn.isOpen() || warn.isEmpty())
        return 0;
    const int col = warn.findColumn(field);
    if (col < 0 || warn.isNull(0, col))
        return 0;
    return int(warn.intValue(0, col));
}

QString BuildNavigatorHtml(const QString &pageTemplate, MemTable &notices, MemTable &warn, int printStyleCount)
{
    QString page = pageTemplate;
    page.replace(QStringLiteral("$nbgg$"), NavigatorNoticeItems(notices));
    // These are the same nine fields as in NavigatorWarnLinks. A field added there must be added
    // here as well, or its placeholder stays visible in the page.
    static const char *const order[] = {"ht_htjz", "ht_skfp", "ht_fkfp", "ht_zdytx", "yg_ygsr",
                                        "ht_skjh", "ht_fkjh", "ht_zxqk", "ht_zbdq"};
    for (const char *f : order) {
        const QString field = QString::fromLatin1(f);
        // The number is set between blanks: a count of 3 turns "$ht_htjz$" into " 3 ".
        page.replace(u'$' + field + u'$', u' ' + QString::number(NavigatorWarnCount(warn, field)) + u' ');
    }
    page.replace(QStringLiteral("$gj_dyys$"), u' ' + QString::number(printStyleCount) + u' ');
    return page;
}

QString NavigatorFolder()
{
    return Session().AppPath + QStringLiteral("/Navigator");
}

// Writes the supporting files first and the page last, so the page is not replaced when one of
// them could not be written. Stops at the first failed write; files written before it remain.
bool WriteNavigatorFiles(const QString &folder, const QString &html, QString *error)
{
    initNavigatorResources();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("无法创建文件夹：") + folder;
        return false;
    }
    const QDir target(folder);
    QDirIterator it(kResourceFolder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // Cuts the resource folder and its slash: ":/navigator/img/a.png" becomes "img/a.png",
        // which keeps subfolders.
        const QString relative = source.mid(kResourceFolder.size() + 1);
        if (relative == NavigatorPageFileName)
            continue; // the template, not a file of the folder
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = in.readAll();
        const QString path = target.filePath(relative);
        // A file that already has the same bytes is left untouched, so repeated calls rewrite only
        // what differs.
        QFile existing(path);
        if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
            continue;
        // On Windows an open handle can block the replacement of the file, so it is released
        // before writing.
        existing.close();
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !writeWhole(path, bytes, error))
            return false;
    }
    return writeWhole(target.filePath(NavigatorPageFileName), html.toUtf8(), error);
}

// Sorts a navigation into the page itself, one of its links, or neither. With the folder
// C:/App/Navigator, a click leading to C:/App/Navigator/ShowForm_KHML sets linkName to
// "ShowForm_KHML"; no file of that name has to exist.
NavigatorDecision DecideNavigatorNavigation(const QUrl &target, const QString &folder)
{
    NavigatorDecision d;
    if (!target.isLocalFile() || !target.host().isEmpty())
        return d;
    const QFileInfo file(target.toLocalFile());
    // Both paths are made absolute and cleaned before comparing, so "." and ".." parts do not
    // matter. Only direct children of the folder match, not files in its subfolders.
    if (QDir::cleanPath(file.absolutePath()) != QDir::cleanPath(QFileInfo(folder).absoluteFilePath()))
        return d;
    const QString name = file.fileName();
    if (name == NavigatorPageFileName) {
        d.accept = !target.hasQuery();
        return d;
    }
    // An unknown name or a query leaves linkName unset.
    if (isOwnLinkName(name) && !target.hasQuery())
        d.linkName = name;
    return d;
}
