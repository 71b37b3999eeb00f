#pragma once
// Registers the master-data editors behind the lookups' "新增" button
// (listtools/editor_hooks.h): dictionaries, departments, customers and
// products. The opener (the hook) puts each saved row into the lookup's grid.
void InstallMasterdataLookupEditors();
