#include "Support/ProgramDriver.h"

#include <QColor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <cmath>
#include <csignal>

using namespace ProgramDriver;

// The tray icon on a panel that shows StatusNotifierItems (Plasma, swaybar, GNOME's AppIndicator
// extension), whose colour the program cannot know: the icon's pixels, read over D-Bus as such a
// panel reads them, stand out against a dark panel and against a light one. The panel is
// fw-sni-watcher, the tests' watcher and host: the session's own where it runs one, else started here.
namespace {

struct ItemPixmap
{
    int width = 0;
    int height = 0;
    QByteArray argb; // ARGB32 in network byte order
};

const QDBusArgument &operator>>(const QDBusArgument &argument, ItemPixmap &pixmap)
{
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.argb;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const ItemPixmap &pixmap)
{
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.argb;
    argument.endStructure();
    return argument;
}

double luminance(const QColor &color)
{
    const auto channel = [](double value) {
        value /= 255.0;
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.red()) + 0.7152 * channel(color.green()) + 0.0722 * channel(color.blue());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

Q_DECLARE_METATYPE(ItemPixmap)

class StatusNotifierIconTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;
    QProcess m_watcher;

    static QDBusConnection bus() { return QDBusConnection::sessionBus(); }

    static QString watcherProgram()
    {
        const QString named = qEnvironmentVariable("FW_SNI_WATCHER");
        return named.isEmpty() ? QStringLiteral(FW_SNI_WATCHER_PROGRAM) : named;
    }

    static QVariant property(
        const QString &service, const QString &path, const QString &interfaceName, const QString &name)
    {
        QDBusMessage get = QDBusMessage::createMethodCall(
            service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << interfaceName << name;
        const QDBusMessage reply = bus().call(get, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().first().value<QDBusVariant>().variant();
    }

    // The program's item, as the watcher lists it: "<bus name><object path>", the bus name the
    // program's own.
    QString programItem() const
    {
        const QStringList items
            = property(QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
                QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("RegisteredStatusNotifierItems"))
                  .toStringList();
        for (const QString &item : items) {
            const QString service = item.left(item.indexOf(QLatin1Char('/')));
            if (bus().interface()->servicePid(service).value() == uint(m_program.processId()))
                return item;
        }
        return {};
    }

    static QImage largest(const QList<ItemPixmap> &pixmaps)
    {
        const ItemPixmap *best = nullptr;
        for (const ItemPixmap &pixmap : pixmaps) {
            if (pixmap.argb.size() == qsizetype(pixmap.width) * pixmap.height * 4
                && (!best || pixmap.width > best->width))
                best = &pixmap;
        }
        if (!best)
            return {};
        QImage image(best->width, best->height, QImage::Format_ARGB32);
        const auto *bytes = reinterpret_cast<const uchar *>(best->argb.constData());
        for (int y = 0; y < best->height; ++y) {
            for (int x = 0; x < best->width; ++x) {
                const uchar *p = bytes + (qsizetype(y) * best->width + x) * 4;
                image.setPixel(x, y, qRgba(p[1], p[2], p[3], p[0]));
            }
        }
        return image;
    }

    // Pixels of the icon, drawn on the panel, that stand out from it by 3 : 1 or more, and the pixels
    // the icon covers at all.
    static std::pair<int, int> legible(const QImage &icon, const QColor &panel)
    {
        int standing = 0;
        int covered = 0;
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x) {
                const QRgb pixel = icon.pixel(x, y);
                const double alpha = qAlpha(pixel) / 255.0;
                if (alpha < 0.5)
                    continue;
                ++covered;
                const QColor shown(int(std::lround(qRed(pixel) * alpha + panel.red() * (1 - alpha))),
                    int(std::lround(qGreen(pixel) * alpha + panel.green() * (1 - alpha))),
                    int(std::lround(qBlue(pixel) * alpha + panel.blue() * (1 - alpha))));
                if (contrast(shown, panel) >= 3.0)
                    ++standing;
            }
        }
        return { standing, covered };
    }

private Q_SLOTS:
    void initTestCase()
    {
        qDBusRegisterMetaType<ItemPixmap>();
        qDBusRegisterMetaType<QList<ItemPixmap>>();
        QVERIFY(markSetupShown());
        if (!bus().interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")).value()) {
            m_watcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            m_watcher.start(watcherProgram(), { QStringLiteral("--print") });
            QVERIFY2(m_watcher.waitForStarted(), qPrintable(watcherProgram()));
            QByteArray said;
            QTRY_VERIFY_WITH_TIMEOUT((said += m_watcher.readAllStandardOutput()).contains("ready\n"), 20000);
        }
    }

    void cleanup() { endProgram(m_program); }

    void cleanupTestCase()
    {
        if (m_watcher.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_watcher.processId()), SIGTERM);
            QVERIFY(m_watcher.waitForFinished(10000));
        }
    }

    void iconReadsOnDarkAndLightPanels()
    {
        QVERIFY(startProgram(m_program));
        QString item;
        QTRY_VERIFY_WITH_TIMEOUT(!(item = programItem()).isEmpty(), 30000);
        const qsizetype slash = item.indexOf(QLatin1Char('/'));
        const QString service = item.left(slash);
        const QString path = item.mid(slash);
        const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");

        const QString iconName = property(service, path, itemInterface, QStringLiteral("IconName")).toString();
        QList<ItemPixmap> pixmaps;
        const QVariant pixmapValue = property(service, path, itemInterface, QStringLiteral("IconPixmap"));
        if (pixmapValue.canConvert<QDBusArgument>())
            pixmaps = qdbus_cast<QList<ItemPixmap>>(pixmapValue.value<QDBusArgument>());
        // A themed name that a host would look up in its own theme is not ours to check; the pixels are.
        qInfo("item %s: IconName \"%s\", %d pixmaps", qPrintable(item), qPrintable(iconName), int(pixmaps.size()));
        const QImage icon = largest(pixmaps);
        QVERIFY2(!icon.isNull(), "the item offers no icon pixels");
        QVERIFY(icon.width() >= 16);

        struct Panel
        {
            const char *name;
            QColor colour;
        };
        for (const Panel &panel : { Panel { "dark", QColor(0x20, 0x20, 0x22) }, Panel { "black", Qt::black },
                 Panel { "light", QColor(0xF0, 0xF0, 0xF0) }, Panel { "white", Qt::white } }) {
            const auto [standing, covered] = legible(icon, panel.colour);
            qInfo("%s panel: %d of %d pixels stand out", panel.name, standing, covered);
            // A glyph drawn in one ink all but vanishes on a panel of its colour: none of its pixels do.
            QVERIFY2(covered > 0 && standing * 4 >= covered && standing >= icon.width(),
                qPrintable(
                    QStringLiteral("%1 panel: %2 of %3").arg(QLatin1String(panel.name)).arg(standing).arg(covered)));
        }
    }

    // A panel's watcher that is installed but hung (a panel stuck at login) neither holds the program's
    // start nor loses its icon: the icon is registered when the watcher answers again.
    void aHungWatcherHoldsNothingBack()
    {
        const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
        const uint watcherPid = bus().interface()->servicePid(watcherService).value();
        QVERIFY(watcherPid > 1);
        QCOMPARE(::kill(pid_t(watcherPid), SIGSTOP), 0);
        auto resume = qScopeGuard([watcherPid] { ::kill(pid_t(watcherPid), SIGCONT); });

        const QString probe = QDir::homePath() + QStringLiteral("/tray-stalls.txt");
        QFile::remove(probe);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("FRAMEWRIGHT_STALL_PROBE"), probe);
        m_program.setProcessEnvironment(environment);
        const qint64 started = monotonicNs();
        QVERIFY(startProgram(m_program, {}, true));
        // Running for real: its hot keys are held, and it has found that the watcher does not answer.
        QTRY_VERIFY_WITH_TIMEOUT(fullScreenKeyIsGrabbed(), 60000);
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += m_program.readAll()).contains("status icon service does not answer"), 30000);
        const double longest = longestStallMs(stalls(probe), started, monotonicNs());
        QVERIFY2(longest < 3000, qPrintable(QStringLiteral("the GUI thread stalled %1 ms").arg(longest)));

        resume.dismiss();
        QCOMPARE(::kill(pid_t(watcherPid), SIGCONT), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!programItem().isEmpty(), 30000);
    }
};

QTEST_MAIN(StatusNotifierIconTest)
#include "tst_statusnotifiericon_desktop.moc"
