/*
 * Fills the contract tables of an SQLite database with sample data, either from an SQL script in
 * the resources or by generating a given number of contracts. Both ways run in one transaction, so
 * a failure leaves none of their rows behind. The generator first adds companies and goods, then
 * builds each contract and hangs its lines, plans, invoices, receipts or payments, follow-ups and
 * deliveries on the key the contract insert returned. Dates are laid out around the given day, and
 * the choices come from a generator with a fixed seed. The sequence of draws therefore shapes the
 * result: an added, removed or skipped draw changes everything after it.
 */
#include "demo_contracts.h"

#include "database.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <algorithm>
#include <array>
#include <cmath>
#include <sqlite3.h>
#include <variant>
#include <vector>

namespace devserver {

namespace {

using Value = std::variant<std::monostate, qint64, double, QString>;

// One prepared insert, reused for every row.
class Insert {
public:
    // A failed prepare is not reported here; it shows at the first row() call, which then returns
    // 0.
    Insert(sqlite3 *db, const char *sql)
        : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            m_stmt = nullptr;
    }
    // Finalizing a null statement does nothing, so this also holds after a failed prepare. Copying
    // is deleted because two objects would finalize the same handle.
    ~Insert() { sqlite3_finalize(m_stmt); }
    Insert(const Insert &) = delete;
    Insert &operator=(const Insert &) = delete;

    // Inserts one row; the new key, or 0 after an error (see error()).
    qint64 row(std::initializer_list<Value> values)
    {
        if (!m_stmt) {
            m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
            return 0;
        }
        // SQLite numbers its parameters from 1. Values go to the question marks strictly by
        // position, so a list passed to row() must follow the order of the placeholders in its
        // SQL, passing over the literals between them.
        int i = 1;
        for (const Value &v : values) {
            if (const auto *n = std::get_if<qint64>(&v))
                sqlite3_bind_int64(m_stmt, i, *n);
            else if (const auto *d = std::get_if<double>(&v))
                sqlite3_bind_double(m_stmt, i, *d);
            else if (const auto *s = std::get_if<QString>(&v)) {
                // The UTF-8 copy dies at the end of this branch, before the step, so SQLite is
                // told to take its own copy. An empty QString() binds an empty string; a default
                // Value() is what binds NULL.
                const QByteArray utf8 = s->toUtf8();
                sqlite3_bind_text(m_stmt, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            } else
                sqlite3_bind_null(m_stmt, i);
            ++i;
        }
        const int rc = sqlite3_step(m_stmt);
        // The statement is reset at once, even after an error, so that it can run again and does
        // not stay active at commit. Clearing the bindings keeps one row's values from reaching
        // the next. The reset reports the failed step's error again, so the message can still be
        // read below.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        if (rc != SQLITE_DONE) {
            m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
            return 0;
        }
        return sqlite3_last_insert_rowid(m_db);
    }
    const QString &error() const { return m_error; }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_error;
};

QString day(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
// The hour is padded to two digits: hour 9 gives "2024-05-01 09:00:00", a form that also sorts
// correctly as text.
QString moment(const QDate &d, int hour) { return day(d) + QStringLiteral(" %1:00:00").arg(hour, 2, 10, QLatin1Char('0')); }
// Rounds to two decimals, halves away from zero.
double money(double v) { return std::round(v * 100.0) / 100.0; }

// Numbers in the form of the number rules: mark-yyyymmdd-0001, running per day.
class Numbers {
public:
    QString next(const QString &mark, const QDate &d)
    {
        // The head, such as "HT-20240501-", is also the counter's key, so each mark and day runs
        // on its own. A new key starts at 0 and is raised before use, which makes the first number
        // 0001. Beyond 9999 the number simply gets longer.
        const QString head = mark + QLatin1Char('-') + d.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-');
        return head + QStringLiteral("%1").arg(++m_last[head], 4, 10, QLatin1Char('0'));
    }

private:
    // Counts just the numbers this object has issued; it does not look at numbers already in the
    // database.
    QHash<QString, int> m_last;
};

// The price is the list price from which the contract lines vary theirs.
struct Product {
    qint64 id;
    double price;
};

// The lengths of these word lists are written as plain numbers where they are used: 10 cities, 10
// customer and 10 supplier words, 12 people, 8 sales, 8 purchase and 5 service words. A shortened
// list needs those numbers lowered too, or an index runs past its end.
const char16_t *const kCities[] = {u"南京", u"苏州", u"无锡", u"常州", u"杭州", u"上海", u"合肥", u"扬州", u"镇江", u"南通"};
const char16_t *const kCustomerWords[] = {u"华信科技", u"博远信息", u"鼎盛实业", u"新纪元软件", u"远景能源",
                                          u"金桥机电", u"天成建设", u"汇智教育", u"康宁医疗", u"通达物流"};
const char16_t *const kSupplierWords[] = {u"瑞丰材料", u"恒通电子", u"宏达五金", u"正泰包装", u"联创网络",
                                          u"长江运输", u"东方检测", u"明辉电气", u"安信设备", u"嘉禾印务"};
const char16_t *const kPeople[] = {u"王建华", u"李晓梅", u"张志强", u"刘海燕", u"陈国栋", u"杨丽",
                                   u"赵磊", u"黄静", u"周斌", u"吴敏", u"徐涛", u"孙悦"};
const char16_t *const kSalesWords[] = {u"办公网络升级", u"终端设备采购", u"数据中心建设", u"视频监控集成",
                                       u"机房改造", u"存储扩容", u"无线覆盖", u"安全设备供货"};
const char16_t *const kBuyWords[] = {u"原材料采购", u"备品备件采购", u"包装材料采购", u"设备租赁",
                                     u"物流运输", u"检测服务", u"模具加工", u"型材采购"};
const char16_t *const kServiceWords[] = {u"运维服务", u"软件定制开发", u"系统集成服务", u"技术咨询", u"培训服务"};

// The type and unit are stored as ids of other records, and the three prices go to the purchase,
// sales and cost price columns in this order.
struct NewGoods {
    const char16_t *name;
    const char *code;
    const char16_t *model;
    int type;
    int unit;
    double in, out, cost;
};
// The position in this list sets the product code: the first entry becomes CP0101 and the twelfth
// CP0112.
const NewGoods kGoods[] = {
    {u"机架式服务器", "JJSFWQ", u"2U 双路", 3, 2, 18500, 23800, 19000},
    {u"笔记本电脑", "BJBDN", u"14英寸 i5", 2, 2, 4300, 5299, 4350},
    {u"激光打印机", "JGDYJ", u"A4 黑白", 2, 2, 980, 1299, 1000},
    {u"无线接入点", "WXJRD", u"Wi-Fi 6 吸顶", 3, 1, 520, 699, 530},
    {u"下一代防火墙", "XYDFHQ", u"千兆 8口", 3, 2, 12800, 16800, 13000},
    {u"UPS不间断电源", "UPSBJDDY", u"10kVA", 3, 2, 6200, 7980, 6300},
    {u"超六类网线", "CLLWX", u"305米/箱", 3, 4, 560, 720, 570},
    {u"液晶显示器", "YJXSQ", u"27英寸", 2, 2, 880, 1149, 900},
    {u"标准机柜", "BZJG", u"42U", 3, 2, 1650, 2280, 1700},
    {u"网络摄像机", "WLSXJ", u"400万像素", 3, 2, 310, 459, 320},
    {u"磁盘存储阵列", "CPCCZL", u"24盘位", 3, 3, 52000, 68000, 53000},
    {u"铝合金型材", "LHJXC", u"6063-T5", 5, 5, 21, 26.5, 21.5},
};

} // namespace

bool loadDemoContracts(Database &db, const QDate &today, QString *error)
{
    // The script is opened before the transaction begins, so a missing resource can return without
    // a rollback.
    QFile f(QStringLiteral(":/devserver/demo/demo_contracts.sql"));
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("找不到演示合同数据");
        return false;
    }
    if (!db.begin(error))
        return false;
    // The given day is put in a one-row temporary table, where the script can read it. The &&
    // chain stops at the first failing step. The table is dropped at the end because creating it
    // again on the same connection would otherwise fail.
    const bool ok = db.execScript(QStringLiteral("CREATE TEMP TABLE demo_clock (d TEXT NOT NULL);"), error)
        && db.run(QStringLiteral("INSERT INTO temp.demo_clock (d) VALUES (?)"), {day(today)}, error)
        && db.execScript(QString::fromUtf8(f.readAll()), error)
        && db.execScript(QStringLiteral("DROP TABLE temp.demo_clock;"), error);
    if (!ok || !db.commit(error)) {
        db.rollback();
        return false;
    }
    return true;
}

// A count of 0 still adds the companies and goods. The error pointer must not be null, as it is
// written to without a check.
bool generateDemoContracts(Database &db, int count, const QDate &today, QString *error)
{
    if (!db.begin(error))
        return false;
    sqlite3 *h = db.handle();
    // The fixed seed makes a run with the same count and day draw the same values.
    QRandomGenerator rng(14);
    // Gives 0 to n - 1, so n has to be at least 1.
    auto pick = [&rng](int n) { return int(rng.bounded(n)); };
    // The draw is 0 to 99, so chance(60) holds for 0 to 59, which is 60 percent.
    auto chance = [&rng](int percent) { return int(rng.bounded(100)) < percent; };
    Numbers numbers;

    // Companies and products of the generated set.
    Insert company(h, "INSERT INTO aa_company (name, namecode, tablecode, phone, companytypeid, linkman, adr, fax, "
                      "taxno, bankno, bank, remark, jflag, yflag, useflag, startdate, updatetime, updateopid) "
                      "VALUES (?,?,?,?,?,?,?,?,?,?,?,'',?,?,0,?,?,1)");
    // Companies 1 to 3 are not inserted here, so they must already exist; company 2 can appear on
    // either side. The keys of the new companies are appended below.
    std::vector<qint64> customers = {1, 2};
    std::vector<qint64> suppliers = {2, 3};
    // Side 0 adds customers and side 1 suppliers. The same numbers mean the same sides for the
    // contracts further down.
    for (int side = 0; side < 2; ++side) {
        for (int k = 0; k < 10; ++k) {
            // Suppliers start three cities further on, so the two lists do not pair the same city
            // with the same position.
            const QString city = QString::fromUtf16(kCities[(k + side * 3) % 10]);
            const QString word = QString::fromUtf16(side == 0 ? kCustomerWords[k] : kSupplierWords[k]);
            const qint64 id = company.row({city + word + QStringLiteral("有限公司"),
                                           QString(), QStringLiteral("%1%2").arg(QLatin1String(side == 0 ? "KH" : "GY")).arg(k + 10, 4, 10, QLatin1Char('0')),
                                           QStringLiteral("0%1-%2").arg(21 + k).arg(60000000 + k * 1111),
                                           qint64(side == 0 ? 2 + k % 2 : 4), QString::fromUtf16(kPeople[(k + side) % 12]),
                                           city + QStringLiteral("市经济开发区%1号").arg(10 + k * 7), QString(),
                                           QStringLiteral("91320%1MA1X%2").arg(100 + k).arg(k * 37 + side, 5, 10, QLatin1Char('0')),
                                           QStringLiteral("3201 0188 %1").arg(1000 + k * 13 + side),
                                           QStringLiteral("中国银行%1分行").arg(city), qint64(side == 0), qint64(side == 1),
                                           moment(today, 8), moment(today, 8)});
            if (!id) {
                *error = company.error();
                db.rollback();
                return false;
            }
            (side == 0 ? customers : suppliers).push_back(id);
        }
    }
    Insert goods(h, "INSERT INTO aa_goods (name, namecode, tablecode, goodsmodal, goodstypeid, unitid, brandid, pdays, "
                    "storeid, maxstock, minstock, inprice, outprice, costprice, remark, useflag, startdate, updatetime, "
                    "updateopid) VALUES (?,?,?,?,?,?,1,365,1,1000,10,?,?,?,'',0,?,?,1)");
    // Products 1 to 3 are expected in aa_goods already; their prices are repeated here because
    // they are not read from the table.
    std::vector<Product> products = {{1, 2380}, {2, 599.5}, {3, 135}};
    int g = 0;
    for (const NewGoods &n : kGoods) {
        const qint64 id = goods.row({QString::fromUtf16(n.name), QString::fromLatin1(n.code),
                                     QStringLiteral("CP%1").arg(++g + 100, 4, 10, QLatin1Char('0')),
                                     QString::fromUtf16(n.model), qint64(n.type), qint64(n.unit), n.in, n.out, n.cost,
                                     moment(today, 8), moment(today, 8)});
        if (!id) {
            *error = goods.error();
            db.rollback();
            return false;
        }
        products.push_back({id, n.out});
    }

    // The warranty rate 5 and the stamp rate 0.03 are percentages written into the SQL. The
    // amounts bound for them use the factors 0.05 and 0.0003, so a rate and its factor must be
    // changed together.
    Insert pact(h, "INSERT INTO aa_pact (name, namecode, tablecode, pacttypeid, itemtypeid, amt, chargecurrencyid, "
                   "chargetypeid, chargemodeid, signdate, newdate, enddate, opdate, departmentid, salesmanid, "
                   "jcompanyid, ycompanyid, collectionsrate, warrantyrate, warrantyamt, warrantyflag, warrantydate, "
                   "stamprate, stampamt, balancetype, billstate, pactflag, remark, useflag, billsource, startdate, "
                   "updatetime, updateopid, opid, pass_state, mostlycontent) "
                   "VALUES (?,'',?,?,?,?,1,?,?,?,?,?,?,?,?,?,?,30,5,?,0,?,0.03,?,?,?,?,?,?,0,?,?,?,?,?,?)");
    Insert line(h, "INSERT INTO aa_pactgoods (pactid, goodsid, qty, price, amt, d_remark, gsn) VALUES (?,?,?,?,?,'',?)");
    Insert refer(h, "INSERT INTO aa_pactrefer (pactid, pact2id, remark) VALUES (?,?,?)");
    Insert invoice(h, "INSERT INTO aa_pactinvoice (billsource, billdate, opid, billtype, invoiceopid, invoiceamt, "
                      "invoiceid, invoiceno, remark, useflag, pactid, opdate, updatetime, updateopid, tablecode) "
                      "VALUES (0,?,3,?,3,?,?,?,'',0,?,?,?,3,?)");
    Insert charge(h, "INSERT INTO aa_pactcharge (billsource, billdate, opid, billtype, chargeopid, pactprojectid, amt, "
                     "chargecurrencyid, chargetypeid, pactinvoiceid, docno, remark, pactid, opdate, updatetime, "
                     "updateopid, tablecode) VALUES (0,?,3,?,3,NULL,?,1,1,?,?,'',?,?,?,3,?)");
    Insert plan(h, "INSERT INTO aa_pactproject (billsource, billdate, opid, billtype, agentid, amt, collectionsnodeid, "
                   "chargecurrencyid, chargetypeid, pyear, pmonth, remark, useflag, pactid, opdate, updatetime, "
                   "updateopid, tablecode) VALUES (0,?,1,?,?,?,?,1,1,?,?,?,?,?,?,?,1,?)");
    Insert exec(h, "INSERT INTO aa_pactexec (billsource, billdate, opid, billtype, title, agentid, content, remark, "
                   "useflag, pactid, opdate, updatetime, updateopid, tablecode) VALUES (0,?,?,0,?,?,?,'',?,?,?,?,?,?)");
    Insert warn(h, "INSERT INTO aa_pactdefinewarn (billsource, billdate, opid, billtype, title, agentid, content, "
                   "remark, useflag, pactid, opdate, updatetime, updateopid, tablecode) "
                   "VALUES (0,?,?,0,?,?,?,'',?,?,?,?,?,?)");
    Insert sale(h, "INSERT INTO aa_pactsale (pactid, billdate, billtype, expressno, departmentid, salesmanid, linkman, "
                   "phone, adr, m_remark, totalqty, totalamt, billsource, startdate, updatetime, updateopid, opid, "
                   "tablecode) VALUES (?,?,0,?,?,?,?,?,?,'',?,?,0,?,?,?,?,?)");
    Insert saleLine(h, "INSERT INTO aa_pactsaledetail (pactsaleid, pactid, referbilltype, referbillid, goodsid, qty, "
                       "price, amt, gsn) VALUES (?,?,0,?,?,?,?,?,'')");
    // Takes the message from the insert that failed and undoes the whole run, companies and goods
    // included. It returns false so that a caller can return its result directly.
    auto failed = [&](const Insert &st) {
        *error = st.error();
        db.rollback();
        return false;
    };

    // Key of the latest contract that is not a subcontract; 0 until there is one.
    qint64 lastMain = 0;
    for (int i = 1; i <= count; ++i) {
        const int side = chance(60) ? 0 : 1;
        const bool service = chance(25);
        const int pactType = service ? 3 : (side == 0 ? 1 : 2);
        // The draw gives 0 to 1094, so signing days run from 1074 days ago to 20 days ahead. The
        // term is 60 to 539 days.
        const QDate sign = today.addDays(-pick(1095) + 20);
        const QDate end = sign.addDays(60 + pick(480));
        // State 0 is a contract signed after today. One that ended more than 30 days ago gets
        // state 3 in 85 percent of the cases, and the rest have state 1, of which 3 percent move
        // to 2.
        int state = 1;
        if (sign > today)
            state = 0;
        else if (end < today.addDays(-30))
            state = chance(85) ? 3 : 1;
        if (state == 1 && chance(3))
            state = 2;
        const bool archived = state == 3 && end < today.addDays(-180) && chance(60);
        // The first contract cannot be a subcontract, as there is nothing yet to attach it to. The
        // && also skips the draw in that case.
        const bool sub = lastMain != 0 && chance(8);
        const qint64 salesman = side == 0 ? (chance(50) ? 2 : 4) : 5;
        const qint64 department = side == 0 ? 2 : 3;
        const qint64 op = salesman == 2 && chance(70) ? 2 : 1;
        const qint64 partner = side == 0 ? customers[size_t(pick(int(customers.size())))]
                                         : suppliers[size_t(pick(int(suppliers.size())))];
        // The second draw can give 2 as well, so 2 comes up in about 85 percent of the contracts:
        // 80 plus a quarter of the remaining 20.
        const int pass = chance(80) ? 2 : pick(4);

        // Product lines first: they make the amount of a goods contract.
        struct Line {
            Product p;
            double qty, price, amt;
        };
        std::vector<Line> lines;
        double amt = 0;
        if (!service) {
            const int n = 1 + pick(4);
            for (int k = 0; k < n; ++k) {
                const Product p = products[size_t(pick(int(products.size())))];
                const double qty = 1 + pick(200);
                // The factor runs from 0.90 to 1.10 in steps of 0.01, so a list price of 135 gives
                // a price between 121.50 and 148.50.
                const double price = money(p.price * (0.9 + pick(21) / 100.0));
                // Each line is rounded before it is added, so the contract amount equals the sum
                // of the stored line amounts.
                lines.push_back({p, qty, price, money(qty * price)});
                amt += lines.back().amt;
            }
        } else {
            amt = 10000.0 * (1 + pick(50));
        }
        // Adding doubles can leave a tiny remainder below a cent, which this removes.
        amt = money(amt);

        const QString words = QString::fromUtf16(service ? kServiceWords[pick(5)]
                                                         : (side == 0 ? kSalesWords[pick(8)] : kBuyWords[pick(8)]));
        const QString name = QStringLiteral("%1%2%3").arg(QString::fromUtf16(kCities[pick(10)]), words,
                                                          sub ? QStringLiteral("分包合同") : QStringLiteral("合同"));
        // The partner goes to jcompanyid for side 0 and to ycompanyid for side 1, and the other
        // column stays NULL. An amount of 100000 gives a warranty of 5000 and a stamp amount of
        // 30. The values are evaluated from left to right, which fixes the order of the draws
        // among them.
        const qint64 pactId = pact.row(
            {name, numbers.next(QStringLiteral("HT"), sign), qint64(pactType), pick(3) == 0 ? Value() : Value(qint64(1 + pick(3))),
             amt, qint64(1 + pick(3)), qint64(1 + pick(2)), day(sign), day(sign.addDays(pick(15))), day(end), day(sign),
             department, salesman, side == 0 ? Value(partner) : Value(), side == 1 ? Value(partner) : Value(),
             money(amt * 0.05), day(end.addDays(365)), money(amt * 0.0003), qint64(side), qint64(state),
             qint64(sub ? 1 : 0), QString(), qint64(archived ? 1 : 0), day(sign), moment(sign, 9), op, op,
             qint64(pass), name + QStringLiteral("，按合同约定执行。")});
        if (!pactId)
            return failed(pact);
        // A subcontract is linked to the latest main contract and does not replace it, so several
        // in a row share one parent and no subcontract becomes a parent itself.
        if (sub) {
            if (!refer.row({lastMain, pactId, QStringLiteral("分包")}))
                return failed(refer);
        } else {
            lastMain = pactId;
        }
        // Kept in the order of the product lines, so that a delivery can refer to the line it
        // ships.
        std::vector<qint64> lineIds;
        for (const Line &l : lines) {
            const qint64 id = line.row({pactId, l.p.id, l.qty, l.price, l.amt, QString()});
            if (!id)
                return failed(line);
            lineIds.push_back(id);
        }
        // A contract signed after today keeps its product lines but gets no plans, invoices or
        // other follow-up records.
        if (state == 0)
            continue;

        const QDate last = qMin(today, end);
        // A contract signed today has 0 days behind it; at least 1 is used because pick(span)
        // needs a range that is not empty.
        const int span = qMax(1, int(sign.daysTo(last)));
        const QString sideInvoice = side == 0 ? QStringLiteral("SKFP") : QStringLiteral("FKFP");
        const QString sideCharge = side == 0 ? QStringLiteral("SKD") : QStringLiteral("FKD");
        const QString sidePlan = side == 0 ? QStringLiteral("SKJH") : QStringLiteral("FKJH");

        // Plans split the amount over the contract's term.
        const int plans = state == 3 ? 1 : 1 + pick(3);
        double planned = 0;
        for (int k = 0; k < plans; ++k) {
            // The last part takes what is left, so rounding loses nothing: 100 in three parts
            // gives 33.33, 33.33 and 33.34.
            const double part = k == plans - 1 ? money(amt - planned) : money(amt / plans);
            planned += part;
            // Due days are spread evenly over the term, and the last one falls on the end day.
            // Multiplying before dividing keeps the whole-day division from losing the steps.
            const QDate d = sign.addDays(qint64(sign.daysTo(end)) * (k + 1) / plans);
            if (!plan.row({day(d), qint64(side), salesman, part, qint64(1 + k % 4), QString::number(d.year()),
                           d.toString(QStringLiteral("MM")), QStringLiteral("第%1期").arg(k + 1),
                           qint64(d < today.addDays(-30) ? 1 : 0), pactId, moment(sign, 10), moment(sign, 10),
                           numbers.next(sidePlan, sign)}))
                return failed(plan);
        }

        // Invoices up to the amount; receipts or payments up to each invoice.
        const double invoicedShare = state == 3 ? 1.0 : pick(101) / 100.0;
        // A share of exactly 0 comes from a draw of 0 and means no invoice; otherwise there are
        // one or two.
        const int invoices = invoicedShare == 0 ? 0 : 1 + pick(2);
        double invoiced = 0;
        const double toInvoice = money(amt * invoicedShare);
        for (int k = 0; k < invoices; ++k) {
            const double part = k == invoices - 1 ? money(toInvoice - invoiced) : money(toInvoice / invoices);
            invoiced += part;
            // Dividing by one more than the number of invoices keeps them before the last day:
            // over 100 days, two invoices fall on days 33 and 66.
            const QDate d = sign.addDays(qint64(span) * (k + 1) / (invoices + 1));
            // The invoice number uses three places per contract and k is at most 1, so numbers do
            // not repeat within a run: contract 1 gets 03200003 and 03200004, contract 2 starts at
            // 03200006.
            const qint64 invoiceId = invoice.row({day(d), qint64(side), part, qint64(1 + pick(2)),
                                                  QStringLiteral("%1").arg(3200000 + i * 3 + k, 8, 10, QLatin1Char('0')),
                                                  pactId, moment(d, 10), moment(d, 10), numbers.next(sideInvoice, d)});
            if (!invoiceId)
                return failed(invoice);
            // In state 3 every invoice is settled in full; otherwise nothing, half or all of it
            // is, and nothing means no row is written.
            const int paidPercent = state == 3 ? 100 : (std::array<int, 3>{0, 50, 100})[size_t(pick(3))];
            if (paidPercent == 0)
                continue;
            // Payment follows the invoice by 0 to 39 days but is not dated after today.
            const QDate paid = qMin(today, d.addDays(pick(40)));
            if (!charge.row({day(paid), qint64(side), money(part * paidPercent / 100.0), invoiceId,
                             QStringLiteral("记-%1").arg(i % 10000, 4, 10, QLatin1Char('0')), pactId, moment(paid, 15),
                             moment(paid, 15), numbers.next(sideCharge, paid)}))
                return failed(charge);
        }

        if (chance(50)) {
            // While the contract is in state 1 the entry lies between 5 days ago and 9 days ahead
            // and is left with flag 0. In the other states it falls within the elapsed term and
            // gets flag 1.
            const QDate d = state == 1 ? today.addDays(pick(15) - 5) : sign.addDays(pick(span));
            if (!exec.row({day(d), salesman, QStringLiteral("执行进度跟进"), salesman,
                           QStringLiteral("与对方确认执行进度，按计划推进。"), qint64(state == 1 ? 0 : 1), pactId,
                           moment(d, 9), moment(d, 9), salesman, numbers.next(QStringLiteral("ZX"), d)}))
                return failed(exec);
        }
        if (state == 1 && chance(15)) {
            // The reminder's day runs from 10 days ago to 19 days ahead, while its number and time
            // stamps belong to today.
            const QDate d = today.addDays(pick(30) - 10);
            if (!warn.row({day(d), salesman, side == 0 ? QStringLiteral("跟进回款") : QStringLiteral("安排付款"), salesman,
                           QStringLiteral("按合同约定跟进本期款项。"), qint64(0), pactId, moment(today, 9),
                           moment(today, 9), salesman, numbers.next(QStringLiteral("TX"), today)}))
                return failed(warn);
        }
        // Service contracts have no lines, so this test also guards the front() calls below.
        if (!lines.empty() && side == 0 && chance(50)) {
            const QDate d = qMin(today, sign.addDays(pick(span)));
            const Line &l = lines.front();
            // Ships the first line in full in state 3, else half of it rounded down but at least
            // 1: a quantity of 7 gives 3, and 1 stays 1.
            const double qty = state == 3 ? l.qty : std::max(1.0, std::floor(l.qty / 2));
            const qint64 saleId = sale.row({pactId, day(d), QStringLiteral("SF%1").arg(1000000000LL + i),
                                            department, salesman, QString::fromUtf16(kPeople[pick(12)]),
                                            QStringLiteral("1390000%1").arg(i % 10000, 4, 10, QLatin1Char('0')),
                                            QStringLiteral("客户仓库"), qty, money(qty * l.price), day(d), moment(d, 11),
                                            salesman, salesman, numbers.next(QStringLiteral("FH"), d)});
            if (!saleId)
                return failed(sale);
            // Both lists were filled in the same order, so the first id belongs to the line whose
            // product and price are used here.
            if (!saleLine.row({saleId, pactId, lineIds.front(), l.p.id, qty, l.price, money(qty * l.price)}))
                return failed(saleLine);
        }
    }
    // Nothing is kept before this point. A failed commit can leave the transaction open, so it is
    // rolled back explicitly.
    if (!db.commit(error)) {
        db.rollback();
        return false;
    }
    return true;
}

} // namespace devserver
