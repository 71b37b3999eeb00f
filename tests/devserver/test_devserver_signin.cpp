// Hostile sign-in traffic against the stand-in server, each case on its own
// fresh server: guesses spread over guids and addresses, made-up operators,
// guessed verification codes, a sign-in that would take another client's
// code check, and a flood of one operator's sign-ins.
#include "tests/support/devserver_process.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr int kAdmin = 1;
constexpr int kZhang = 2;
constexpr int kLi = 3;

// One request from a chosen loopback address; the first result of the answer.
QJsonObject postFrom(const QString &source, int port, const QString &method, const QJsonObject &body)
{
    QTcpSocket socket;
    if (!socket.bind(QHostAddress(source)))
        return {};
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!socket.waitForConnected(5000))
        return {};
    const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
    socket.write("POST /LXSSrv/7.1/TServerMethods1/" + method.toLatin1()
                 + "/ HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: application/json\r\n"
                   "Content-Length: "
                 + QByteArray::number(json.size()) + "\r\n\r\n" + json);
    QByteArray answer;
    while (socket.waitForReadyRead(60000))
        answer += socket.readAll();
    answer += socket.readAll();
    const qsizetype head = answer.indexOf("\r\n\r\n");
    if (head < 0)
        return {};
    return QJsonDocument::fromJson(answer.mid(head + 4)).object().value(QStringLiteral("result")).toArray().at(0).toObject();
}

QJsonObject signInBody(int op, const QString &password, const QString &guid)
{
    return QJsonObject{{QStringLiteral("loginflag"), QStringLiteral("0")},
                       {QStringLiteral("accountid"), 1},
                       {QStringLiteral("loginguid"), guid},
                       {QStringLiteral("loginstatus"), 1},
                       {QStringLiteral("oldopid"), op},
                       {QStringLiteral("newopid"), op},
                       {QStringLiteral("pwd"), password},
                       {QStringLiteral("loginclt"), QStringLiteral("127.0.0.1")},
                       {QStringLiteral("loginmachine"), QStringLiteral("test")}};
}

QJsonObject linkBody(const QString &code)
{
    return QJsonObject{{QStringLiteral("loginflag"), QStringLiteral("0")}, {QStringLiteral("cltpwd"), code}};
}

int resultOf(const QJsonObject &answer)
{
    return answer.value(QStringLiteral("myresult")).toInt(-1);
}
QString msgOf(const QJsonObject &answer)
{
    return answer.value(QStringLiteral("msg")).toString();
}

} // namespace

class TestDevserverSignIn : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DevserverProcess> server;

    bool start(const QStringList &args = {})
    {
        server = std::make_unique<DevserverProcess>();
        return server->start(QStringLiteral(DEVSERVER_BIN), args, 120000);
    }
    QJsonObject signIn(const QString &from, int op, const QString &password, const QString &guid)
    {
        return postFrom(from, server->port(), QStringLiteral("XT_LoginUser"), signInBody(op, password, guid));
    }
    QJsonObject link(const QString &from, const QString &code)
    {
        return postFrom(from, server->port(), QStringLiteral("AA_LinkSrv"), linkBody(code));
    }

private slots:
    void cleanup() { server.reset(); }

    // Wrong passwords for one operator count wherever they come from: a new
    // guid or another address starts no new count. Others still sign in.
    void guessesCountPerOperator()
    {
        QVERIFY(start());
        for (int i = 0; i < 6; ++i) {
            const QJsonObject answer = signIn(QStringLiteral("127.0.0.%1").arg(10 + i), kAdmin, QStringLiteral("guess%1").arg(i),
                                              QStringLiteral("guesser-%1").arg(i));
            QCOMPARE(resultOf(answer), 2);
        }
        const QJsonObject held =
            signIn(QStringLiteral("127.0.0.1"), kAdmin, QStringLiteral("admin123"), QStringLiteral("admin-pc"));
        QCOMPARE(resultOf(held), 2);
        QVERIFY2(msgOf(held).contains(u"秒后再试"), qPrintable(msgOf(held)));
        const QJsonObject zhang =
            signIn(QStringLiteral("127.0.0.10"), kZhang, QStringLiteral("zw123456"), QStringLiteral("zhang-pc"));
        QVERIFY2(resultOf(zhang) == 0, qPrintable(msgOf(zhang)));
    }

    // Made-up operators under ever new guids hold back nobody's right
    // password at their address; they themselves are held back.
    void madeUpOperatorsLockNobodyOut()
    {
        QVERIFY(start());
        QString last;
        for (int i = 0; i < 230; ++i)
            last = msgOf(signIn(QStringLiteral("127.0.0.1"), 90000 + i, QStringLiteral("x"), QStringLiteral("m%1").arg(i)));
        QVERIFY2(last.contains(u"秒后再试"), qPrintable(last));
        const QJsonObject zhang =
            signIn(QStringLiteral("127.0.0.1"), kZhang, QStringLiteral("zw123456"), QStringLiteral("zhang-pc"));
        QVERIFY2(resultOf(zhang) == 0, qPrintable(msgOf(zhang)));
    }

    // Code guesses back off per address: the right code right after them is
    // not told apart from a wrong one there, while another address is served.
    void codeGuessesBackOff()
    {
        QVERIFY(start({QStringLiteral("--code"), QStringLiteral("s3cret")}));
        for (int i = 0; i < 6; ++i)
            QCOMPARE(link(QStringLiteral("127.0.0.20"), QStringLiteral("guess%1").arg(i)).value(u"srv_pwd").toString(),
                     QStringLiteral("0"));
        const QJsonObject held = link(QStringLiteral("127.0.0.20"), QStringLiteral("s3cret"));
        QCOMPARE(held.value(u"srv_pwd").toString(), QStringLiteral("0"));
        QVERIFY2(msgOf(held).contains(u"秒后再试"), qPrintable(msgOf(held)));
        // the code given with the sign-in is held back the same way
        QJsonObject withCode = signInBody(kZhang, QStringLiteral("zw123456"), QStringLiteral("coded"));
        withCode.insert(QStringLiteral("cltpwd"), QStringLiteral("s3cret"));
        const QJsonObject signedIn =
            postFrom(QStringLiteral("127.0.0.20"), server->port(), QStringLiteral("XT_LoginUser"), withCode);
        QCOMPARE(resultOf(signedIn), 2);
        QCOMPARE(link(QStringLiteral("127.0.0.21"), QStringLiteral("s3cret")).value(u"srv_pwd").toString(), QStringLiteral("1"));
    }

    // A passed code check is taken only by a sign-in with a right password:
    // a made-up operator signing in from the same address first does not
    // take it from the client that passed it.
    void codeCheckStaysWithItsClient()
    {
        QVERIFY(start({QStringLiteral("--code"), QStringLiteral("s3cret")}));
        QCOMPARE(link(QStringLiteral("127.0.0.1"), QStringLiteral("s3cret")).value(u"srv_pwd").toString(), QStringLiteral("1"));
        QCOMPARE(resultOf(signIn(QStringLiteral("127.0.0.1"), 77777, QStringLiteral("x"), QStringLiteral("attacker"))), 2);
        QCOMPARE(resultOf(signIn(QStringLiteral("127.0.0.1"), kLi, QStringLiteral("wrong"), QStringLiteral("attacker"))), 2);
        const QJsonObject victim =
            signIn(QStringLiteral("127.0.0.1"), kZhang, QStringLiteral("zw123456"), QStringLiteral("victim"));
        QVERIFY2(resultOf(victim) == 0, qPrintable(msgOf(victim)));
        // the pass is used up: the other client needs a check of its own
        const QJsonObject other =
            signIn(QStringLiteral("127.0.0.1"), kLi, QStringLiteral("ln123456"), QStringLiteral("attacker"));
        QCOMPARE(resultOf(other), 2);
        QVERIFY(msgOf(other).contains(u"验证码"));
    }

    // While one operator floods the sign-in, another operator's sign-in
    // goes ahead of the flood instead of waiting behind it.
    void floodWaitsBehindItself()
    {
        QVERIFY(start());
        constexpr int kFlood = 60;
        std::atomic<int> answered = 0;
        std::atomic<int> sent = 0;
        const int port = server->port();
        std::vector<std::thread> flood;
        for (int i = 0; i < kFlood; ++i)
            flood.emplace_back([&, i] {
                ++sent;
                if (resultOf(postFrom(QStringLiteral("127.0.0.1"), port, QStringLiteral("XT_LoginUser"),
                                      signInBody(kZhang, QStringLiteral("zw123456"), QStringLiteral("flood-%1").arg(i))))
                    == 0)
                    ++answered;
            });
        while (sent < kFlood)
            QThread::msleep(5);
        QThread::msleep(100); // the flood's requests are in
        const QJsonObject li = signIn(QStringLiteral("127.0.0.1"), kLi, QStringLiteral("ln123456"), QStringLiteral("li-pc"));
        const int before = answered;
        for (std::thread &t : flood)
            t.join();
        QVERIFY2(resultOf(li) == 0, qPrintable(msgOf(li)));
        QCOMPARE(int(answered), kFlood);
        // in front of Li: what was done before he came, at most the flood's
        // burst, never the whole queue
        QVERIFY2(before <= 50, qPrintable(QStringLiteral("%1 of the flood went first").arg(before)));
    }
};

QTEST_GUILESS_MAIN(TestDevserverSignIn)
#include "test_devserver_signin.moc"
