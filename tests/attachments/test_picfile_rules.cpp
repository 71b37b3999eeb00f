// The attachment record's requests and rules: golden bodies, the size
// limit, the four slices, the import match values and the names of exported
// files.
#include "attachments/pending_rows.h"
#include "attachments/picfile_rules.h"
#include "platform/data/base64.h"
#include "platform/data/memtable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Qt Test runs each private slot as a test case. A slot ending in _data only fills the table for
// the slot of the same name, which then runs once per row, so the two must be renamed together.
class TestPicFileRules : public QObject {
    Q_OBJECT
private slots:
    void postFileBodies_data();
    void postFileBodies();
    void inputFileBody();
    void newRowFromFile_data();
    void newRowFromFile();
    void sizeBoundary();
    void base64Lines();
    void partSlices_data();
    void partSlices();
    void speed_data();
    void speed();
    void matchValue_data();
    void matchValue();
    void exportNames();
    void pictureExportPath_data();
    void pictureExportPath();
    void failureLines_data();
    void failureLines();
    void typeIcons();
    void conditions();
};

namespace {

PicFileRow sampleRow()
{
    PicFileRow r;
    r.picfileid = 42;
    r.defaultflag = true;
    r.bm = false;
    r.username = QStringLiteral("张三's 照片.JPG");
    r.filename = QStringLiteral("{A0B1C2D3-0000-1111-2222-333344445555}.jpg");
    r.remark = QString();
    r.filetype = QStringLiteral(".jpg");
    r.filesize = QStringLiteral("12K");
    // A full path on purpose: the expected add bodies carry just the last part, 张三's 照片.JPG, in
    // the filepath column.
    r.filepath = QStringLiteral("/home/user/图片/张三's 照片.JPG");
    r.showflag = 1;
    return r;
}

// A fixed time keeps the bodies repeatable, and its one-digit parts show the zero padding: 9, 5, 7
// must come out as 09:05:07.
const QDateTime kNow(QDate(2026, 12, 17), QTime(9, 5, 7));

} // namespace

void TestPicFileRules::postFileBodies_data()
{
    QTest::addColumn<int>("editflag");
    QTest::addColumn<QByteArray>("expected");
    // The fifteen values must stay in the order of the fifteen names in fldname. Here {0, 15, 15}
    // fills the three refer columns, user 7 comes first, true is written as -1 and false as 0.
    // tbid is 0 although the sample row has id 42.
    QTest::newRow("add") << 0
                         << QByteArray(
                                "{\"editflag\":0,\"fileflag\":1,\"filedata\":\"QUJD\",\"filename\":\"{A0B1C2D3-0000-1111-2222-333344445555}.jpg\","
                                "\"fldname\":\"opid,opdate,referbilltype,refermasterid,referdetailid,defaultflag,bm,username,filename,remark,filetype,filesize,filepath,upstatus,showflag\","
                                "\"fldcontent\":\"7,'2026-12-17 09:05:07',0,15,15,-1,0,'\\u5F20\\u4E09''s \\u7167\\u7247.JPG','{A0B1C2D3-0000-1111-2222-333344445555}.jpg','','.jpg','12K','\\u5F20\\u4E09''s \\u7167\\u7247.JPG',0,1\","
                                "\"tbid\":0}");
    // A change sends the full column list in fldname, but fldcontent holds assignments for four
    // columns only. The file data is empty and tbid names the row, 42.
    QTest::newRow("change") << 1
                            << QByteArray(
                                   "{\"editflag\":1,\"fileflag\":1,\"filedata\":\"\",\"filename\":\"{A0B1C2D3-0000-1111-2222-333344445555}.jpg\","
                                   "\"fldname\":\"opid,opdate,referbilltype,refermasterid,referdetailid,defaultflag,bm,username,filename,remark,filetype,filesize,filepath,upstatus,showflag\","
                                   "\"fldcontent\":\"defaultflag=-1,bm=0,username='\\u5F20\\u4E09''s \\u7167\\u7247.JPG',remark=''\","
                                   "\"tbid\":42}");
    // A delete needs no columns or data, yet still sends the stored file name next to the id, and
    // fileflag turns to 2.
    QTest::newRow("delete") << 2
                            << QByteArray(
                                   "{\"editflag\":2,\"fileflag\":2,\"filedata\":\"\",\"filename\":\"{A0B1C2D3-0000-1111-2222-333344445555}.jpg\","
                                   "\"fldname\":\"\",\"fldcontent\":\"\",\"tbid\":42}");
}

void TestPicFileRules::postFileBodies()
{
    QFETCH(int, editflag);
    QFETCH(QByteArray, expected);
    JsonRequest body;
    const PicFileRow row = sampleRow();
    if (editflag == 0)
        AddPostFileAdd(body, row, {0, 15, 15}, 7, kNow, QStringLiteral("QUJD"));
    else if (editflag == 1)
        AddPostFileEdit(body, row);
    else
        AddPostFileDelete(body, row.picfileid, row.filename);
    // The comparison is byte for byte, so key order, spacing and number versus string all count,
    // not just equal JSON content.
    QCOMPARE(body.toJson(), expected);
}

void TestPicFileRules::inputFileBody()
{
    JsonRequest body;
    PicFileRow row = sampleRow();
    row.remark = QStringLiteral("a'b");
    // Unlike the plain add, this body has editflag and tbid as strings and leaves out
    // refermasterid and referdetailid. The check value is quoted for SQL inside checkcontent,
    // giving name='O''Brien', while checkuser keeps the raw O'Brien.
    AddInputFile(body, row, 0, 3, kNow, QStringLiteral("QUJD"), QStringLiteral("name="), QStringLiteral("O'Brien"), 1);
    QCOMPARE(body.toJson(),
             QByteArray("{\"editflag\":\"0\",\"fileflag\":1,\"filedata\":\"QUJD\",\"filename\":\"{A0B1C2D3-0000-1111-2222-333344445555}.jpg\","
                        "\"fldname\":\"opid,opdate,referbilltype,defaultflag,bm,username,filename,remark,filetype,filesize,filepath,upstatus,showflag\","
                        "\"fldcontent\":\"3,'2026-12-17 09:05:07',0,-1,0,'\\u5F20\\u4E09''s \\u7167\\u7247.JPG','{A0B1C2D3-0000-1111-2222-333344445555}.jpg','a''b','.jpg','12K','\\u5F20\\u4E09''s \\u7167\\u7247.JPG',0,1\","
                        "\"tbid\":\"0\",\"checkcontent\":\"name='O''Brien'\",\"addflag\":1,\"checkuser\":\"O'Brien\"}"));
}

void TestPicFileRules::newRowFromFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("lower");
    QTest::addColumn<QString>("filetype");
    QTest::addColumn<int>("showflag");
    QTest::newRow("upper-case picture") << "/x/SCAN.PNG" << true << ".png" << 1;
    QTest::newRow("document") << "/x/合同.docx" << true << ".docx" << 0;
    // With lower set to false the extension keeps its case, but it must still be recognised as a
    // picture, so showflag stays 1.
    QTest::newRow("camera keeps its extension") << "/x/a.JPG" << false << ".JPG" << 1;
    QTest::newRow("tiff") << "/x/a.tiff" << true << ".tiff" << 1;
    // A .psd row gets showflag 0 here, although PicFileOpenKind still opens that type as an image
    // (see conditions).
    QTest::newRow("psd is no picture") << "/x/a.psd" << true << ".psd" << 0;
    QTest::newRow("no extension") << "/x/README" << true << "" << 0;
}

void TestPicFileRules::newRowFromFile()
{
    QFETCH(QString, path);
    QFETCH(bool, lower);
    QFETCH(QString, filetype);
    QFETCH(int, showflag);
    const PicFileRow r = NewPicFileRow(path, 2048, QStringLiteral("{G}"), lower);
    QCOMPARE(r.filetype, filetype);
    // The stored name is the guid followed by the extension, so README, which has none, is stored
    // as plain {G}.
    QCOMPARE(r.filename, QStringLiteral("{G}") + filetype);
    QCOMPARE(r.showflag, showflag);
    // A new picture is also marked as default; other files are not.
    QCOMPARE(r.defaultflag, showflag == 1);
    QCOMPARE(r.filesize, QStringLiteral("2K"));
    // Whole kilobytes, rounded down: 2048 bytes give 2K, 1023 bytes give 0K.
    QCOMPARE(PicFileSizeText(1023), QStringLiteral("0K"));
}

void TestPicFileRules::sizeBoundary()
{
    QTemporaryDir dir;
    const QString ok = dir.filePath(QStringLiteral("ok.bin"));
    const QString big = dir.filePath(QStringLiteral("big.bin"));
    {
        // The inner block closes both files before their sizes are read. resize sets the length
        // without writing fifty megabytes by hand.
        QFile f(ok);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(qint64(51200) * 1024 + 1023)); // 51200 KB, remainder dropped
        QFile g(big);
        QVERIFY(g.open(QIODevice::WriteOnly));
        // Just one byte longer than ok.bin, and that byte is what moves it from 51200K to 51201K
        // and over the limit.
        QVERIFY(g.resize(qint64(51201) * 1024));
    }
    MemTable t;
    t.setColumns(PicFileColumns());
    AddFilesOptions options;
    options.guid = [] { return QStringLiteral("{G}"); };
    // A refused or missing file doesn't stop the run: each goes into its own list by bare name,
    // and only the accepted file becomes a row.
    const AddedFiles added = AddLocalFiles(t, {ok, big, dir.filePath(QStringLiteral("gone.jpg"))}, options);
    QCOMPARE(added.added, 1);
    QCOMPARE(t.recordCount(), 1);
    QCOMPARE(ReadPicFileRow(t, 0).filesize, QStringLiteral("51200K"));
    QCOMPARE(added.refused, QStringList {QStringLiteral("big.bin（51201K）")});
    QCOMPARE(added.missing, QStringList {QStringLiteral("gone.jpg")});
    QVERIFY(AddedFilesMessage(added).contains(QStringLiteral("big.bin")));
    QByteArray data;
    // Reading for upload applies the limit again on its own, which matters when a file grows after
    // its row was added.
    QCOMPARE(ReadPendingFile(big, &data).ok, false);
    QCOMPARE(ReadPendingFile(dir.filePath(QStringLiteral("gone.jpg")), &data).reason, QStringLiteral("文件不存在"));
}

void TestPicFileRules::base64Lines()
{
    QByteArray data(200, '\0');
    // The factor 7 spreads the values over the byte range, including zero and bytes above 127, so
    // the round trip covers more than plain text.
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 7);
    const QString text = EncodeFileBase64(data);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // 200 bytes make 67 groups of three, the last one padded, and 67 * 4 = 268. Lines hold 76
    // characters, so three full lines leave 40 for the fourth.
    QCOMPARE(lines.size(), 4); // 268 characters
    QCOMPARE(lines[0].size(), 76);
    QCOMPARE(lines[3].size(), 268 - 3 * 76);
    QByteArray back;
    const QByteArray latin = text.toLatin1();
    // The decoder has to accept the line breaks. The string_view doesn't own its bytes, so latin
    // must outlive this call.
    QVERIFY(Base64::decode(std::string_view(latin.constData(), size_t(latin.size())), back));
    QCOMPARE(back, data);
    // 57 bytes encode to exactly 76 characters; a full last line must not be followed by a break.
    QCOMPARE(EncodeFileBase64(QByteArray(57, 'x')).contains(QLatin1Char('\r')), false); // exactly one line
}

void TestPicFileRules::partSlices_data()
{
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QList<qint64>>("bounds");
    // Each list is the start and end of the four slices in turn. An end equals the next start, so
    // slices neither overlap nor leave gaps, and an empty file still gives four empty ones.
    QTest::newRow("0") << qint64(0) << QList<qint64> {0, 0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("3") << qint64(3) << QList<qint64> {0, 0, 0, 0, 0, 0, 0, 3};
    QTest::newRow("4") << qint64(4) << QList<qint64> {0, 1, 1, 2, 2, 3, 3, 4};
    // A slice is total / 4 rounded down and the last takes the rest: 10 / 4 = 2, so the last runs
    // from 6 to 10. With a total of 3 the first three are empty.
    QTest::newRow("10") << qint64(10) << QList<qint64> {0, 2, 2, 4, 4, 6, 6, 10};
}

void TestPicFileRules::partSlices()
{
    QFETCH(qint64, total);
    QFETCH(QList<qint64>, bounds);
    const auto parts = PartSlices(total);
    QList<qint64> got;
    for (const PartSlice &p : parts)
        got << p.start << p.end;
    QCOMPARE(got, bounds);
}

void TestPicFileRules::speed_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    // Zero elapsed time counts as one millisecond, which avoids a division by zero: 10 KB in 1 ms
    // is 10000K/s.
    QTest::newRow("no time yet") << qint64(10240) << qint64(0) << "10000K/s";
    QTest::newRow("one second") << qint64(1048576) << qint64(1000) << "1024K/s";
    // Bytes are cut to whole kilobytes before the time is applied, so 1000 bytes show 0K/s however
    // short the time.
    QTest::newRow("under a kilobyte") << qint64(1000) << qint64(5) << "0K/s";
}

void TestPicFileRules::speed()
{
    QFETCH(qint64, bytes);
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(SpeedText(bytes, ms), text);
}

void TestPicFileRules::matchValue_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<bool>("bySeparator");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("value");
    QTest::newRow("number, whole name") << "HT-001.jpg" << false << "" << "HT-001";
    QTest::newRow("name before separator") << "采购合同_2.pdf" << true << "_" << "采购合同";
    QTest::newRow("separator missing") << "采购合同.pdf" << true << "_" << "采购合同";
    // A leading separator yields an empty match value, unlike a missing separator, which yields
    // the whole name without extension.
    QTest::newRow("starts with separator") << "_2.pdf" << true << "_" << "";
    QTest::newRow("no dot") << "HT001" << false << "" << "HT001";
    // A dot in first place doesn't start an extension, so the name stays whole; otherwise the last
    // dot decides.
    QTest::newRow("only an extension") << ".pdf" << false << "" << ".pdf";
    QTest::newRow("several dots") << "HT.001.jpg" << false << "" << "HT.001";
    QTest::newRow("separator of two characters") << "A--B.jpg" << true << "--" << "A";
    // No SQL quoting happens at this step; AddInputFile doubles the quote later, and doing it
    // twice would break the match.
    QTest::newRow("quote kept") << "O'Brien.png" << false << "" << "O'Brien";
}

void TestPicFileRules::matchValue()
{
    QFETCH(QString, username);
    QFETCH(bool, bySeparator);
    QFETCH(QString, separator);
    QFETCH(QString, value);
    QCOMPARE(ImportMatchValue(username, bySeparator, separator), value);
}

void TestPicFileRules::exportNames()
{
    QTemporaryDir dir;
    {
        QFile f(dir.filePath(QStringLiteral("a.jpg")));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QString folder = dir.path();
    // The third argument lists names already taken, so a clash counts whether the file is on disk
    // or only in that list. Numbering starts at (2), before the extension.
    QCOMPARE(UniqueExportName(folder, QStringLiteral("b.jpg"), {}), QStringLiteral("b.jpg"));
    QCOMPARE(UniqueExportName(folder, QStringLiteral("a.jpg"), {}), QStringLiteral("a(2).jpg"));
    QCOMPARE(UniqueExportName(folder, QStringLiteral("b.jpg"), {QStringLiteral("b.jpg")}), QStringLiteral("b(2).jpg"));
    // Folder parts are dropped, so a stored name can't lead out of the chosen folder. Backslashes
    // count as separators too, and the bare a.jpg then clashes with the file on disk.
    QCOMPARE(UniqueExportName(folder, QStringLiteral("../../etc/passwd"), {}), QStringLiteral("passwd"));
    QCOMPARE(UniqueExportName(folder, QStringLiteral("C:\\Users\\x\\a.jpg"), {}), QStringLiteral("a(2).jpg"));
    // When no usable name remains the result is empty, which callers must check before joining it
    // to the folder.
    QCOMPARE(UniqueExportName(folder, QStringLiteral(".."), {}), QString());
    QCOMPARE(UniqueExportName(folder, QString(), {}), QString());
    QCOMPARE(UniqueExportName(folder, QStringLiteral("noext"), {QStringLiteral("noext")}), QStringLiteral("noext(2)"));
}

void TestPicFileRules::pictureExportPath_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("path");
    // The first pattern in the filter supplies the extension, hence .jpg and not .jpeg.
    QTest::newRow("no extension, JPEG") << "/x/a" << "JPEG (*.jpg *.jpeg)" << "/x/a.jpg";
    QTest::newRow("no extension, PNG") << "/x/a" << "PNG (*.png)" << "/x/a.png";
    QTest::newRow("own extension wins") << "/x/a.bmp" << "PNG (*.png)" << "/x/a.bmp";
    QTest::newRow("trailing dot") << "/x/a." << "BMP (*.bmp)" << "/x/a.bmp";
    QTest::newRow("no filter") << "/x/a" << "" << "/x/a.jpg";
    // An empty path must stay empty; adding an extension would turn a cancelled dialog into a file
    // called .png.
    QTest::newRow("cancelled") << "" << "PNG (*.png)" << "";
}

void TestPicFileRules::pictureExportPath()
{
    QFETCH(QString, typed);
    QFETCH(QString, filter);
    QFETCH(QString, path);
    QCOMPARE(PictureExportPath(typed, filter), path);
}

void TestPicFileRules::failureLines_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("line");
    QTest::newRow("plain") << "文件不存在" << "序号3（a.jpg）：文件不存在！";
    QTest::newRow("own mark") << "未登录或登录已失效，请重新登录！！" << "序号3（a.jpg）：未登录或登录已失效，请重新登录！";
    QTest::newRow("ascii mark") << "timeout! " << "序号3（a.jpg）：timeout！";
    QTest::newRow("empty") << "" << "序号3（a.jpg）：！";
}

void TestPicFileRules::failureLines()
{
    QFETCH(QString, reason);
    QFETCH(QString, line);
    // The index counts from zero and the shown number from one, so 2 becomes 序号3. Trailing marks
    // and spaces, ASCII or full-width, are stripped before a single ！ is added.
    QCOMPARE(UploadFailureLine(2, QStringLiteral("a.jpg"), reason), line);
}

void TestPicFileRules::typeIcons()
{
    QTemporaryDir dir;
    // Empty files are enough, because the lookup returns a path and doesn't load the picture.
    for (const char *name : {".txt.png", ".pdf.png", ".new.png"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // .ini shares the text icon, and case is ignored. Unknown types, and a type holding path
    // parts, fall back to .new.png; without an icon folder the result is empty.
    QCOMPARE(QFileInfo(TypeIconPath(dir.path(), QStringLiteral(".INI"))).fileName(), QStringLiteral(".txt.png"));
    QCOMPARE(QFileInfo(TypeIconPath(dir.path(), QStringLiteral(".PDF"))).fileName(), QStringLiteral(".pdf.png"));
    QCOMPARE(QFileInfo(TypeIconPath(dir.path(), QStringLiteral(".xyz"))).fileName(), QStringLiteral(".new.png"));
    QCOMPARE(QFileInfo(TypeIconPath(dir.path(), QStringLiteral("/../../x"))).fileName(), QStringLiteral(".new.png"));
    QCOMPARE(TypeIconPath(dir.filePath(QStringLiteral("none")), QStringLiteral(".pdf")), QString());
}

void TestPicFileRules::conditions()
{
    // Passing false adds bm=0 to the condition, and true drops that limit.
    QCOMPARE(PicFileListCondition({0, 5, 5}, false), QStringLiteral("referbilltype=0 and refermasterid=5 and referdetailid=5 and bm=0"));
    QCOMPARE(PicFileListCondition({1, 9, 9}, true), QStringLiteral("referbilltype=1 and refermasterid=9 and referdetailid=9"));
    // The leading space is part of the expected text.
    QCOMPARE(PicFileIdCondition({3, 8, 11}), QStringLiteral(" picfileid=3 or picfileid=8 or picfileid=11"));
    QCOMPARE(PicFileOpenKind(0, QStringLiteral(".psd")), PicFileOpen::Image);
    QCOMPARE(PicFileOpenKind(0, QStringLiteral(".Pdf")), PicFileOpen::Pdf);
    QCOMPARE(PicFileOpenKind(0, QStringLiteral(".doc")), PicFileOpen::Save);
    // With 1 as first argument the extension no longer matters: even .pdf opens as an image.
    QCOMPARE(PicFileOpenKind(1, QStringLiteral(".pdf")), PicFileOpen::Image);
}

// Supplies main(). The .moc include after it is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestPicFileRules)
#include "test_picfile_rules.moc"
