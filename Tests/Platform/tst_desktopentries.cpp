/*
 * Checks how desktop entry files are read and how a window is matched to one. The parsing tests
 * hand literal text to DesktopEntryFormat and compare the fields of the result. The lookup test
 * writes real files below two temporary directories, a user one and a system one, and puts
 * instance and class names to a single DesktopApplicationIndex over both. The helpers at the top
 * build the entry text and put it on disk.
 */
#include "Platform/Desktop/DesktopApplicationIndex.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Creates missing parent directories first, so a path such as vendor/tool.desktop needs no
// preparation. The file is closed when f goes out of scope, so the content is complete before the
// caller's next statement.
void write(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// The extra lines land after Exec in the same group and must bring their own line ends. A key
// repeated there is therefore the second of its name, which the "first key wins" row relies on.
QByteArray app(const QByteArray &name, const QByteArray &extra = {})
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true\n" + extra;
}

} // namespace

class DesktopEntriesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void localeSuffixes_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("suffixes");
        // The encoding is dropped and the rest runs from most to least specific. The modifier with
        // the bare language still comes before the language alone.
        QTest::newRow("full") << "de_DE.UTF-8@euro" << QStringList { "de_DE@euro", "de_DE", "de@euro", "de" };
        QTest::newRow("country") << "pt_BR.UTF-8" << QStringList { "pt_BR", "pt" };
        QTest::newRow("language") << "fr" << QStringList { "fr" };
        // The C locale asks for no translation, so it gives no suffixes, just like an unset
        // locale.
        QTest::newRow("C") << "C.UTF-8" << QStringList {};
        QTest::newRow("unset") << "" << QStringList {};
    }
    void localeSuffixes()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, suffixes);
        QCOMPARE(DesktopEntryFormat::localeSuffixes(locale), suffixes);
    }

    void parsing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name"); // empty: no entry
        QTest::addColumn<QString>("wmClass");
        const QStringList de { "de_DE", "de" };
        QTest::newRow("plain") << app("Editor", "StartupWMClass=editor-main\n") << "Editor"
                               << "editor-main";
        QTest::newRow("localised") << app("Editor", "Name[de]=Bearbeiter\nName[fr]=Éditeur\n") << "Bearbeiter"
                                   << "";
        // The order of the suffix list decides, not the order in the file: Name[de] stands first
        // here, but de_DE is asked for first.
        QTest::newRow("country before language")
            << app("Editor", "Name[de]=Bearbeiter\nName[de_DE]=Textbearbeiter\n") << "Textbearbeiter"
            << "";
        QTest::newRow("escapes") << app("Two\\sWords\\\\") << "Two Words\\"
                                 << "";
        QTest::newRow("first key wins") << app("First", "Name=Second\n") << "First"
                                        << "";
        // The action's Name comes before the main one, so a parser that took the first Name
        // without regard to its group would answer "Action".
        QTest::newRow("other groups ignored")
            << QByteArray("[Desktop Action new]\nName=Action\n[Desktop Entry]\nType=Application\nName=Main\n") << "Main"
            << "";
        QTest::newRow("comments and blanks")
            << QByteArray("# hello\n\n[Desktop Entry]\n  Type = Application\nName= Spaced \n") << "Spaced"
            << "";
        // A hidden entry yields no entry at all, not one with a flag for callers to check.
        QTest::newRow("hidden") << app("Gone", "Hidden=true\n") << ""
                                << "";
        QTest::newRow("link") << QByteArray("[Desktop Entry]\nType=Link\nName=Site\nURL=x\n") << ""
                              << "";
        QTest::newRow("no name") << QByteArray("[Desktop Entry]\nType=Application\n") << ""
                                 << "";
        QTest::newRow("not an entry") << QByteArray("\x89PNG\r\n") << ""
                                      << "";
    }
    // An empty expected name means that parse must return nothing. The id is not in the content;
    // it has to come through from the argument.
    void parsing()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QFETCH(QString, wmClass);
        const auto entry = DesktopEntryFormat::parse(content, QStringLiteral("id"), { "de_DE", "de" });
        QCOMPARE(entry.has_value(), !name.isEmpty());
        if (entry) {
            QCOMPARE(entry->name, name);
            QCOMPARE(entry->startupWMClass, wmClass);
            QCOMPARE(entry->id, QStringLiteral("id"));
        }
    }

    // The suffix goes and a directory separator becomes a dash, while dots inside the name stay.
    void ids()
    {
        QCOMPARE(DesktopEntryFormat::idForRelativePath("org.kde.kate.desktop"), QStringLiteral("org.kde.kate"));
        QCOMPARE(DesktopEntryFormat::idForRelativePath("kde4/okular.desktop"), QStringLiteral("kde4-okular"));
    }

    void lookup()
    {
        QTemporaryDir user, system;
        const QString userApps = user.path() + "/applications";
        const QString systemApps = system.path() + "/applications";
        write(systemApps + "/org.example.Viewer.desktop", app("Viewer"));
        write(systemApps + "/xterm.desktop", app("XTerm Terminal"));
        write(systemApps + "/big-app.desktop", app("Big App", "StartupWMClass=BigWindow\n"));
        write(systemApps + "/bigwindow.desktop", app("Impostor"));
        write(systemApps + "/vendor/tool.desktop", app("Vendor Tool"));
        write(systemApps + "/shadowed.desktop", app("System Copy"));
        write(userApps + "/shadowed.desktop", app("User Copy"));
        write(systemApps + "/removed.desktop", app("Removed"));
        // The user's hidden file has the same id as the system's visible one and must mask it, not
        // merely be skipped.
        write(userApps + "/removed.desktop", app("Removed", "Hidden=true\n"));

        DesktopApplicationIndex index({ userApps, systemApps }, {});
        // Turns "no entry" into an empty name, so that hits and misses can be compared alike.
        auto nameOf = [&](const QString &instance, const QString &cls) {
            const auto e = index.find(instance, cls);
            return e ? e->name : QString();
        };
        // StartupWMClass comes before a file named like the class.
        QCOMPARE(nameOf("bigwindow", "BigWindow"), QStringLiteral("Big App"));
        QCOMPARE(nameOf("xterm", "XTerm"), QStringLiteral("XTerm Terminal"));
        QCOMPARE(index.find("xterm", "XTerm")->id, QStringLiteral("xterm"));
        // Neither name is the whole id org.example.Viewer, yet the entry has to be found.
        QCOMPARE(nameOf("viewer", "Viewer"), QStringLiteral("Viewer"));
        // The id comes from the path vendor/tool.desktop, and the instance name alone is enough
        // when the class is empty.
        QCOMPARE(nameOf("vendor-tool", ""), QStringLiteral("Vendor Tool"));
        // The user directory is first in the list given to the index, so its copy wins.
        QCOMPARE(nameOf("shadowed", "Shadowed"), QStringLiteral("User Copy"));
        QCOMPARE(nameOf("removed", "Removed"), QString());
        QCOMPARE(nameOf("nothing", "Nothing"), QString());
        // Two empty names must not match some entry whose own StartupWMClass is empty.
        QCOMPARE(nameOf("", ""), QString());

        // A file installed later is found without a new index.
        write(userApps + "/late.desktop", app("Late Arrival"));
        QCOMPARE(nameOf("late", "Late"), QStringLiteral("Late Arrival"));
    }
};

QTEST_GUILESS_MAIN(DesktopEntriesTest)
#include "tst_desktopentries.moc"
