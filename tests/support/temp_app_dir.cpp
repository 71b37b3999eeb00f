#include "temp_app_dir.h"

#include "core/globals.h"

TempAppDir::TempAppDir() : m_previous(AppPath)
{
    if (m_dir.isValid())
        AppPath = m_dir.path();
}

TempAppDir::~TempAppDir()
{
    AppPath = m_previous;
}

TestSession::TestSession(const QString &srvUrl, int accountId, int opId)
{
    SrvUrl = srvUrl;
    AccountId = accountId;
    OpId = opId;
}
