#pragma once
// The ribbon commands of the staff subsystem: the eight import commands,
// the operation log behind ShowOpLog and the staff selector of the column
// configuration.
void InstallStaffCommands();
