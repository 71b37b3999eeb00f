#pragma once
// Data sets in the shape the server hands to the sample templates.
#include "platform/data/memtable.h"

namespace reportfixtures {

// Contract list rows ("文件名称"/"图片" filled for every third row).
MemTable pactList(int rows, bool withPictures = true);
// Product lines of two contracts, each line carrying its contract's fields.
MemTable pactDetail();
// One contract, and its product lines.
MemTable pactHead();
MemTable pactLines(int rows = 4);
// Two products, one without a bar code number.
MemTable goods();

} // namespace reportfixtures
