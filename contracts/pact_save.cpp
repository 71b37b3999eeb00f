/*
 * Carries a contract save from the input check to the reading of the answer. CheckPactInput names
 * the first problem in the input. BuildPactSaveBody gets the master row's texts from
 * BuildPactInsert or BuildPactUpdate and adds the changes of the two detail tables, and
 * ReadPactSaveReply reduces the answer to a message and a key. PactRecordFromRow reads a table row
 * into the record that an update is compared with. Save mode 2 means update throughout; any other
 * mode is handled as an insert.
 */
#include "contracts/pact_save.h"
#include "core/save_result.h"

#include "contracts/pact_lines.h"
#include "core/change_capture.h"
#include "platform/data/memtable.h"
#include "platform/net/json_request.h"
#include "platform/net/server_reply.h"

namespace {

const QString kRepeat = QStringLiteral("合同编号");

} // namespace

bool BuildPactSaveBody(const PactSaveInput &in, const JsonRequest &head, const MemTable &goods,
                       const MemTable &refer, JsonRequest &body, QString *error)
{
    const bool update = in.saveMode == 2;
    QString fldname, fldcontent, condition, checkid, checkfld;
    int billflag = 0;
    if (update) {
        // Works on a copy because the key is taken from in.pactId, whatever the record's own
        // pactid holds; BuildPactUpdate builds its condition from it.
        PactRecord now = in.record;
        now.pactid = in.pactId;
        const PactUpdateText u = BuildPactUpdate(now, in.loaded, in.now, in.opId);
        // fldname stays empty for an update, since the SET text names its columns itself. An
        // insert leaves checkfld empty instead.
        fldcontent = u.set;
        condition = u.condition;
        checkid = u.condition;
        checkfld = u.checkfld;
    } else {
        const PactInsertLists l = BuildPactInsert(in.record, in.now, in.opId);
        fldname = l.fldname;
        fldcontent = l.fldcontent;
        condition = l.condition;
        checkid = l.condition;
        billflag = l.billflag;
    }
    // Replaces whatever the caller's body held, so it has to come before the members below.
    body = head;
    body.addString(QStringLiteral("updateflag"), update ? QStringLiteral("2") : QStringLiteral("1"));
    // Matches the detail indexes 0 and 1 passed further down; another detail table would have to
    // raise it.
    body.addInt(QStringLiteral("tbcnt"), 2);
    body.addString(QStringLiteral("tbname"), QStringLiteral("aa_pact"));
    body.addString(QStringLiteral("fldname"), fldname);
    body.addString(QStringLiteral("fldcontent"), fldcontent);
    body.addString(QStringLiteral("condition"), condition);
    body.addString(QStringLiteral("repeat"), kRepeat);
    body.addString(QStringLiteral("tbid"), QStringLiteral("pactid"));
    body.addString(QStringLiteral("checkid"), checkid);
    body.addString(QStringLiteral("checkfld"), checkfld);
    body.addInt(QStringLiteral("m_tbid"), update ? in.pactId : 0);
    body.addInt(QStringLiteral("billflag"), billflag);
    body.addString(QStringLiteral("billid"), QStringLiteral("4"));
    body.addString(QStringLiteral("referbillid"), QStringLiteral("0"));
    // the running numbers belong to this one request
    DeltaRequest delta;
    const MemTable goodsChanges = PactLineChanges(goods, PactLineKind::Goods);
    const MemTable referChanges = PactLineChanges(refer, PactLineKind::Refer);
    // Both calls share one delta, so the second table continues with the state the first one left.
    // If the product lines fail, the sub-contract links are not tried and body stays incomplete.
    const bool ok = AddDetailDeltaToJson(goodsChanges, body, 0, QStringLiteral("aa_pactgoods"), QStringLiteral("pactgoodsid"),
                                         delta, error)
        && AddDetailDeltaToJson(referChanges, body, 1, QStringLiteral("aa_pactrefer"), QStringLiteral("pactreferid"), delta,
                                error);
    // Runs after a failure too, which is why the result is held in ok until here.
    ResetDeltaCounters(delta);
    return ok;
}

PactSaveResult ReadPactSaveReply(const ServerReply &reply, int saveMode, int pactId)
{
    PactSaveResult r;
    r.pactId = pactId;
    if (!reply.isValid()) {
        const QString why = reply.errorText();
        r.message = why.isEmpty() ? PactSaveFailedText : PactSaveFailedText + why;
        return r;
    }
    bool found = false;
    const QString msg = reply.text(u"msg", &found);
    // A missing "msg" must be told apart from an empty one, because an empty one means saved.
    if (!found) {
        r.message = PactSaveFailedText;
        return r;
    }
    r.message = msg;
    // For an insert the passed key is dropped: a "tbid" of "17" gives 17, and an empty,
    // non-numeric or negative one gives 0. This does not depend on what "msg" says, so a key alone
    // is no proof of a save.
    if (saveMode != 2) {
        bool ok = false;
        const int id = reply.text(u"tbid").trimmed().toInt(&ok);
        r.pactId = ok && id > 0 ? id : 0;
    }
    return r;
}

bool PactSaveSucceeded(const QString &message)
{
    return IsSaveSuccess(message);
}

QString PactSaveExceptionText(const QString &reason)
{
    // Either form begins with the failure text, so it is neither empty nor "no", the two answers
    // that count as saved.
    return reason.isEmpty() ? PactSaveFailedText : PactSaveFailedText + reason;
}

// Stops at the first problem, so only one field is reported at a time. Without a problem, field
// stays None and message stays empty.
PactInputProblem CheckPactInput(const PactInputCheck &in)
{
    PactInputProblem p;
    const QString tail = QStringLiteral("不能为空，请重新输入！");
    if (in.name.trimmed().isEmpty()) {
        p.field = PactInputField::Name;
        // The caption ends in a colon, which has to go before the sentence continues: "合同名称："
        // becomes "合同名称不能为空，请重新输入！".
        p.message = DropLastChar(in.nameCaption) + tail;
        return p;
    }
    // Only an update needs a number; an insert may leave it empty, and BuildPactInsert then asks
    // the server for one.
    if (in.saveMode == 2 && in.number.trimmed().isEmpty()) {
        p.field = PactInputField::Number;
        p.message = DropLastChar(in.numberCaption) + tail;
        return p;
    }
    // A null table pointer skips its check, here and for refer below.
    if (in.goods) {
        p.message = CheckEmptyDetailRows(*in.goods, QStringLiteral("产品明细"), QStringLiteral("goodsid"));
        if (!p.message.isEmpty()) {
            p.field = PactInputField::Goods;
            return p;
        }
    }
    if (in.refer) {
        p.message = CheckEmptyDetailRows(*in.refer, QStringLiteral("关联子合同"), QStringLiteral("pact2id"));
        if (!p.message.isEmpty()) {
            p.field = PactInputField::Refer;
            return p;
        }
    }
    return p;
}

// A column that the table lacks reads as an empty text or 0, and a null number as 0. A misspelt
// column name therefore raises no error; the field just keeps an empty value.
PactRecord PactRecordFromRow(const MemTable &t, int row)
{
    PactRecord r;
    if (!t.isOpen() || row < 0 || row >= t.recordCount())
        return r;
    auto col = [&](const char *name) { return t.findColumn(QString::fromLatin1(name)); };
    auto text = [&](const char *name) {
        const int c = col(name);
        return c < 0 ? QString() : t.text(row, c);
    };
    auto integer = [&](const char *name) {
        const int c = col(name);
        return c < 0 || t.isNull(row, c) ? 0 : int(t.intValue(row, c));
    };
    auto number = [&](const char *name) {
        const int c = col(name);
        return c < 0 || t.isNull(row, c) ? 0.0 : t.floatValue(row, c);
    };
    r.pactid = integer("pactid");
    r.name = text("name");
    r.namecode = text("namecode");
    r.tablecode = text("tablecode");
    r.pacttypeid = integer("pacttypeid");
    r.itemtypeid = integer("itemtypeid");
    r.amt = number("amt");
    r.chargecurrencyid = integer("chargecurrencyid");
    r.chargetypeid = integer("chargetypeid");
    r.chargemodeid = integer("chargemodeid");
    r.signdate = text("signdate");
    r.newdate = text("newdate");
    r.enddate = text("enddate");
    r.departmentid = integer("departmentid");
    r.salesmanid = integer("salesmanid");
    r.opdate = text("opdate");
    r.jcompanyid = integer("jcompanyid");
    r.jlinkman = text("jlinkman");
    r.jphone = text("jphone");
    r.jadr = text("jadr");
    r.jfax = text("jfax");
    r.jtaxno = text("jtaxno");
    r.jbankno = text("jbankno");
    r.jbank = text("jbank");
    r.ycompanyid = integer("ycompanyid");
    r.ylinkman = text("ylinkman");
    r.yphone = text("yphone");
    r.yadr = text("yadr");
    r.yfax = text("yfax");
    r.ytaxno = text("ytaxno");
    r.ybankno = text("ybankno");
    r.ybank = text("ybank");
    r.freightid = integer("freightid");
    r.depositid = integer("depositid");
    r.paymentid = integer("paymentid");
    r.execnodeid = integer("execnodeid");
    r.collectionsnodeid = integer("collectionsnodeid");
    r.collectionsrate = number("collectionsrate");
    r.execabnormalid = integer("execabnormalid");
    r.warrantyrate = number("warrantyrate");
    r.warrantyamt = number("warrantyamt");
    r.warrantyflag = integer("warrantyflag") != 0;
    r.warrantydate = text("warrantydate");
    r.stamprate = number("stamprate");
    r.stampamt = number("stampamt");
    r.docpath = text("docpath");
    // A null code reads as 0, not as the -1 of a fresh record, so updateItem sees no change while
    // the drop-down stands at position 0.
    r.balancetype = integer("balancetype");
    r.billstate = integer("billstate");
    r.pactflag = integer("pactflag");
    r.remark = text("remark");
    // Array index 0 is column suserdef1. The temporary Latin-1 bytes live until the end of the
    // full expression, so the pointer is valid during the call but must not be stored.
    for (int i = 0; i < 18; ++i)
        r.suserdef[size_t(i)] = text(QStringLiteral("suserdef%1").arg(i + 1).toLatin1().constData());
    for (int i = 0; i < 6; ++i)
        r.fuserdef[size_t(i)] = number(QStringLiteral("fuserdef%1").arg(i + 1).toLatin1().constData());
    for (int i = 0; i < 3; ++i)
        r.duserdef[size_t(i)] = text(QStringLiteral("duserdef%1").arg(i + 1).toLatin1().constData());
    r.useflag = integer("useflag") != 0;
    return r;
}
