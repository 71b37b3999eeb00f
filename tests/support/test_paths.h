#pragma once
// Where a test finds the source tree (seed scripts, layouts) and the build
// folder (the staged program). Found from the test program's own location, so
// a test started by hand works as well as under ctest; the TEST_SOURCE_DIR and
// TEST_BINARY_DIR variables are used when the program was moved out of the
// build folder. Empty when neither works: fail with `MissingTestPathsHint`.
#include <QString>

QString TestSourceDir();
QString TestBinaryDir();

// resources/localdb of the source tree: the seed scripts of the local databases.
QString SeedFolder();

// "<dir> not found: ..." text for a QVERIFY2 message.
QString MissingTestPathsHint();
