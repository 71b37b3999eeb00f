/*
 * Fetches the start page's data and tells which tables its reminder counts rest on. SrvWarn and
 * SrvPrintWarn log exceptions and report them as false or 0, so a failed request does not end the
 * worker's run.
 */
#include "shell/welcome_senders.h"

#include "core/error_log.h"
#include "core/generic_senders.h"
#include "core/json_helpers.h"
#include "core/server_request.h"
#include "platform/data/memtable.h"
#include "printing/print_style_sync.h"

bool LoadCallboard(MemTable &notices, HttpClient &client)
{
    return SrvGetPackData(notices, client, 0, QStringLiteral("v_oa_callboard"),
                          QStringLiteral("title,by_op,opdate,callboardid"), QStringLiteral("callboardid desc"), 1,
                          CurrentNoticeCondition);
}

bool ReminderCountsDependOn(const QString &table)
{
    static const QStringList tables = {
        QStringLiteral("aa_pact"),           QStringLiteral("aa_pactinvoice"), QStringLiteral("aa_pactcharge"),
        QStringLiteral("aa_pactproject"),    QStringLiteral("aa_pactexec"),    QStringLiteral("aa_pactdefinewarn"),
        QStringLiteral("aa_staff"),          QStringLiteral("xt_accountset")};
    // Case and outer blanks do not matter: " AA_Staff " matches. A table missing from the list
    // causes no reload when it is saved.
    return tables.contains(table.trimmed(), Qt::CaseInsensitive);
}

bool SrvWarn(MemTable &warn, HttpClient &client)
{
    // Closed first, so old counts cannot pass for new ones; a failed decode closes it again below.
    warn.close();
    bool loaded = false;
    try {
        ServerReply reply = PostToServer(client, QStringLiteral("XT_Warn/"), ServerRequestHead());
        loaded = reply.isValid() && DecodeDataContent(reply, warn);
        FreeJsonValue(&reply);
    } catch (...) {
        LogCaughtException("SrvWarn");
        loaded = false;
    }
    if (loaded)
        warn.first();
    else
        warn.close();
    return loaded;
}

int SrvPrintWarn(MemTable &list, HttpClient &client)
{
    try {
        if (!SrvPrintWarnList(list, client))
            return 0;
        // The caller cannot tell 0 styles to update from a failed request, which also gives 0.
        return CountPrintStylesToUpdate(list);
    } catch (...) {
        LogCaughtException("SrvPrintWarn");
        return 0;
    }
}
