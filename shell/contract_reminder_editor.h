#pragma once
// The reminder list opens the contract editor for the contract behind an
// expiring-contract or warranty reminder; this registers it there.
void InstallContractReminderEditor();
