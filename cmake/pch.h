// Precompiled for the libraries with widgets and for the tests: the Qt
// headers nearly every file uses. Kept to what is common (see pch_core.h).
#pragma once
#ifdef __cplusplus
#include "pch_core.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#if __has_include(<QtWidgets/QWidget>)
#include <QtGui/QKeyEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>
#endif
#endif
