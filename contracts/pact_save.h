#pragma once
// The contract save: the body of "AA_EditMulit/" (the master row of
// "aa_pact" as an insert or an update, then the product lines and the
// sub-contract links as detail tables 0 and 1), the reading of its answer
// and the input checks before it is sent. Pure functions; the editor runs
// them with copies taken on the main thread.
#include "contracts/pact_record.h"

#include <QDateTime>
#include <QString>

class JsonRequest;
class MemTable;
class ServerReply;

inline const QString PactSaveFailedText = QStringLiteral("保存失败！");

struct PactSaveInput {
    int saveMode = 0;       // 0 save and new, 1 insert and close, 2 update and close
    int pactId = 0;         // the edited contract (update)
    PactRecord record;      // what the controls hold
    PactRecord loaded;      // the row loaded for an update
    QDateTime now;
    int opId = 0;
};

// The members after `head` in their fixed order. False (with `error`) when a
// line table has a change that cannot be sent; nothing must be posted then.
bool BuildPactSaveBody(const PactSaveInput &in, const JsonRequest &head, const MemTable &goods,
                       const MemTable &refer, JsonRequest &body, QString *error = nullptr);

struct PactSaveResult {
    QString message;        // "" saved, "no" saved, else the reason shown
    int pactId = 0;         // the key of the saved row (0 when unknown)
};

// The answer of the save. A transport failure or an answer without a
// readable "msg" gives "保存失败！" with the reason; an insert takes its key
// from "tbid", an update keeps `pactId`.
PactSaveResult ReadPactSaveReply(const ServerReply &reply, int saveMode, int pactId);

// An empty answer and "no" both mean saved.
bool PactSaveSucceeded(const QString &message);

// What an exception during the save shows: never success.
QString PactSaveExceptionText(const QString &reason);

// The checks of the save buttons, in their order.
struct PactInputCheck {
    QString name;           // the name box
    QString number;         // the number box
    int saveMode = 0;
    QString nameCaption;    // current caption of the name's label ("合同名称：")
    QString numberCaption;  // current caption of the number's label
    const MemTable *goods = nullptr;
    const MemTable *refer = nullptr;
};

enum class PactInputField { None, Name, Number, Goods, Refer };

struct PactInputProblem {
    PactInputField field = PactInputField::None;
    QString message;
};

PactInputProblem CheckPactInput(const PactInputCheck &in);

// The record as the loaded row of "v_aa_pactlist" holds it (the base of an
// update); an empty or closed table gives an empty record.
PactRecord PactRecordFromRow(const MemTable &table, int row);
