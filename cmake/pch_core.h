// Precompiled for the libraries without widgets: the Qt Core and standard
// headers nearly every file of theirs uses. Kept to what is common: every
// header here is loaded by each compile of every library that uses it.
#pragma once
#ifdef __cplusplus
#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#endif
