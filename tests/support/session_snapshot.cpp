#include "tests/support/session_snapshot.h"

#include "core/globals.h"

#include <type_traits>

// Every global a fixture sets; add a global here when a test starts to set it.
#define SESSION_GLOBALS(X)                                                                         \
    X(AppPath) X(SrvUrl) X(SrvHost) X(SrvPort) X(SrvFlag) X(SrvCode) X(SrvVersion) X(SrvSysDbVer)             \
    X(SrvActDbVer) X(WanLookupAccount) X(ConnectOk) X(LoginOk) X(ConCfgAtStartup)                  \
    X(LoginAtStartup) X(SessionToken) X(OfficialUrl) X(LocalDbPassword)                            \
    X(AccountId) X(AccountName) X(OpId) X(OpName) X(OpRightName) X(OpRightDetail)                  \
    X(OpDepartmentId) X(OpDepartmentName) X(OpPrintWayId) X(OpPrintWayName) X(IdleLockMinutes)    \
    X(UpdateMode) X(UpgradeCancelled) X(UpdateVersionNo) X(UpgraderPath) X(UpdateInfoUrl)          \
    X(UpdateExeUrl) X(UpdateVersion) X(UpdatePublicKey)

struct SessionSnapshot::Values {
#define SESSION_SAVE(name) std::remove_cvref_t<decltype(::name)> name = ::name;
    SESSION_GLOBALS(SESSION_SAVE)
#undef SESSION_SAVE
};

SessionSnapshot::SessionSnapshot() : m_values(std::make_unique<Values>()) {}

SessionSnapshot::~SessionSnapshot()
{
#define SESSION_RESTORE(name) ::name = m_values->name;
    SESSION_GLOBALS(SESSION_RESTORE)
#undef SESSION_RESTORE
}
