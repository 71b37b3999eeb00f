#pragma once
// Registers the follow-up editors where other windows open them: the
// reminder list's double-click and "收款开单"/"付款开单".
void InstallFollowupEditors();
