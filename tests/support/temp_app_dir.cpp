/*
 * Points AppPath at a temporary folder, or sets server and operator values, for as long as the
 * fixture object lives.
 */
#include "temp_app_dir.h"

#include "core/globals.h"

TempAppDir::TempAppDir() : m_previous(Session().AppPath)
{
    if (m_dir.isValid())
        EditSession().AppPath = m_dir.path();
}

TempAppDir::~TempAppDir()
{
    EditSession().AppPath = m_previous;
}

TestSession::TestSession(const QString &srvUrl, int accountId, int opId)
{
    // m_saved is built before this body runs, so it holds the earlier values.
    EditSession().SrvUrl = srvUrl;
    EditSession().AccountId = accountId;
    EditSession().OpId = opId;
}
