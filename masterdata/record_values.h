#pragma once
// The values of a loaded record (the first row of an editor's table) in the
// shape the save rules compare with. A missing column reads as empty or 0.
#include "masterdata/company_rules.h"
#include "masterdata/department_rules.h"
#include "masterdata/dictionary_rules.h"
#include "masterdata/goods_rules.h"

class MemTable;

DictionaryValues DictionaryValuesOf(const MemTable &row);
DepartmentValues DepartmentValuesOf(const MemTable &row);
GoodsValues GoodsValuesOf(const MemTable &row);
CompanyValues CompanyValuesOf(const MemTable &row);
