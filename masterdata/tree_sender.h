#pragma once
// Posts one "AA_Tree1/" request (tree_rules.h builds it) on the calling
// thread with the caller's client.
#include <QString>

class HttpClient;
class JsonRequest;

inline const QString TreeSaveFailedText = QStringLiteral("保存失败！");
inline const QString TreeDeleteFailedText = QStringLiteral("删除失败！");

// The answer's "msg" ("" = done), or `fallback` when no answer was read.
QString SrvTree1(HttpClient &client, const JsonRequest &request, const QString &fallback);
