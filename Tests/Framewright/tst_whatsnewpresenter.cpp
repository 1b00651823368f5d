#include "Framewright/Updates/WhatsNewPresenter.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Support/IsolatedEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class tst_WhatsNewPresenter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void launchDecision_data();
    void launchDecision();
    void notesAreShownAsPlainText();
    void helpMenuShowsTheRunningRelease();

private:
    void writeNotes(const QString &version, const QByteArray &features, const QByteArray &fixes = "[]");
    QStringList labels() const;

    std::unique_ptr<IsolatedEnvironment> m_environment;
    std::unique_ptr<QTemporaryDir> m_resources;
    std::unique_ptr<PreferencesStore> m_preferences;
};

void tst_WhatsNewPresenter::init()
{
    m_environment = std::make_unique<IsolatedEnvironment>();
    m_resources = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(m_resources->filePath(QStringLiteral("ReleaseNotes"))));
    m_preferences
        = std::make_unique<PreferencesStore>(m_environment->configHome() + QStringLiteral("/preferences.json"));
    writeNotes(QStringLiteral("2.2.0"), R"([{"title":"Old","detail":"old"}])");
    writeNotes(QStringLiteral("2.3.0"), R"([{"title":"Middle","detail":"m"}])", R"(["Fix three"])");
    writeNotes(QStringLiteral("2.4.0"), R"([{"title":"Newest","detail":"n"}])", R"(["Fix four"])");
    writeNotes(QStringLiteral("2.5.0"), R"([{"title":"Future","detail":"f"}])");
    QFile broken(m_resources->filePath(QStringLiteral("ReleaseNotes/broken.json")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("{");
}

void tst_WhatsNewPresenter::cleanup()
{
    // In this order: each object lives in the folder of the one made before it.
    m_preferences.reset();
    m_resources.reset();
    m_environment.reset();
}

void tst_WhatsNewPresenter::writeNotes(const QString &version, const QByteArray &features, const QByteArray &fixes)
{
    QFile file(m_resources->filePath(QStringLiteral("ReleaseNotes/%1.json").arg(version)));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"version":")" + version.toUtf8() + R"(","date":"2026-03-12","new":)" + features + R"(,"fixed":)"
        + fixes + "}");
}

QStringList tst_WhatsNewPresenter::labels() const
{
    QStringList texts;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() != u"WhatsNewWindow" || !window->isVisible())
            continue;
        for (const QLabel *label : window->findChildren<QLabel *>())
            texts.append(label->text());
    }
    return texts;
}

void tst_WhatsNewPresenter::launchDecision_data()
{
    QTest::addColumn<QVariant>("lastSeen");
    QTest::addColumn<bool>("setupShown");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("updated from 2.2") << QVariant(QStringLiteral(
        "2.2.0")) << true << QStringList { "Lumatrope 2.4 · 12 March", "Newest", "Middle", "Fix four", "Fix three" };
    QTest::newRow("first run") << QVariant() << false << QStringList {};
    QTest::newRow("set up before the key existed") << QVariant() << true << QStringList { "Newest", "Middle", "Old" };
    QTest::newRow("same version") << QVariant(QStringLiteral("2.4.0")) << true << QStringList {};
    QTest::newRow("a downgrade") << QVariant(QStringLiteral("2.5.0")) << true << QStringList {};
}

void tst_WhatsNewPresenter::launchDecision()
{
    QFETCH(QVariant, lastSeen);
    QFETCH(bool, setupShown);
    QFETCH(QStringList, shown);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    if (lastSeen.isValid())
        m_preferences->set(QStringLiteral("whatsNewLastSeenVersion"), lastSeen);
    m_preferences->set(QStringLiteral("setupShown"), setupShown);

    WhatsNewPresenter presenter(*m_preferences, m_resources->path(), QStringLiteral("2.4.0"));
    presenter.showIfNeeded();
    QCOMPARE(m_preferences->value(QStringLiteral("whatsNewLastSeenVersion")).toString(), QStringLiteral("2.4.0"));
    const QStringList texts = labels();
    QCOMPARE(bool(presenter.window()), !shown.isEmpty());
    qsizetype at = -1;
    for (const QString &text : shown) {
        const qsizetype found = texts.indexOf(text, at + 1);
        QVERIFY2(found > at, qPrintable(text + QStringLiteral(" in ") + texts.join(u'|')));
        at = found;
    }
    QVERIFY(!texts.contains(QStringLiteral("Future")));
    if (presenter.window()) {
        // Continue closes it; the next launch shows nothing.
        presenter.window()->findChild<QPushButton *>()->click();
        QTRY_VERIFY(!presenter.window());
    }
    WhatsNewPresenter next(*m_preferences, m_resources->path(), QStringLiteral("2.4.0"));
    next.showIfNeeded();
    QVERIFY(!next.window());
}

void tst_WhatsNewPresenter::notesAreShownAsPlainText()
{
    writeNotes(
        QStringLiteral("2.4.1"), R"([{"title":"<b>Bold</b>","detail":"<img src='x'>","picture":"../../secret"}])");
    WhatsNewPresenter presenter(*m_preferences, m_resources->path(), QStringLiteral("2.4.1"));
    presenter.show();
    QVERIFY(presenter.window());
    for (const QLabel *label : presenter.window()->findChildren<QLabel *>()) {
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(label->pixmap().isNull());
    }
    QVERIFY(labels().contains(QStringLiteral("<b>Bold</b>")));
}

void tst_WhatsNewPresenter::helpMenuShowsTheRunningRelease()
{
    WhatsNewPresenter presenter(*m_preferences, m_resources->path(), QStringLiteral("2.3.5"));
    presenter.show();
    QVERIFY(presenter.window());
    QVERIFY(labels().contains(QStringLiteral("Middle")));
    QVERIFY(!labels().contains(QStringLiteral("Newest")));
    presenter.window()->close();
}

QTEST_MAIN(tst_WhatsNewPresenter)
#include "tst_whatsnewpresenter.moc"
