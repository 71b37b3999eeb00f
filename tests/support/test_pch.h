// Precompiled once for every test program: the client's common headers and
// Qt Test, which nearly every test includes whole.
#pragma once
#ifdef __cplusplus
#include "cmake/pch.h"
#include <QtTest/QtTest>
#endif
