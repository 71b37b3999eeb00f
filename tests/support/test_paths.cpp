/*
 * Works out the source and build folders once and hands them to callers. The search climbs from
 * the program's folder to a CMake cache, and whichever folder is still empty afterwards comes from
 * the environment. The public functions read that stored result, so the variables must be set
 * before the first call.
 */
#include "tests/support/test_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

struct TestPaths {
    QString source;
    QString binary;
};

// The build folder is the nearest folder above the program holding
// CMakeCache.txt; the cache names the source tree.
TestPaths fromProgramLocation()
{
    QDir dir(QCoreApplication::applicationDirPath());
    do {
        QFile cache(dir.filePath(QStringLiteral("CMakeCache.txt")));
        if (cache.open(QIODevice::ReadOnly | QIODevice::Text)) {
            while (!cache.atEnd()) {
                const QString line = QString::fromUtf8(cache.readLine()).trimmed();
                static const QString key = QStringLiteral("CMAKE_HOME_DIRECTORY:INTERNAL=");
                if (line.startsWith(key)) {
                    // The rest of the line is the path: "CMAKE_HOME_DIRECTORY:INTERNAL=/src/app"
                    // gives "/src/app".
                    const QString source = line.mid(key.size());
                    if (QFileInfo(source + QStringLiteral("/tests/CMakeLists.txt")).isFile())
                        return {source, dir.absolutePath()};
                }
            }
            // The first cache that opens ends the climb, even if its source tree has no
            // tests/CMakeLists.txt; both folders then stay empty and the environment decides.
            return {};
        }
    } while (dir.cdUp());
    return {};
}

const TestPaths &paths()
{
    static const TestPaths p = [] {
        TestPaths found = fromProgramLocation();
        if (found.source.isEmpty())
            found.source = qEnvironmentVariable("TEST_SOURCE_DIR");
        if (found.binary.isEmpty())
            found.binary = qEnvironmentVariable("TEST_BINARY_DIR");
        return found;
    }();
    return p;
}

} // namespace

QString TestSourceDir()
{
    return paths().source;
}

QString TestBinaryDir()
{
    return paths().binary;
}

QString SeedFolder()
{
    return TestSourceDir() + QStringLiteral("/resources/localdb");
}

QString MissingTestPathsHint()
{
    return QStringLiteral("the source tree or build folder was not found from %1; run the test from its "
                          "build folder or set TEST_SOURCE_DIR and TEST_BINARY_DIR")
        .arg(QCoreApplication::applicationDirPath());
}
