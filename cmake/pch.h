// Precompiled for library and test targets: the Qt headers nearly every file uses.
#pragma once
#ifdef __cplusplus
#include <QtCore/QtCore>
#if __has_include(<QtWidgets/QtWidgets>)
#include <QtGui/QtGui>
#include <QtWidgets/QtWidgets>
#endif
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#endif
