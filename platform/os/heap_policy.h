#pragma once
// How the C library's allocator treats large blocks; set once at the start
// of the process, before any other thread runs.
//
// Blocks from LargeBlockBytes on (an answer's body, the copies made while it arrives,
// a window's backing image) are mapped for themselves and unmapped when
// freed. By default the allocator raises that bound to the size of each
// large block it frees, so the next answer of that size lands in a heap:
// once freed its pages stay resident, and at the top of a worker thread's
// heap even malloc_trim does not give them back.
#include <cstddef>

constexpr size_t LargeBlockBytes = size_t(4) << 20;

void SetLargeBlockPolicy();
