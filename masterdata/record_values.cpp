/*
 * Copies the first row of a loaded table into the plain value structs of the four record kinds.
 * Each function wraps the table in a Row, whose readers turn a closed or empty table, an absent
 * column and a null cell into the same default. A caller therefore cannot tell these cases apart
 * from a stored empty text or zero.
 */
#include "masterdata/record_values.h"

#include "platform/data/memtable.h"

namespace {

// Holds only a reference, so a Row must not outlive its table; here each one lives within a single
// call.
struct Row {
    const MemTable &t;
    bool ok() const { return t.isOpen() && !t.isEmpty(); }
    QString text(const char *column) const
    {
        const int c = t.findColumn(QString::fromLatin1(column));
        // The order of the tests matters: the cell is touched only once a row and the column are
        // known to exist.
        return ok() && c >= 0 && !t.isNull(0, c) ? t.text(0, c) : QString();
    }
    qint64 id(const char *column) const
    {
        const int c = t.findColumn(QString::fromLatin1(column));
        return ok() && c >= 0 && !t.isNull(0, c) ? t.intValue(0, c) : 0;
    }
    // Any value but 0 counts as set; a null or absent flag reads as false.
    bool flag(const char *column) const { return id(column) != 0; }
    Decimal number(const char *column) const
    {
        const int c = t.findColumn(QString::fromLatin1(column));
        return ok() && c >= 0 && !t.isNull(0, c) ? t.decimalValue(0, c) : Decimal();
    }
};

} // namespace

DictionaryValues DictionaryValuesOf(const MemTable &t)
{
    const Row r{t};
    // The braces fill the members by position, so this order must follow the declaration of
    // DictionaryValues. Two swapped texts or flags would still compile.
    return {r.text("name"), r.text("namecode"), r.flag("defaultflag"), r.flag("useflag")};
}

DepartmentValues DepartmentValuesOf(const MemTable &t)
{
    const Row r{t};
    // Filled by position as well: five texts in a row, then the flag.
    return {r.text("name"), r.text("namecode"), r.text("controller"), r.text("billmark"), r.text("remark"),
            r.flag("useflag")};
}

GoodsValues GoodsValuesOf(const MemTable &t)
{
    const Row r{t};
    GoodsValues g;
    g.name = r.text("name");
    g.namecode = r.text("namecode");
    g.tablecode = r.text("tablecode");
    g.goodsmodal = r.text("goodsmodal");
    g.providerno = r.text("providerno");
    g.goodstypeid = r.id("goodstypeid");
    g.textureid = r.id("textureid");
    g.pareaid = r.id("pareaid");
    g.unitid = r.id("unitid");
    g.brandid = r.id("brandid");
    g.colorid = r.id("colorid");
    // Read as text, unlike the ids around it, so a null stays empty and does not become 0.
    g.pdays = r.text("pdays");
    g.barcode = r.text("barcode");
    g.storeid = r.id("storeid");
    g.maxstock = r.number("maxstock");
    g.minstock = r.number("minstock");
    g.inprice = r.number("inprice");
    g.outprice = r.number("outprice");
    g.costprice = r.number("costprice");
    g.remark = r.text("remark");
    g.useFlag = r.flag("useflag");
    return g;
}

CompanyValues CompanyValuesOf(const MemTable &t)
{
    const Row r{t};
    CompanyValues c;
    c.name = r.text("name");
    c.namecode = r.text("namecode");
    c.tablecode = r.text("tablecode");
    c.phone = r.text("phone");
    c.linkman = r.text("linkman");
    c.companytypeid = r.id("companytypeid");
    c.wxcode = r.text("wxcode");
    c.zip = r.text("zip");
    c.adr = r.text("adr");
    c.url = r.text("url");
    c.e_mail = r.text("e_mail");
    c.qq = r.text("qq");
    c.fax = r.text("fax");
    c.taxno = r.text("taxno");
    c.bankno = r.text("bankno");
    c.bank = r.text("bank");
    c.remark = r.text("remark");
    c.jflag = r.flag("jflag");
    c.yflag = r.flag("yflag");
    c.useFlag = r.flag("useflag");
    return c;
}
