#pragma once
// Registers the follow-up editors where other windows open them: the
// register's detail tabs (新增, 修改, 开单) and 批量收/付款计划, and the
// reminder list's double-click and "收款开单"/"付款开单".
void InstallFollowupEditors();
