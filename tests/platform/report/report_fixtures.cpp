/*
 * Builds in-memory tables with fixed, repeatable contents for the report tests. Each builder
 * declares the columns, then adds rows by append(), a run of put() calls and post(), and goes back
 * to the first row before it returns the table by value. Values are worked out from the row
 * number, so a test can state the expected text or amount without reading the table. The column
 * names are the ones report templates refer to, so renaming one here breaks the link to them.
 */
#include "report_fixtures.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace reportfixtures {
namespace {

// Writes to the current row, so it belongs between append() and post(). The name is decoded as
// UTF-8 because some columns have Chinese names.
void put(MemTable &t, const char *col, const QVariant &v)
{
    t.field(QString::fromUtf8(col)).setValue(v);
}

// Draws a small PNG whose colour depends on i, so pictures of nearby rows can be told apart. The
// hue moves on by 47 degrees and wraps at 360: i = 3 gives 141, i = 9 gives 423 - 360 = 63.
QByteArray picture(int i)
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(QColor::fromHsv((i * 47) % 360, 160, 220));
    QPainter p(&img);
    p.setPen(Qt::black);
    // With a one pixel pen the outline reaches one pixel past the given size, so 39 by 29 just
    // fills the 40 by 30 image.
    p.drawRect(0, 0, 39, 29);
    p.drawLine(0, 0, 39, 29);
    // The painter has to let go of the image before it is saved.
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// pactList picks names with i % 4 here and i % 3 in kStaff, so those divisors must follow the
// array lengths. pactDetail and pactHead use fixed positions.
const char *kCompanies[] = {"华东机电设备有限公司", "北方建材集团", "南方电子科技股份有限公司", "远景物流有限公司"};
const char *kStaff[] = {"张伟", "李娜", "王强"};

} // namespace

// With rows at 0 the table has its columns and no rows. Company and salesman run through cycles of
// 4 and 3, so the same pair comes back after 12 rows.
MemTable pactList(int rows, bool withPictures)
{
    MemTable t;
    t.setColumns({{"pactid", FieldType::Int32}, {"tablecode", FieldType::WideString, 50},
                  {"name", FieldType::WideString, 200}, {"by_jcompany", FieldType::WideString, 200},
                  {"by_ycompany", FieldType::WideString, 200}, {"by_salesman", FieldType::WideString, 50}, {"signdate", FieldType::Date},
                  {"amt", FieldType::Currency}, {QStringLiteral("文件名称"), FieldType::WideString, 200},
                  {QStringLiteral("图片"), FieldType::Blob}});
    for (int i = 0; i < rows; ++i) {
        t.append();
        put(t, "pactid", i + 1);
        // Pads the number to five digits with zeros, so the first row reads HT2023-00001.
        put(t, "tablecode", QStringLiteral("HT2023-%1").arg(i + 1, 5, 10, QChar(u'0')));
        put(t, "name", QStringLiteral("设备采购合同第%1号").arg(i + 1));
        put(t, "by_jcompany", QString::fromUtf8(kCompanies[i % 4]));
        put(t, "by_ycompany", QStringLiteral("演示科技有限公司"));
        put(t, "by_salesman", QString::fromUtf8(kStaff[i % 3]));
        // Stays within 2023: row index 365 starts again at 1 January.
        put(t, "signdate", QDate(2023, 1, 1).addDays(i % 365));
        // Spreads the amounts without random numbers and gives odd rows a half. For i = 13 the
        // product 102947 is cut to 2947, and the amount is 2947.5.
        put(t, "amt", double((i * 7919) % 100000) + 0.5 * (i % 2));
        // Rows that are skipped leave both the file name and the picture unset, so a report meets
        // filled and empty pictures in one list.
        if (withPictures && i % 3 == 0) {
            put(t, "文件名称", QStringLiteral("pic%1.png").arg(i));
            put(t, "图片", picture(i));
        }
        t.post();
    }
    // After the loop the last row added is the current one; readers should begin at the top.
    t.first();
    return t;
}

// A flat table, as a join would give it. The rows of one contract follow each other, which a
// report needs when it starts a new group as pactid changes.
MemTable pactDetail()
{
    MemTable t;
    t.setColumns({{"pactid", FieldType::Int32}, {"tablecode", FieldType::WideString}, {"name", FieldType::WideString},
                  {"by_jcompany", FieldType::WideString}, {"by_ycompany", FieldType::WideString},
                  {"jlinkman", FieldType::WideString}, {"ylinkman", FieldType::WideString},
                  {"signdate", FieldType::Date}, {"amt", FieldType::Currency}, {"remark", FieldType::WideString},
                  {"goodscode", FieldType::WideString}, {"goodsname", FieldType::WideString},
                  {"goodsmodal", FieldType::WideString}, {"by_unit", FieldType::WideString},
                  {"qty", FieldType::FmtBCD}, {"price", FieldType::FmtBCD}, {"lineamt", FieldType::Currency}});
    // Contract 10 gets three lines and contract 11 gets two.
    const int lines[] = {3, 2};
    for (int p = 0; p < 2; ++p)
        for (int l = 0; l < lines[p]; ++l) {
            t.append();
            put(t, "pactid", 10 + p);
            put(t, "tablecode", QStringLiteral("HT2023-%1").arg(10 + p));
            put(t, "name", p == 0 ? QStringLiteral("数控机床供货合同") : QStringLiteral("年度维保服务合同"));
            put(t, "by_jcompany", QString::fromUtf8(kCompanies[p]));
            put(t, "by_ycompany", QStringLiteral("演示科技有限公司"));
            put(t, "jlinkman", QStringLiteral("赵敏"));
            put(t, "ylinkman", QStringLiteral("张伟"));
            put(t, "signdate", QDate(2023, 3 + p, 15));
            // Set on its own and not the sum of the lines: those of contract 10 add up to 1000.25
            // + 4000.50 + 9000.75 = 14001.50.
            put(t, "amt", p == 0 ? 58600.0 : 12000.0);
            put(t, "remark", p == 0 ? QStringLiteral("分三期付款，验收合格后付清尾款。") : QString());
            put(t, "goodscode", QStringLiteral("CP%1").arg(100 + l));
            // The second line of each contract has a very long name, so that row needs more room
            // than its neighbours.
            put(t, "goodsname", l == 1 ? QStringLiteral("立式加工中心配套刀具组（含刀柄、夹头及专用拉钉，另附保养工具一套）")
                                       : QStringLiteral("产品%1").arg(l + 1));
            put(t, "goodsmodal", QStringLiteral("XK-%1").arg(l + 1));
            put(t, "by_unit", QStringLiteral("台"));
            put(t, "qty", double(l + 1));
            put(t, "price", 1000.0 * (l + 1) + 0.25);
            // Quantity times price, so the second line gives 2 * 2000.25 = 4000.50.
            put(t, "lineamt", (l + 1) * (1000.0 * (l + 1) + 0.25));
            t.post();
        }
    t.first();
    return t;
}

// Has no column in common with pactLines(). The two are used side by side as separate data sets.
MemTable pactHead()
{
    MemTable t;
    t.setColumns({{"pactid", FieldType::Int32}, {"tablecode", FieldType::WideString}, {"name", FieldType::WideString},
                  {"by_jcompany", FieldType::WideString}, {"by_ycompany", FieldType::WideString},
                  {"signdate", FieldType::Date}, {"amt", FieldType::Currency}});
    t.append();
    put(t, "pactid", 7);
    put(t, "tablecode", QStringLiteral("HT2023-00007"));
    put(t, "name", QStringLiteral("办公设备采购合同"));
    put(t, "by_jcompany", QString::fromUtf8(kCompanies[2]));
    put(t, "by_ycompany", QStringLiteral("演示科技有限公司"));
    put(t, "signdate", QDate(2023, 8, 8));
    put(t, "amt", 8888.0);
    t.post();
    t.first();
    return t;
}

// Quantities begin at 2, so three rows give 2, 3 and 4. The designer test counts on these for its
// highlight condition.
MemTable pactLines(int rows)
{
    MemTable t;
    t.setColumns({{"goodscode", FieldType::WideString}, {"goodsname", FieldType::WideString},
                  {"goodsmodal", FieldType::WideString}, {"by_unit", FieldType::WideString}, {"qty", FieldType::FmtBCD},
                  {"price", FieldType::FmtBCD}, {"lineamt", FieldType::Currency}});
    for (int i = 0; i < rows; ++i) {
        t.append();
        put(t, "goodscode", QStringLiteral("BG%1").arg(i + 1, 3, 10, QChar(u'0')));
        put(t, "goodsname", QStringLiteral("办公用品%1").arg(i + 1));
        put(t, "goodsmodal", QStringLiteral("M%1").arg(i + 1));
        put(t, "by_unit", i % 2 ? QStringLiteral("箱") : QStringLiteral("个"));
        put(t, "qty", double(i + 2));
        put(t, "price", 10.5 * (i + 1));
        // Repeats the quantity and price from above, so the three must be changed together. The
        // third row gives 4 * 31.5 = 126.
        put(t, "lineamt", (i + 2) * 10.5 * (i + 1));
        t.post();
    }
    t.first();
    return t;
}

MemTable goods()
{
    MemTable t;
    t.setColumns({{"goodsid", FieldType::Int32}, {"tablecode", FieldType::WideString}, {"name", FieldType::WideString},
                  {"goodsmodal", FieldType::WideString}, {"by_unit", FieldType::WideString},
                  {"barcode", FieldType::WideString}, {"outprice", FieldType::FmtBCD}});
    t.append();
    put(t, "goodsid", 1);
    put(t, "tablecode", QStringLiteral("CP0001"));
    put(t, "name", QStringLiteral("不锈钢保温杯"));
    put(t, "goodsmodal", QStringLiteral("BW-500"));
    put(t, "by_unit", QStringLiteral("个"));
    // A complete EAN-13 number with a correct check digit: 26 + 3 * 34 = 128, and 2 more makes
    // 130.
    put(t, "barcode", QStringLiteral("6901234567892"));
    put(t, "outprice", 59.9);
    t.post();
    t.append();
    put(t, "goodsid", 2);
    put(t, "tablecode", QStringLiteral("CP0002"));
    put(t, "name", QStringLiteral("办公椅"));
    put(t, "goodsmodal", QStringLiteral("YZ-2"));
    put(t, "by_unit", QStringLiteral("把"));
    // Lets a bar code object be tested with nothing to encode.
    put(t, "barcode", QString());
    put(t, "outprice", 1280.0);
    t.post();
    t.first();
    return t;
}

} // namespace reportfixtures
