#include "heap_policy.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

void SetLargeBlockPolicy()
{
#ifdef __GLIBC__
    // A fixed bound also keeps the heaps' trim bound at its default: a heap
    // whose free top passes 128 KB shrinks, a worker's heap too.
    mallopt(M_MMAP_THRESHOLD, int(LargeBlockBytes));
#endif
}
