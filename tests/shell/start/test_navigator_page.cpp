// The start page's written HTML and the decision on every navigation.
#include "platform/data/memtable.h"
#include "shell/navigator_page.h"
#include "tests/support/temp_app_dir.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Posts one row per tuple in the order given, and that order is what the page numbers. An empty
// list skips the loop but still leaves a table with its four columns defined, so the same helper
// serves the tests of a page without notices.
MemTable notices(const QList<std::tuple<QString, QString, QDateTime, int>> &rows)
{
    MemTable t;
    t.setColumns({ColumnDef(QStringLiteral("title"), FieldType::WideString, 100),
                  ColumnDef(QStringLiteral("by_op"), FieldType::WideString, 50),
                  ColumnDef(QStringLiteral("opdate"), FieldType::DateTime),
                  ColumnDef(QStringLiteral("callboardid"), FieldType::Int32)});
    for (const auto &[title, op, when, id] : rows) {
        t.append();
        t.field(u"title").setString(title);
        t.field(u"by_op").setString(op);
        t.field(u"opdate").setValue(when);
        t.field(u"callboardid").setInteger(id);
        t.post();
    }
    t.mergeChangeLog();
    return t;
}

// Builds a one-row table whose columns are exactly the fields passed in. A field left out has no
// column at all, while a default QVariant gives a column holding null; the count tests need both
// cases and get them from this difference.
MemTable counts(const QList<QPair<QString, QVariant>> &fields)
{
    MemTable t;
    // The first pass over the fields defines the columns and the second one fills them, because
    // field() can only find a name once setColumns has run.
    std::vector<ColumnDef> cols;
    for (const auto &f : fields)
        cols.emplace_back(f.first, FieldType::Int32);
    t.setColumns(cols);
    t.append();
    for (const auto &f : fields)
        t.field(f.first).setValue(f.second);
    t.post();
    t.mergeChangeLog();
    return t;
}

// The count shown after a link's caption in the reminder list.
QString countOf(const QString &html, const QString &link)
{
    // The lazy `.*?` runs from a link to the next count span. The dot does not match a newline, so
    // a link and its count must stand on one line of the HTML. Link names with digits, such as
    // ShowForm_NBGG0, do not match the first group and are passed over.
    static const QRegularExpression re(QStringLiteral("<a href=\"([A-Za-z_]+)\">.*?<span class=\"warnCount\"[^>]*>([^<]*)</span>"));
    auto it = re.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(1) == link)
            return m.captured(2);
    }
    // A count is captured with `[^<]*`, so no real count can equal this text. A link that is
    // absent therefore fails the comparison and shows itself in the test output.
    return QStringLiteral("<missing>");
}

} // namespace

// Checks the functions behind the start page one by one: template, notice items, filled page,
// written files and navigation decision. Each slot is a test of its own. Where a `_data` slot
// exists, Qt Test runs it first and then calls the slot of the same name once for each row,
// handing the values over through QFETCH.
class TestNavigatorPage : public QObject {
    Q_OBJECT
private slots:
    void templateHoldsEveryPlaceholderAndLink()
    {
        const QString t = NavigatorTemplate();
        QVERIFY(!t.isEmpty());
        QVERIFY(t.contains(QStringLiteral("charset=utf-8")));
        // The placeholder itself is passed as the failure message, so the output names the one
        // that is gone from the template.
        for (const char *p : {"$nbgg$", "$gj_dyys$", "$ht_htjz$", "$ht_skfp$", "$ht_fkfp$", "$ht_zdytx$", "$yg_ygsr$",
                              "$ht_skjh$", "$ht_fkjh$", "$ht_zxqk$", "$ht_zbdq$"})
            QVERIFY2(t.contains(QLatin1String(p)), p);
        for (const NavigatorIconLink &l : NavigatorIconLinks())
            QVERIFY2(t.contains(QStringLiteral("href=\"%1\"").arg(l.linkName)), qPrintable(l.linkName));
        for (const NavigatorWarnLink &l : NavigatorWarnLinks())
            QVERIFY2(t.contains(QStringLiteral("href=\"%1\"").arg(l.linkName)), qPrintable(l.linkName));
        QVERIFY(t.contains(QStringLiteral("href=\"ShowForm_DYYS\"")));
        // The loops above only compare the lists with the template. A link dropped from both would
        // pass them unnoticed, so the sizes are pinned as well and must be changed together with
        // the lists.
        QCOMPARE(NavigatorIconLinks().size(), 12);
        QCOMPARE(NavigatorWarnLinks().size(), 9);
    }

    // The content policy lets a script run only by its hash: every inline
    // handler and script of the template must be listed, nothing else inline.
    void policyListsEveryInlineScript()
    {
        const QString t = NavigatorTemplate();
        static const QRegularExpression policyRe(QStringLiteral("http-equiv=\"Content-Security-Policy\" content=\"([^\"]*)\""));
        const QRegularExpressionMatch policy = policyRe.match(t);
        QVERIFY(policy.hasMatch());
        QString scriptSrc;
        // Directives are separated by semicolons. The blank after `script-src` belongs to the
        // test: without it, `script-src-elem` or `script-src-attr` would be taken for the same
        // directive.
        for (const QString &d : policy.captured(1).split(u';'))
            if (d.trimmed().startsWith(u"script-src "))
                scriptSrc = d.trimmed();
        // A hash in a content policy covers script elements only. Handlers in attributes such as
        // onclick are matched against the hashes just when 'unsafe-hashes' is present, so the
        // page's buttons would stop working without it.
        QVERIFY(scriptSrc.startsWith(QStringLiteral("script-src 'self' 'unsafe-hashes'")));
        QVERIFY(!scriptSrc.contains(QStringLiteral("unsafe-inline")));
        QStringList inline_;
        // The attribute value is taken as it is written in the file. The browser hashes the value
        // after decoding entities, so the two hashes agree as long as a handler contains no HTML
        // entity.
        static const QRegularExpression handlerRe(QStringLiteral("\\son[a-z]+=\"([^\"]*)\""));
        for (auto it = handlerRe.globalMatch(t); it.hasNext();)
            inline_ << it.next().captured(1);
        // Only script tags without attributes match, so scripts loaded through src stay out of the
        // list. The body may not contain `<`.
        static const QRegularExpression scriptRe(QStringLiteral("<script>([^<]*)</script>"));
        for (auto it = scriptRe.globalMatch(t); it.hasNext();)
            inline_ << it.next().captured(1);
        // If the expressions above stopped matching, the loop below would have nothing to check
        // and would pass. The lower limit prevents that.
        QVERIFY(inline_.size() >= 24); // the page's handlers and scripts, the ticker's gone
        // The policy's form is the Base64 text of the SHA-256 over the UTF-8 bytes. Blanks and
        // line breaks count, so even reformatting a handler calls for a new hash in the policy.
        for (const QString &code : inline_) {
            const QByteArray hash = QCryptographicHash::hash(code.toUtf8(), QCryptographicHash::Sha256).toBase64();
            QVERIFY2(scriptSrc.contains(QStringLiteral("'sha256-%1'").arg(QString::fromLatin1(hash))),
                     qPrintable(code));
        }
    }

    void noticesAreEscapedAndNumbered()
    {
        // The seconds are set to 30 to show that they are cut and not rounded: 09:07:30 appears as
        // 09:07.
        const QDateTime when(QDate(2024, 3, 5), QTime(9, 7, 30));
        // The ids 12, 9 and 3 differ from the positions 1, 2 and 3, so a mix-up of the two would
        // show: the link carries the id and the text the position. Markup and both kinds of quotes
        // stand in the titles and in the names, since both end up in the HTML.
        MemTable n = notices({
            {QStringLiteral("<script>alert('x')</script>年会"), QStringLiteral("张\"伟\""), when, 12},
            {QStringLiteral("A & B <b>"), QStringLiteral("李娜'"), when.addDays(-1), 9},
            {QStringLiteral("第三条"), QStringLiteral("王芳"), when.addDays(-2), 3},
        });
        const QString items = NavigatorNoticeItems(n);
        QVERIFY(!items.contains(QStringLiteral("<script>")));
        QVERIFY(!items.contains(QStringLiteral("<b>")));
        QCOMPARE(items,
                 QStringLiteral("<li><a href=\"ShowForm_NBGG12\" title=\"点击查看详细内容\">1、&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;年会"
                                "(张&quot;伟&quot; 发布于 2024-03-05 09:07)</a></li>"
                                "<li><a href=\"ShowForm_NBGG9\" title=\"点击查看详细内容\">2、A &amp; B &lt;b&gt;(李娜&#39; 发布于 2024-03-04 09:07)</a></li>"
                                "<li><a href=\"ShowForm_NBGG3\" title=\"点击查看详细内容\">3、第三条(王芳 发布于 2024-03-03 09:07)</a></li>"));
    }

    void noNoticeGivesTheSingleItem_data()
    {
        QTest::addColumn<bool>("open");
        QTest::newRow("answer with no row") << true;
        QTest::newRow("failed load") << false;
    }
    void noNoticeGivesTheSingleItem()
    {
        QFETCH(bool, open);
        // Closing the table stands for a load that failed. It must give the same item as an open
        // table without rows, with key 0 in its link.
        MemTable n = notices({});
        if (!open)
            n.close();
        QCOMPARE(NavigatorNoticeItems(n),
                 QStringLiteral("<li><a href=\"ShowForm_NBGG0\" title=\"暂无内部公告\">暂无内部公告！</a></li>"));
    }

    void countsFillTheirPlaces_data()
    {
        // Each entry is split at its first equals sign, and the blanks around the number belong to
        // the expected text. ShowForm_DYYS stays 2 in both rows because its number is a separate
        // argument of BuildNavigatorHtml and does not come from the table.
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QStringList>("expected"); // link=count
        QTest::newRow("all counts") << true
                                    << QStringList{"ShowForm_HTJZ= 3 ", "ShowForm_ZBDQ= 9 ", "ShowForm_SKFP= 1 ",
                                                   "ShowForm_SKJH= 6 ", "ShowForm_FKFP= 2 ", "ShowForm_FKJH= 7 ",
                                                   "ShowForm_ZXQK= 8 ", "ShowForm_ZDYTX= 0 ", "ShowForm_YGSR= 0 ",
                                                   "ShowForm_DYYS= 2 "};
        // A failed "XT_Warn/" still gives a page, every count 0.
        QTest::newRow("no answer") << false
                                   << QStringList{"ShowForm_HTJZ= 0 ", "ShowForm_ZBDQ= 0 ", "ShowForm_SKFP= 0 ",
                                                  "ShowForm_SKJH= 0 ", "ShowForm_FKFP= 0 ", "ShowForm_FKJH= 0 ",
                                                  "ShowForm_ZXQK= 0 ", "ShowForm_ZDYTX= 0 ", "ShowForm_YGSR= 0 ",
                                                  "ShowForm_DYYS= 2 "};
    }
    void countsFillTheirPlaces()
    {
        QFETCH(bool, answered);
        QFETCH(QStringList, expected);
        // ht_zdytx null and yg_ygsr missing both read as 0
        MemTable warn = counts({{"ht_htjz", 3}, {"ht_skfp", 1}, {"ht_fkfp", 2}, {"ht_zdytx", QVariant()},
                                {"ht_skjh", 6}, {"ht_fkjh", 7}, {"ht_zxqk", 8}, {"ht_zbdq", 9}});
        if (!answered)
            warn.close();
        MemTable n = notices({});
        const QString html = BuildNavigatorHtml(NavigatorTemplate(), n, warn, 2);
        // No dollar sign may be left, which also catches a placeholder of the template that the
        // expected list does not mention.
        QVERIFY(!html.contains(u'$'));
        for (const QString &e : expected) {
            // For `ShowForm_HTJZ= 3 ` the first section is the link ShowForm_HTJZ and the rest is
            // ` 3 ` with its blanks, exactly what countOf reads from the span.
            const QString link = e.section(u'=', 0, 0);
            QCOMPARE(countOf(html, link), e.section(u'=', 1));
        }
    }

    void everyOccurrenceIsReplaced()
    {
        // Uses a tiny template in place of the real one, with one placeholder written twice. A
        // replacement that stopped after the first hit would leave the second `$ht_htjz$` in the
        // result.
        MemTable warn = counts({{"ht_htjz", 4}});
        MemTable n = notices({});
        const QString html = BuildNavigatorHtml(QStringLiteral("[$ht_htjz$][$ht_htjz$][$gj_dyys$][$nbgg$]"), n, warn, 0);
        QCOMPARE(html, QStringLiteral("[ 4 ][ 4 ][ 0 ][<li><a href=\"ShowForm_NBGG0\" title=\"暂无内部公告\">暂无内部公告！</a></li>]"));
    }

    void pageIsWrittenAsUtf8WithItsFiles()
    {
        QTemporaryDir dir;
        // The folder does not exist yet, so WriteNavigatorFiles has to create it along with the
        // files.
        const QString folder = dir.filePath(QStringLiteral("Navigator"));
        // The first character of the body lies outside the basic plane: two UTF-16 units in the
        // QString, four bytes in UTF-8. A conversion through a local code page would lose it.
        const QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>𠀀 ½ 員工 €</body></html>");
        QVERIFY(WriteNavigatorFiles(folder, html));
        QFile f(folder + QStringLiteral("/index.html"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QCOMPARE(bytes, html.toUtf8());
        QStringDecoder utf8(QStringDecoder::Utf8);
        // The decoder works only when its result is turned into a QString, so hasError() has to be
        // asked after this line.
        QCOMPARE(QString(utf8(bytes)), html);
        QVERIFY(!utf8.hasError());
        for (const char *name : {"navigator.css", "navigator.js", "images/khml.png", "images/html.png",
                                 "images/b_arrow_left.png", "images/g_arrow_bottom.png"})
            QVERIFY2(QFile::exists(folder + u'/' + QLatin1String(name)), name);
        // every picture the template names is there
        static const QRegularExpression src(QStringLiteral("src=\"(images/[^\"]+)\""));
        auto it = src.globalMatch(NavigatorTemplate());
        // Counts the matches, so that a template in which the expression finds no picture fails
        // instead of passing with an empty loop.
        int pictures = 0;
        while (it.hasNext()) {
            const QString p = it.next().captured(1);
            QVERIFY2(QFile::exists(folder + u'/' + p), qPrintable(p));
            ++pictures;
        }
        QVERIFY(pictures > 0);
        // nothing half-written is left beside the page
        const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        // Hidden files are listed too, so a temporary file with a leading dot would be seen. The
        // images folder is missing here because only files are asked for, and the order is by
        // name, the default of entryList.
        QCOMPARE(left, (QStringList{"index.html", "navigator.css", "navigator.js"}));
    }

    void aChangedStyleSheetIsRestoredAndThePageReplaced()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Navigator"));
        QVERIFY(WriteNavigatorFiles(folder, QStringLiteral("first")));
        QFile css(folder + QStringLiteral("/navigator.css"));
        QVERIFY(css.open(QIODevice::WriteOnly | QIODevice::Truncate));
        css.write("body{}");
        // Closing flushes the changed text to the disk before the second write, and lets the same
        // QFile be opened again for reading further down.
        css.close();
        QVERIFY(WriteNavigatorFiles(folder, QStringLiteral("second")));
        QVERIFY(css.open(QIODevice::ReadOnly));
        QVERIFY(css.readAll().contains(".menuImage"));
        QFile page(folder + QStringLiteral("/index.html"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        // The whole content is compared, so no rest of the first page may remain behind the
        // second.
        QCOMPARE(page.readAll(), QByteArray("second"));
    }

    void anUnwritableFolderIsReported()
    {
        QTemporaryDir dir;
        // a file where the folder should be
        const QString folder = dir.filePath(QStringLiteral("Navigator"));
        // A folder cannot be created under a name that a file already holds, so the call fails
        // whatever rights the test runs with.
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QString error;
        QVERIFY(!WriteNavigatorFiles(folder, QStringLiteral("x"), &error));
        QVERIFY(!error.isEmpty());
    }

    void navigationDecisions_data()
    {
        // Three outcomes are possible in these rows: the page itself is accepted, a known link is
        // refused but handed back by name, and everything else is refused with an empty name. No
        // row both accepts and names a link.
        QTest::addColumn<QString>("target");   // "@" stands for the page folder's address
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("link");
        QTest::newRow("the page itself") << "@/index.html" << true << "";
        QTest::newRow("the page with a fragment") << "@/index.html#top" << true << "";
        QTest::newRow("a tile") << "@/ShowForm_KHML" << false << "ShowForm_KHML";
        QTest::newRow("settings tile") << "@/ShowForm_XTSZ" << false << "ShowForm_XTSZ";
        QTest::newRow("a reminder") << "@/ShowForm_FKFP" << false << "ShowForm_FKFP";
        QTest::newRow("print styles") << "@/ShowForm_DYYS" << false << "ShowForm_DYYS";
        QTest::newRow("a notice") << "@/ShowForm_NBGG27" << false << "ShowForm_NBGG27";
        QTest::newRow("no notice") << "@/ShowForm_NBGG0" << false << "ShowForm_NBGG0";
        // The key after ShowForm_NBGG must be digits to its end: 27 and 0 give a link, 1x does
        // not.
        QTest::newRow("notice key not a number") << "@/ShowForm_NBGG1x" << false << "";
        QTest::newRow("unknown name") << "@/ShowForm_Format" << false << "";
        QTest::newRow("name differing in case") << "@/showform_khml" << false << "";
        QTest::newRow("another html file") << "@/other.html" << false << "";
        QTest::newRow("link with a query") << "@/ShowForm_KHML?x=1" << false << "";
        QTest::newRow("another folder") << "file:///tmp/ShowForm_KHML" << false << "";
        QTest::newRow("a page elsewhere") << "file:///tmp/index.html" << false << "";
        QTest::newRow("sub-folder") << "@/images/ShowForm_KHML" << false << "";
        // The name is a known one, but the path leads to the parent of the page folder. A check of
        // the last path part alone would let it through.
        QTest::newRow("climbing out") << "@/../ShowForm_KHML" << false << "";
        QTest::newRow("remote address") << "http://example.com/ShowForm_KHML" << false << "";
        QTest::newRow("remote page") << "https://example.com/index.html" << false << "";
        QTest::newRow("script") << "javascript:alert(1)" << false << "";
        QTest::newRow("data") << "data:text/html,<b>x</b>" << false << "";
        QTest::newRow("blank") << "about:blank" << false << "";
    }
    void navigationDecisions()
    {
        QFETCH(QString, target);
        QFETCH(bool, accept);
        QFETCH(QString, link);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Navigator"));
        QDir().mkpath(folder);
        const QString base = QUrl::fromLocalFile(folder).toString();
        // `@/index.html` loses its first character and becomes the folder's file address followed
        // by `/index.html`. The folder is a new temporary one on each run, so the rows cannot hold
        // the full address. Other targets are used as they stand.
        const QUrl url(target.startsWith(u'@') ? base + target.mid(1) : target);
        const NavigatorDecision d = DecideNavigatorNavigation(url, folder);
        QCOMPARE(d.accept, accept);
        QCOMPARE(d.linkName, link);
    }
};

// Runs with a QCoreApplication and no window system, so nothing tested in this class may create a
// widget.
QTEST_GUILESS_MAIN(TestNavigatorPage)
#include "test_navigator_page.moc"
