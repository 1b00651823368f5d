#include "Framewright/Updates/SelfUpdateController.h"
#include "Framewright/Updates/UpdateWindow.h"
#include "Platform/Updates/Updater.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

class QuietUpdater : public Updater
{
public:
    QStringList calls;
    QuietUpdater() : Updater(UpdaterSettings {}) { }
    void check() override { calls.append(QStringLiteral("check")); }
    void download(const UpdateFeedItem &) override { calls.append(QStringLiteral("download")); }
    void cancel() override { calls.append(QStringLiteral("cancel")); }
    QString install(const QString &) override
    {
        calls.append(QStringLiteral("install"));
        return {};
    }
    void fetchNotes(const UpdateFeedItem &) override { }
};

UpdateFeedItem offered()
{
    UpdateFeedItem item;
    item.version = QStringLiteral("2.4.0");
    item.architecture = QStringLiteral("x86_64");
    item.length = 12'300'000;
    return item;
}

QString labelText(QWidget *window, const char *name)
{
    const auto *label = window ? window->findChild<QLabel *>(QString::fromLatin1(name)) : nullptr;
    return label && label->isVisible() ? label->text() : QString();
}

} // namespace

class tst_UpdateWindow : public QObject
{
    Q_OBJECT

private slots:
    void followsTheUpdate();
    void closingLeavesTheUpdateOffered();
    void downloadText();
};

void tst_UpdateWindow::followsTheUpdate()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    auto owned = std::make_unique<QuietUpdater>();
    QuietUpdater *updater = owned.get();
    SelfUpdateController controller(std::move(owned), QStringLiteral("2.3.1"));
    controller.setQuit([] { return false; });
    auto *window = new UpdateWindow(controller);

    window->show();
    QVERIFY(!window->window()); // nothing known yet
    controller.checkForUpdates();
    emit updater->found(offered());
    QVERIFY(window->window() && window->window()->isVisible());
    QCOMPARE(labelText(window->window(), "headline"), QStringLiteral("Lumatrope 2.4 is available"));
    emit updater->progress(3'400'000, 12'300'000);
    QTRY_COMPARE(labelText(window->window(), "downloadText"), QStringLiteral("Downloading… 3.4 of 12.3 MB"));
    emit updater->ready(offered());
    QTRY_COMPARE(labelText(window->window(), "headline"), QStringLiteral("Lumatrope 2.4 is ready"));
    QVERIFY(labelText(window->window(), "versionLine").startsWith(QStringLiteral("You have 2.3.1  →  2.4.0")));
    window->window()->findChild<QPushButton *>(QStringLiteral("install"))->click();
    QCOMPARE(controller.state().stage, UpdateController::Stage::installing);
    QTRY_COMPARE(labelText(window->window(), "headline"), QStringLiteral("Installing Lumatrope 2.4"));
    QVERIFY(updater->calls.contains(QStringLiteral("install")));

    // Falling back to idle closes it.
    controller.reset();
    QTRY_VERIFY(!window->window());
}

void tst_UpdateWindow::closingLeavesTheUpdateOffered()
{
    auto owned = std::make_unique<QuietUpdater>();
    QuietUpdater *updater = owned.get();
    SelfUpdateController controller(std::move(owned), QStringLiteral("2.3.1"));
    controller.setAutomaticallyDownloads(false);
    auto *window = new UpdateWindow(controller);
    emit updater->found(offered());
    QCOMPARE(controller.state().stage, UpdateController::Stage::available);
    controller.checkForUpdates(); // an update is known: the window opens
    QVERIFY(window->window());
    window->window()->close();
    QTRY_VERIFY(!window->window());
    QCOMPARE(controller.state().stage, UpdateController::Stage::available);
    QCOMPARE(updater->calls, QStringList {});
}

void tst_UpdateWindow::downloadText()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(UpdateWindow::downloadText(3'400'000, 12'300'000), QStringLiteral("Downloading… 3,4 of 12,3 MB"));
    QCOMPARE(UpdateWindow::downloadText(5, 0), QStringLiteral("Downloading…"));
    QLocale::setDefault(QLocale::c());
}

QTEST_MAIN(tst_UpdateWindow)
#include "tst_updatewindow.moc"
