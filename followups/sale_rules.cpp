/*
 * Turns a shipment's header and goods lines into the save request, reads the reply and holds the
 * rules for amounts, totals, input checks, grid columns and the shipping notice. The functions
 * work on tables and structs passed in and keep no state between calls, so they need no form. For
 * a save, the caller refreshes the amounts, checks the input and sums the lines; BuildSaleSaveBody
 * then calls BuildSaleMaster for the header and adds the changes of the lines. Missing columns and
 * NULL numbers mostly count as empty or 0 and are not treated as errors.
 */
#include "followups/sale_rules.h"
#include "core/data_colours.h"
#include "core/save_result.h"

#include "core/change_capture.h"
#include "core/sql_text.h"
#include "core/text_utils.h"
#include "platform/data/decimal.h"
#include "platform/data/memtable.h"
#include "platform/net/json_request.h"
#include "platform/net/server_reply.h"

#include <algorithm>
#include <cmath>

namespace {

const QString kRepeat = QStringLiteral("发货单号");
const QString kKey = QStringLiteral("pactsaleid");

// Escapes the text first and adds the outer quotes afterwards, so that the outer pair is not
// escaped itself.
QString quoted(const QString &text)
{
    return QLatin1Char('\'') + EscapeSqlQuote(text) + QLatin1Char('\'');
}

// Gives a negative index for a column the table lacks; the callers test for that before they read
// or write.
int columnOf(const MemTable &t, const char *name)
{
    return t.findColumn(QString::fromLatin1(name));
}

// A missing column and a NULL both read as 0, so sums and products need no checks of their own.
double numberAt(const MemTable &t, int row, int col)
{
    return col < 0 || t.isNull(row, col) ? 0.0 : t.floatValue(row, col);
}

// The exact counterpart of numberAt, for quantities that are subtracted or copied and must not
// pick up binary rounding.
Decimal decimalAt(const MemTable &t, int row, int col)
{
    return col < 0 || t.isNull(row, col) ? Decimal() : t.decimalValue(row, col);
}

// A column the table does not have is skipped silently, so the lines may carry fewer columns than
// the code knows.
void setAt(MemTable &t, int row, const char *name, const QVariant &value)
{
    const int c = columnOf(t, name);
    if (c >= 0)
        t.setValue(row, c, value);
}

// The product columns a prefilled line takes over from the contract line.
const char *const kProductColumns[] = {
    "by_goodsno",      "by_goodsname",     "by_goodsnamecode", "by_goodsmodal",     "by_goodsproviderno",
    "by_goodstype",    "by_texture",       "by_parea",         "by_goodsunit",      "by_goodsbrand",
    "by_goodscolor",   "by_goodspdays",    "by_goodsbarcode",  "by_store",          "by_goodsmaxstock",
    "by_goodsminstock", "by_goodsinprice", "by_goodsoutprice", "by_goodscostprice",
};

} // namespace

// Reads a stored shipment into the same struct the form fills, so that BuildSaleMaster can compare
// the two field by field. A closed table or a row out of range gives a header with its default
// values.
SaleHeader SaleHeaderFromRow(const MemTable &t, int row)
{
    SaleHeader h;
    if (!t.isOpen() || row < 0 || row >= t.recordCount())
        return h;
    auto text = [&](const char *name) {
        const int c = columnOf(t, name);
        return c < 0 ? QString() : t.text(row, c);
    };
    auto integer = [&](const char *name) {
        const int c = columnOf(t, name);
        // NULL becomes 0, the value that stands for no choice in the form, so an empty department
        // does not look changed.
        return c < 0 || t.isNull(row, c) ? 0 : int(t.intValue(row, c));
    };
    // Keeps the ten characters of yyyy-MM-dd and drops a time that may follow, to match the text
    // taken from the date box.
    h.billdate = text("billdate").left(10);
    h.tablecode = text("tablecode");
    h.expressno = text("expressno");
    h.expresscar = text("expresscar");
    h.departmentid = integer("departmentid");
    h.salesmanid = integer("salesmanid");
    h.linkman = text("linkman");
    h.phone = text("phone");
    h.adr = text("adr");
    h.m_remark = text("m_remark");
    h.totalqty = numberAt(t, row, columnOf(t, "totalqty"));
    h.totalamt = numberAt(t, row, columnOf(t, "totalamt"));
    return h;
}

// Writes a number for SQL and for the notice: at most 15 significant digits, no exponent, no
// trailing zeros. The sum 0.1 + 0.2, held as 0.30000000000000004, comes out as "0.3".
QString SaleNumberText(double value)
{
    // Zero has to leave here, as its logarithm below is not finite. NaN and infinity have no SQL
    // form and are written as 0.
    if (!std::isfinite(value) || value == 0)
        return QStringLiteral("0");
    const double rounded = QString::number(value, 'g', 15).toDouble();
    // Taken from the rounded value, because rounding can add a digit: 999.9999999999999 rounds to
    // 1000, so the magnitude is 3 and not 2.
    const int magnitude = int(std::floor(std::log10(std::fabs(rounded))));
    // Places after the point that make up 15 significant digits. For 1200 the magnitude is 3,
    // which gives 11 places; for 0.3 it is -1, which gives 15. Very large numbers would give a
    // negative count and get 0.
    QString s = QString::number(rounded, 'f', std::clamp(14 - magnitude, 0, 340));
    // Zeros are cut only behind a decimal point; without this test a large whole number printed
    // without one would lose its own zeros.
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s == u"-0" ? QStringLiteral("0") : s;
}

// True for the exact default text and for a blank number. The default text is compared untrimmed,
// so with spaces around it, it counts as a number the user typed.
bool SaleUsesDefaultNumber(const QString &number)
{
    return number == SaleDefaultNumber || number.trimmed().isEmpty();
}

// Builds the SQL fragments for the shipment's own row. A new shipment gets a column list and a
// value list, a modified one a SET list with only the fields that differ from the stored row.
// Columns and values are written in pairs, so a new field must be added to both lists, and to the
// update part as well.
SaleMasterText BuildSaleMaster(const SaleSaveInput &in)
{
    SaleMasterText m;
    const SaleHeader &f = in.form;
    const QString now = in.now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (in.isModify == 0) {
        QString cols = QStringLiteral("pactid,billdate,billtype,");
        QString vals = QString::number(in.pactId) + QStringLiteral(",'") + f.billdate + QStringLiteral("',0,");
        // An empty text is left out of both lists, which keeps them aligned. With expressno "A1",
        // no department and salesman 5 the lists gain "expressno,salesmanid," and "'A1',5,".
        auto text = [&](const char *column, const QString &value) {
            if (value.isEmpty())
                return;
            cols += QLatin1String(column) + QLatin1Char(',');
            vals += quoted(value) + QLatin1Char(',');
        };
        auto id = [&](const char *column, int value) {
            if (value == 0)
                return;
            cols += QLatin1String(column) + QLatin1Char(',');
            vals += QString::number(value) + QLatin1Char(',');
        };
        text("expressno", f.expressno);
        text("expresscar", f.expresscar);
        id("departmentid", f.departmentid);
        id("salesmanid", f.salesmanid);
        text("linkman", f.linkman);
        text("phone", f.phone);
        text("adr", f.adr);
        text("m_remark", f.m_remark);
        cols += QStringLiteral("totalqty,totalamt,");
        vals += SaleNumberText(in.totalQty) + QLatin1Char(',') + SaleNumberText(in.totalAmt) + QLatin1Char(',');
        cols += QStringLiteral("billsource,startdate,updatetime,updateopid,opid,");
        vals += QStringLiteral("0,'") + in.now.date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("','") + now
            + QStringLiteral("',") + QString::number(in.opId) + QLatin1Char(',') + QString::number(in.opId)
            + QLatin1Char(',');
        // an emptied number is numbered by the server like the default text
        const bool numbered = SaleUsesDefaultNumber(f.tablecode);
        const QString number = numbered ? SaleDefaultNumber : f.tablecode;
        // "tablecode" has to stay the last column. When the server gives the number its value is
        // left out, so the column list is one longer than the value list and billflag is 1. A
        // column added after it would be paired with the wrong value.
        cols += QStringLiteral("tablecode,");
        if (!numbered)
            vals += quoted(number) + QLatin1Char(',');
        m.billflag = numbered ? 1 : 0;
        // Both lists end in a comma at this point, since each entry brings its own.
        cols.chop(1);
        vals.chop(1);
        m.fldname = cols;
        m.fldcontent = vals;
        // Names the row by its number, as a new shipment has no id yet. For a number given by the
        // server this holds the default text.
        m.condition = QStringLiteral("tablecode=") + quoted(number);
        m.checkid = m.condition;
        return m;
    }

    m.update = true;
    const SaleHeader &s = in.stored;
    QString set;
    // A field that was emptied is written as an empty string, not skipped as in a new shipment;
    // otherwise the old text would stay in the row.
    auto text = [&](const char *column, const QString &now, const QString &stored) {
        if (now != stored)
            set += QLatin1String(column) + QLatin1Char('=') + quoted(now) + QLatin1Char(',');
    };
    // A cleared choice is stored as NULL: department 5 changed to none gives "departmentid=NULL,".
    auto id = [&](const char *column, int now, int stored) {
        if (now != stored)
            set += QLatin1String(column) + QLatin1Char('=') + (now == 0 ? QStringLiteral("NULL") : QString::number(now))
                + QLatin1Char(',');
    };
    // Compares the written forms and not the doubles. A total summed as 0.30000000000000004
    // against a stored 0.3 gives "0.3" twice and is not sent.
    auto number = [&](const char *column, double now, double stored) {
        const QString t = SaleNumberText(now);
        if (t != SaleNumberText(stored))
            set += QLatin1String(column) + QLatin1Char('=') + t + QLatin1Char(',');
    };
    if (f.billdate != s.billdate)
        set += QStringLiteral("billdate='") + f.billdate + QStringLiteral("',");
    text("expressno", f.expressno, s.expressno);
    text("expresscar", f.expresscar, s.expresscar);
    // A changed number is sent as the check condition. For an unchanged one that condition would
    // match the shipment's own row, so one is sent that no positive id meets.
    if (f.tablecode != s.tablecode) {
        set += QStringLiteral("tablecode=") + quoted(f.tablecode) + QLatin1Char(',');
        m.checkfld = QStringLiteral("tablecode=") + quoted(f.tablecode);
    } else {
        m.checkfld = QStringLiteral("pactsaleid<0");
    }
    id("departmentid", f.departmentid, s.departmentid);
    id("salesmanid", f.salesmanid, s.salesmanid);
    text("linkman", f.linkman, s.linkman);
    text("phone", f.phone, s.phone);
    text("adr", f.adr, s.adr);
    text("m_remark", f.m_remark, s.m_remark);
    number("totalqty", in.totalQty, s.totalqty);
    number("totalamt", in.totalAmt, s.totalamt);
    // These two are written on every update, so the SET list is never empty even if only goods
    // lines changed. The last one has no comma, so nothing needs chopping here.
    set += QStringLiteral("updatetime='") + now + QStringLiteral("',");
    set += QStringLiteral("updateopid=") + QString::number(in.opId);
    m.fldcontent = set;
    m.condition = kKey + QLatin1Char('=') + QString::number(in.recordId);
    m.checkid = m.condition;
    m.mTbid = in.recordId;
    return m;
}

// Puts the whole save into one request: the header fragments under fixed names, then the changes
// of the goods lines. The return value and the error text come from the lines' part; on false the
// body is already partly filled and must not be sent.
bool BuildSaleSaveBody(const SaleSaveInput &in, const JsonRequest &head, const MemTable &lines, JsonRequest &body,
                       QString *error)
{
    const SaleMasterText m = BuildSaleMaster(in);
    // Replaces whatever the body held, so the common head has to go in before the other fields.
    body = head;
    body.addString(QStringLiteral("updateflag"), m.update ? QStringLiteral("2") : QStringLiteral("1"));
    body.addInt(QStringLiteral("tbcnt"), 1);
    body.addString(QStringLiteral("tbname"), QStringLiteral("aa_pactsale"));
    body.addString(QStringLiteral("fldname"), m.fldname);
    body.addString(QStringLiteral("fldcontent"), m.fldcontent);
    body.addString(QStringLiteral("condition"), m.condition);
    body.addString(QStringLiteral("repeat"), kRepeat);
    body.addString(QStringLiteral("tbid"), kKey);
    body.addString(QStringLiteral("checkid"), m.checkid);
    body.addString(QStringLiteral("checkfld"), m.checkfld);
    body.addInt(QStringLiteral("m_tbid"), m.mTbid);
    body.addInt(QStringLiteral("billflag"), m.billflag);
    body.addString(QStringLiteral("billid"), QStringLiteral("11"));
    body.addString(QStringLiteral("referbillid"), QStringLiteral("0"));
    // the running numbers belong to this one request
    DeltaRequest delta;
    const bool ok = AddDetailDeltaToJson(lines, body, 0, QStringLiteral("aa_pactsaledetail"),
                                         QStringLiteral("pactsaledetailid"), delta, error);
    ResetDeltaCounters(delta);
    return ok;
}

// Sorts a reply into a message and a record id. An invalid reply and one without "msg" both give
// the failure text, the former with the reason when there is one. The id passed in is kept unless
// a new shipment's reply brings its own.
SaleSaveResult ReadSaleSaveReply(const ServerReply &reply, int isModify, int recordId)
{
    SaleSaveResult r;
    r.recordId = recordId;
    if (!reply.isValid()) {
        const QString why = reply.errorText();
        r.message = why.isEmpty() ? SaleSaveFailedText : SaleSaveFailedText + why;
        return r;
    }
    // Tells a missing "msg" from an empty one: only the missing one is replaced by the failure
    // text, an empty one is passed on as it is.
    bool found = false;
    const QString msg = reply.text(u"msg", &found);
    if (!found) {
        r.message = SaleSaveFailedText;
        return r;
    }
    r.message = msg;
    if (isModify == 0) {
        bool ok = false;
        // Only a positive whole number counts as the new id: " 42 " gives 42, while an empty text,
        // "abc" or "-1" give 0.
        const int id = reply.text(u"tbid").trimmed().toInt(&ok);
        r.recordId = ok && id > 0 ? id : 0;
    }
    return r;
}

// Success is read from the message text alone, so the message must reach this test unchanged, with
// nothing added to it.
bool SaleSaveSucceeded(const QString &message)
{
    return IsSaveSuccess(message);
}

QString SaleSaveExceptionText(const QString &reason)
{
    return reason.isEmpty() ? SaleSaveFailedText : SaleSaveFailedText + reason;
}

// Reports the first problem found, in the order number, no lines, line without a product. The row
// index is set only for the last kind; StartSave uses it to focus that line.
SaleInputProblem CheckSaleInput(int isModify, const QString &number, const QString &numberCaption,
                                const MemTable &lines)
{
    SaleInputProblem p;
    // A blank number is refused only when modifying; for a new shipment it means that the server
    // gives the number.
    if (isModify != 0 && number.trimmed().isEmpty()) {
        QString caption = numberCaption.trimmed();
        // The caption comes from the form's label, so a closing colon, full-width or plain, is cut
        // off before the sentence goes on.
        if (caption.endsWith(u'：') || caption.endsWith(u':'))
            caption.chop(1);
        p.field = SaleInputField::Number;
        p.message = caption + QStringLiteral("不能为空，请重新输入！");
        return p;
    }
    if (!lines.isOpen() || lines.isEmpty()) {
        p.field = SaleInputField::Lines;
        p.message = SaleNoLinesText;
        return p;
    }
    const int g = columnOf(lines, "goodsid");
    for (int row = 0; row < lines.recordCount(); ++row) {
        bool whole = false;
        qint64 id = 0;
        if (g >= 0 && !lines.isNull(row, g)) {
            const QString t = lines.text(row, g).trimmed();
            id = t.toLongLong(&whole);
        }
        // A line passes only with a whole, non-zero product id. NULL, blank and "12.5" leave the
        // flag false, and a table without the column fails at its first line.
        if (!whole || id == 0) {
            p.field = SaleInputField::Lines;
            p.line = row;
            p.message = QStringLiteral("请删除第(%1)行，产品编号或产品名称为空的发货明细！").arg(row + 1);
            return p;
        }
    }
    return p;
}

// Adds up the stored "amt" values without recomputing them, so SaleLineAmounts has to run first.
// NULL cells add 0, and a closed table gives the initial totals.
SaleTotals SumSaleLines(const MemTable &lines)
{
    SaleTotals t;
    if (!lines.isOpen())
        return t;
    const int q = columnOf(lines, "qty"), a = columnOf(lines, "amt");
    for (int row = 0; row < lines.recordCount(); ++row) {
        t.qty += numberAt(lines, row, q);
        t.amt += numberAt(lines, row, a);
    }
    return t;
}

// Keeps "amt" equal to qty times price for one row and tells whether it wrote anything. If one of
// the three columns is missing or the row is out of range, nothing happens.
bool SaleLineAmount(MemTable &lines, int row)
{
    const int q = columnOf(lines, "qty"), p = columnOf(lines, "price"), a = columnOf(lines, "amt");
    if (q < 0 || p < 0 || a < 0 || row < 0 || row >= lines.recordCount())
        return false;
    const double amount = numberAt(lines, row, q) * numberAt(lines, row, p);
    // An amount that is already right is not written again, which spares the row a needless
    // change. A NULL amount is written even when the product is 0.
    if (!lines.isNull(row, a) && lines.floatValue(row, a) == amount)
        return false;
    lines.setValue(row, a, amount);
    return true;
}

void SaleLineAmounts(MemTable &lines)
{
    for (int row = 0; row < lines.recordCount(); ++row)
        SaleLineAmount(lines, row);
}

// Gives a line the values the user does not type: its contract and the reference type. Used for
// typed lines and prefilled ones alike.
void PresetSaleLine(MemTable &lines, int row, int pactId)
{
    if (row < 0 || row >= lines.recordCount())
        return;
    setAt(lines, row, "pactid", pactId);
    setAt(lines, row, "referbilltype", 0);
}

// Adds one shipment line for each contract line passed in, with the quantity still to ship. The
// caller has to pass only lines that are still open, as a fully shipped one would become a line
// with qty 0. With 10 ordered, 3.3 shipped and a price of 2 the new line gets qty 6.7 and amt
// 13.4.
void AppendSalePrefill(MemTable &lines, const MemTable &goods, int pactId)
{
    if (!lines.isOpen() || !goods.isOpen())
        return;
    const int key = columnOf(goods, "pactgoodsid"), goodsId = columnOf(goods, "goodsid"), qty = columnOf(goods, "qty"),
              shipped = columnOf(goods, "by_referqty"), price = columnOf(goods, "price");
    for (int g = 0; g < goods.recordCount(); ++g) {
        lines.append();
        const int row = lines.recNo();
        PresetSaleLine(lines, row, pactId);
        // Links the shipment line to the contract line it came from, by that line's own key.
        if (key >= 0)
            setAt(lines, row, "referbillid", goods.value(g, key));
        if (goodsId >= 0)
            setAt(lines, row, "goodsid", goods.value(g, goodsId));
        for (const char *c : kProductColumns) {
            const int from = columnOf(goods, c);
            if (from >= 0)
                setAt(lines, row, c, goods.value(g, from));
        }
        // The contract's "qty" goes to another column here, because "qty" on a shipment line means
        // the amount shipped now.
        setAt(lines, row, "by_pactqty", QVariant::fromValue(decimalAt(goods, g, qty)));
        setAt(lines, row, "by_referqty", QVariant::fromValue(decimalAt(goods, g, shipped)));
        // exact, so that 10 - 3.3 stays 6.7
        setAt(lines, row, "qty", QVariant::fromValue(decimalAt(goods, g, qty) - decimalAt(goods, g, shipped)));
        setAt(lines, row, "price", QVariant::fromValue(decimalAt(goods, g, price)));
        // Has to follow qty and price, from which it computes the amount.
        SaleLineAmount(lines, row);
        lines.post();
    }
    // Appending leaves the table on the last new line; this goes back to the top.
    if (!lines.isEmpty())
        lines.first();
}

// Picks a colour from the displayed text. A qty other than "0" is bold in the amount colour, a "0"
// in one of the five number columns gets the zero colour, and other cells keep the grid's own
// look. The test is on the text, so a cell showing "0.00" does not count as zero.
std::optional<CellStyle> SaleLineCellStyle(const QString &field, const QString &text)
{
    std::optional<CellStyle> style;
    if (field.compare(u"qty", Qt::CaseInsensitive) == 0 && text != u"0") {
        style = CellStyle{};
        style->foreground = QColor(DataColour::Amount);
        style->bold = true;
    }
    static const char16_t *const numbers[] = {u"by_pactqty", u"by_referqty", u"qty", u"price", u"amt"};
    for (const char16_t *n : numbers) {
        if (field.compare(QStringView(n), Qt::CaseInsensitive) == 0 && text == u"0") {
            style = CellStyle{};
            style->foreground = QColor(DataColour::Zero);
        }
    }
    return style;
}

GridDefinition SaleLineGridDefinition(const std::vector<GridLayoutRow> &layoutRows,
                                      const std::function<QString(const GridLayoutRow &)> &displayFormat,
                                      const GridPopupHandler &picker)
{
    std::vector<GridLayoutRow> rows;
    // Layout rows are data, so a row whose column name IsSafeColumnName rejects is left out and
    // never becomes a column.
    for (const GridLayoutRow &r : layoutRows)
        if (IsSafeColumnName(r.s_truecolname))
            rows.push_back(r);
    GridBuildOptions o;
    o.displayFormat = displayFormat;
    o.adjustColumn = [picker](const GridLayoutRow &row, GridColumn &col) {
        col.headerAlignment = Qt::AlignCenter;
        if (col.editor == GridEditorKind::Popup) {
            col.popupFlag = row.d_popupcontrolflag;
            // Only the product number opens the picker. Other popup columns get an empty handler,
            // since the picker always fills in a product.
            col.popupHandler = row.s_truecolname.compare(u"by_goodsno", Qt::CaseInsensitive) == 0 ? picker
                                                                                                  : GridPopupHandler();
        }
    };
    return buildGridDefinition(rows, o);
}

// Lays out the notice for the clipboard: sender, shipping data and recipient, goods, then the
// remark, set off by rows of stars. Lines end in "\r\n", the form Windows programs expect when the
// text is pasted.
QString ShipmentText(const ShipmentTextInput &in)
{
    const QString hyphens(50, QLatin1Char('-'));
    const QString stars = QString(50, QLatin1Char('*')) + QStringLiteral("\r\n");
    QString t;
    t += hyphens + QStringLiteral("\r\n") + stars;
    t += QStringLiteral("【发件人姓名】:") + in.senderName + QStringLiteral("\r\n");
    t += QStringLiteral("【发件人电话】:") + in.senderTel + QStringLiteral("\r\n");
    t += QStringLiteral("【发件人地址】:") + in.senderAddress + QStringLiteral("\r\n");
    t += stars;
    t += QStringLiteral("【物料单号】：") + in.expressno + QStringLiteral("\r\n");
    t += QStringLiteral("【物料车号】：") + in.expresscar + QStringLiteral("\r\n");
    t += QStringLiteral("【收件人姓名】：") + in.linkman + QStringLiteral("\r\n");
    t += QStringLiteral("【收件人电话】：") + in.phone + QStringLiteral("\r\n");
    t += QStringLiteral("【收件人地址】：") + in.adr + QStringLiteral("\r\n");
    t += stars + QStringLiteral("【发货明细】：\r\n{\r\n");
    int n = 0;
    for (const ShipmentTextLine &l : in.lines) {
        // Numbers the goods from 1 in table order and writes the quantity without rounding noise,
        // so 6.7 of a unit reads "X 6.7" followed directly by the unit.
        t += QStringLiteral("      #") + QString::number(++n) + QStringLiteral("、") + l.name + QLatin1Char(' ')
            + l.modal + QStringLiteral(" X ") + SaleNumberText(l.qty) + l.unit + QStringLiteral(";\r\n");
    }
    t += QStringLiteral("}\r\n") + stars + QStringLiteral("\r\n");
    t += QStringLiteral("【备注】：") + in.remark + QStringLiteral("\r\n\r\n");
    t += stars + hyphens;
    return t;
}

// Takes the rows as they stand, including one without a product yet; missing columns give empty
// text and a missing qty gives 0. A closed table gives an empty list, and the notice then has
// empty braces.
std::vector<ShipmentTextLine> ShipmentTextLines(const MemTable &lines)
{
    std::vector<ShipmentTextLine> out;
    if (!lines.isOpen())
        return out;
    const int name = columnOf(lines, "by_goodsname"), modal = columnOf(lines, "by_goodsmodal"),
              qty = columnOf(lines, "qty"), unit = columnOf(lines, "by_goodsunit");
    auto text = [&](int row, int col) { return col < 0 ? QString() : lines.text(row, col); };
    for (int row = 0; row < lines.recordCount(); ++row)
        out.push_back({text(row, name), text(row, modal), numberAt(lines, row, qty), text(row, unit)});
    return out;
}
