#pragma once
// Small pieces the benches share: the median of the runs, milliseconds of a
// timer, a line of the process's status (resident memory), and one data-set
// request to the stand-in server timed in its two halves (the server's
// answer, then the decode).
#include "core/globals.h"
#include "platform/data/dataset_codec.h"
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"
#include "platform/net/json_request.h"
#include "platform/net/session_token.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

inline double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// A line of /proc/self/status in kB ("VmRSS:", "VmHWM:", "RssAnon:"); -1
// when the line is not there.
inline long StatusKb(const char *key)
{
    std::ifstream f("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(f, line))
        if (line.compare(0, n, key) == 0)
            return std::atol(line.c_str() + n);
    return -1;
}

struct TimedDataset {
    MemTable table;
    double serverMs = 0;
    double decodeMs = 0;
};

// Posts `request` to `method` with the session's token and decodes the
// answer's first "datacontent".
inline TimedDataset FetchTimedDataset(HttpClient client, const QString &method, const JsonRequest &request)
{
    TimedDataset out;
    client.setHeader(SessionTokenHeader, Session().SessionToken.toLatin1());
    QElapsedTimer t;
    t.start();
    const HttpResult raw = client.post(Session().SrvUrl + method, request.toJson());
    out.serverMs = ms(t);
    const QJsonObject answer = QJsonDocument::fromJson(raw.body).object();
    const QJsonArray x = answer.isEmpty() ? QJsonArray() : answer.begin()->toArray();
    QByteArray content =
        x.isEmpty() ? QByteArray() : x.at(0).toObject().value(QStringLiteral("datacontent")).toString().toLatin1();
    t.restart();
    // decoded where the text lies, as the client decodes its answers
    DatasetCodec::decodeBase64InPlace(std::span<char>(content.data(), size_t(content.size())), out.table);
    out.decodeMs = ms(t);
    return out;
}
