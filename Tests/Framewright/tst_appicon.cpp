#include "Framewright/Design/AppIcon.h"
#include "Support/IsolatedEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QWidget>

// The program's icon: drawn at every size of the icon theme in the build tree, named by the desktop
// entries, copied where the desktop finds it by the per-user install, and every window's icon.
class AppIconTest : public QObject
{
    Q_OBJECT

private:
    static QString buildShare() { return QStringLiteral(FW_BINARY_DIR "/share"); }

    // The value of Icon= in a desktop entry, or an empty string.
    static QString iconName(const QString &entryPath)
    {
        QFile entry(entryPath);
        if (!entry.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        for (const QByteArray &line : entry.readAll().split('\n')) {
            if (line.startsWith("Icon="))
                return QString::fromUtf8(line.mid(5)).trimmed();
        }
        return {};
    }

    // Whether the picture is not blank: some pixel in its middle is opaque.
    static bool drawn(const QImage &image)
    {
        const QPoint middle(image.width() / 2, image.height() / 2);
        return qAlpha(image.pixel(middle)) == 255;
    }

    // That the theme folder holds the named icon at every size and as the SVG, each a real picture.
    static void checkTheme(const QString &hicolor, const QString &name)
    {
        for (const int side : AppIcon::sizes()) {
            const QString path = QStringLiteral("%1/%2x%2/apps/%3.png").arg(hicolor).arg(side).arg(name);
            const QImage image(path);
            QVERIFY2(!image.isNull(), qPrintable(path));
            QCOMPARE(image.size(), QSize(side, side));
            QVERIFY2(drawn(image), qPrintable(path));
        }
        const QString svg = QStringLiteral("%1/scalable/apps/%2.svg").arg(hicolor, name);
        QVERIFY2(QFile::exists(svg), qPrintable(svg));
    }

private Q_SLOTS:
    void theBuildTreeHoldsTheIconTheDesktopEntryNames()
    {
        const QString name = iconName(buildShare() + QStringLiteral("/applications/lumatrope.desktop"));
        QCOMPARE(name, QStringLiteral("lumatrope"));
        checkTheme(buildShare() + QStringLiteral("/icons/hicolor"), name);
    }

    // scripts/install-user-copy over a release that carries the icon theme: the entry it writes names an
    // icon that is in the user's own icon theme folder afterwards.
    void theUserCopysEntryNamesAnIconThatExists()
    {
        IsolatedEnvironment isolated;
        const QString release = isolated.root() + QStringLiteral("/release");
        QVERIFY(QDir().mkpath(release + QStringLiteral("/bin")));
        QFile program(release + QStringLiteral("/bin/lumatrope"));
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\necho 'Lumatrope 1.2.3'\n");
        program.close();
        QVERIFY(program.setPermissions(program.permissions() | QFileDevice::ExeOwner));
        QVERIFY(QDir().mkpath(release + QStringLiteral("/share")));
        QProcess copy;
        copy.start(QStringLiteral("cp"),
            { QStringLiteral("-R"), buildShare() + QStringLiteral("/icons"), release + QStringLiteral("/share/") });
        QVERIFY(copy.waitForFinished() && copy.exitCode() == 0);

        QProcess install;
        install.setProcessChannelMode(QProcess::ForwardedChannels);
        install.start(QStringLiteral(FW_SOURCE_DIR "/scripts/install-user-copy"), { release, QStringLiteral("1.2.3") });
        QVERIFY(install.waitForFinished(30000));
        QCOMPARE(install.exitCode(), 0);

        const QString name = iconName(isolated.dataHome() + QStringLiteral("/applications/lumatrope.desktop"));
        QCOMPARE(name, QStringLiteral("lumatrope"));
        checkTheme(isolated.dataHome() + QStringLiteral("/icons/hicolor"), name);
    }

    void theProgramsIconIsDrawnAtEverySize()
    {
        const QIcon icon = AppIcon::icon();
        QVERIFY(!icon.isNull());
        for (const int side : AppIcon::sizes()) {
            const QImage image = icon.pixmap(side, side).toImage();
            QCOMPARE(image.size(), QSize(side, side));
            QVERIFY2(drawn(image), qPrintable(QString::number(side)));
        }
    }

    void everyWindowShowsIt()
    {
        AppIcon::install();
        QVERIFY(!QApplication::windowIcon().isNull());
        QWidget window;
        QVERIFY(!window.windowIcon().isNull());
        QVERIFY(drawn(window.windowIcon().pixmap(32, 32).toImage()));
    }
};

QTEST_MAIN(AppIconTest)
#include "tst_appicon.moc"
