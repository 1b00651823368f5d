#include "Platform/Log/SystemLog.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A Unix socket bound at a path, listening when it is a stream socket; closed on destruction.
class BoundSocket
{
public:
    BoundSocket(const QByteArray &path, int type) : m_fd(::socket(AF_UNIX, type, 0))
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        m_bound = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0
            && (type != SOCK_STREAM || ::listen(m_fd, 1) == 0);
    }
    ~BoundSocket() { close(); }
    bool isBound() const { return m_bound; }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
    bool m_bound = false;
};

// Both ends of a pipe that stands in for stderr; the read end never blocks.
struct Pipe
{
    int fds[2] = { -1, -1 };
    Pipe()
    {
        if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
            fds[0] = fds[1] = -1;
    }
    ~Pipe()
    {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    QByteArray read() const
    {
        char buffer[4096];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        return n > 0 ? QByteArray(buffer, n) : QByteArray();
    }
};

} // namespace

class SystemLogTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QByteArray path(const char *name) const { return QFile::encodeName(m_dir.filePath(QLatin1String(name))); }

private Q_SLOTS:
    void aLoggerListensOnlyWhileItsSocketAccepts()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(!SystemLog::loggerListens(path("missing")));
        QVERIFY(!SystemLog::loggerListens(QByteArray(200, 'x')));

        BoundSocket datagram(path("dgram"), SOCK_DGRAM);
        QVERIFY(datagram.isBound());
        QVERIFY(SystemLog::loggerListens(path("dgram")));

        BoundSocket stream(path("stream"), SOCK_STREAM);
        QVERIFY(stream.isBound());
        QVERIFY(SystemLog::loggerListens(path("stream")));

        // The socket file outlives the logger that made it.
        datagram.close();
        QVERIFY(QFile::exists(QFile::decodeName(path("dgram"))));
        QVERIFY(!SystemLog::loggerListens(path("dgram")));
    }

    void linesGoToStderrWhenNoLoggerListens()
    {
        Pipe echo;
        QVERIFY(echo.fds[1] >= 0);
        SystemLog::writeTo(
            SystemLog::Level::warning, QStringLiteral("Nobody listens: ü"), path("missing"), echo.fds[1]);
        const QByteArray expected = "lumatrope[" + QByteArray::number(qint64(::getpid()))
            + "]: warning: Nobody listens: " + QByteArray("\xc3\xbc") + "\n";
        QCOMPARE(echo.read(), expected);

        BoundSocket logger(path("log"), SOCK_DGRAM);
        QVERIFY(logger.isBound());
        SystemLog::writeTo(SystemLog::Level::error, QStringLiteral("Heard by the logger"), path("log"), echo.fds[1]);
        QCOMPARE(echo.read(), QByteArray());
    }

    void echoLinesNameTheirLevel_data()
    {
        QTest::addColumn<SystemLog::Level>("level");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("info") << SystemLog::Level::info << QByteArray("info");
        QTest::newRow("notice") << SystemLog::Level::notice << QByteArray("notice");
        QTest::newRow("warning") << SystemLog::Level::warning << QByteArray("warning");
        QTest::newRow("error") << SystemLog::Level::error << QByteArray("error");
    }

    void echoLinesNameTheirLevel()
    {
        QFETCH(SystemLog::Level, level);
        QFETCH(QByteArray, name);
        // A message that looks like a format stays as it is.
        QCOMPARE(SystemLog::echoLine(level, QStringLiteral("%s %n")),
            "lumatrope[" + QByteArray::number(qint64(::getpid())) + "]: " + name + ": %s %n\n");
    }
};

QTEST_GUILESS_MAIN(SystemLogTest)
#include "tst_systemlog.moc"
