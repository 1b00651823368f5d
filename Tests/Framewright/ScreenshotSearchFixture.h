#pragma once

// A search controller on a model folder, recogniser and opener of the test's own: the stand-in
// recognition program, a model store with two small files, and an opener that records each address.

#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Search/LocalScreenshotSearchController.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Search/ScreenshotSearchQuery.h"
#include "FramewrightSearch/LoopbackHttpsServer.h"
#include "FramewrightSearch/Recognizer/LocalScreenshotRecognizer.h"
#include "FramewrightSearch/Runner/RecognitionTurns.h"
#include "FramewrightSearch/StandInProgram.h"
#include "FramewrightSearch/Store/SearchModelStore.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

// Two small model files on a loopback server of the test's own, with its authority.
struct ModelServer
{
    TestAuthority authority;
    LoopbackHttpsServer server { authority.serverConfiguration() };
    QByteArray model = QByteArray(200000, 'm');
    QByteArray projector = QByteArray(90000, 'p');

    ModelStoreSetup setup(LoopbackHttpsServer::Route::Ending ending)
    {
        ModelStoreSetup store;
        store.files = { { QStringLiteral("model.gguf"), model.size(), hash(model) },
            { QStringLiteral("projector.gguf"), projector.size(), hash(projector) } };
        store.hub = server.base();
        store.connection.authorities = authority.authority();
        store.connection.stallTimeout = std::chrono::seconds(20);
        server.route(store.url(store.files.at(0)).path(), { 200, model, {}, ending });
        server.route(
            store.url(store.files.at(1)).path(), { 200, projector, {}, LoopbackHttpsServer::Route::Ending::whole });
        return store;
    }
    static QString hash(const QByteArray &bytes)
    {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }
};

struct ScreenshotSearchOptions
{
    bool installed = true;
    ModelStoreSetup store; // root and revision are filled in; hub, files and connection may be given
    std::chrono::milliseconds timeout { std::chrono::seconds(20) };
    // The address goes to the desktop's opener (QDesktopServices), as in the program, instead of a list.
    bool desktopOpener = false;
    // Whether the engine program is where the recogniser looks for it.
    bool engine = true;
};

class ScreenshotSearchFixture
{
    // The fixture's own store and recogniser.
    struct Engines : SearchEngineSource
    {
        ScreenshotSearchFixture &fixture;
        explicit Engines(ScreenshotSearchFixture &owner) : fixture(owner) { }
        SearchModelStore &modelStore() override { return *fixture.store; }
        LocalScreenshotRecognizer &recognizer() override { return *fixture.recognizer; }
    };
    // The addresses go to `opened` (or to the desktop's opener); the motion follows `reduceMotion`.
    struct Desktop : SearchDesktop
    {
        ScreenshotSearchFixture &fixture;
        bool desktopOpener;
        Desktop(ScreenshotSearchFixture &owner, bool realOpener) : fixture(owner), desktopOpener(realOpener) { }
        bool openUrl(const QUrl &url) override
        {
            if (desktopOpener)
                return QDesktopServices::openUrl(url);
            if (fixture.openerWorks)
                fixture.opened.append(url);
            return fixture.openerWorks;
        }
        bool reduceMotion() override { return fixture.reduceMotion; }
    };

public:
    QTemporaryDir folder;
    StandInProgram standIn;
    PreferencesStore preferences { folder.filePath(QStringLiteral("preferences.json")) };
    RecognitionTurns turns;
    std::unique_ptr<SearchModelStore> store;
    std::unique_ptr<LocalScreenshotRecognizer> recognizer;
    std::unique_ptr<LocalScreenshotSearchController> controller;
    QList<QUrl> opened;
    bool openerWorks = true;
    bool reduceMotion = true;

    explicit ScreenshotSearchFixture(const ScreenshotSearchOptions &options = ScreenshotSearchOptions())
    {
        ModelStoreSetup setup = options.store;
        setup.root = folder.filePath(QStringLiteral("models"));
        setup.revision = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
        setup.directoryName = QStringLiteral("model-0123456789ab");
        if (setup.files.isEmpty())
            setup.files = { { QStringLiteral("model.gguf"), 4096, QString(64, QLatin1Char('0')) },
                { QStringLiteral("projector.gguf"), 2048, QString(64, QLatin1Char('0')) } };
        if (options.installed)
            layOut(setup);
        store = std::make_unique<SearchModelStore>(setup);

        RecognizerSetup recognition;
        recognition.program
            = options.engine ? standIn.program() : folder.filePath(QStringLiteral("runtime/llama-mtmd-cli"));
        recognition.runtimeFolder = standIn.folder();
        recognition.temporaryFolder = folder.path();
        recognition.turns = &turns;
        recognition.threads = 2;
        recognition.timeout = options.timeout;
        recognition.killDelay = std::chrono::milliseconds(200);
        recognizer = std::make_unique<LocalScreenshotRecognizer>(recognition);

        controller = std::make_unique<LocalScreenshotSearchController>(
            std::make_shared<Engines>(*this), std::make_unique<Desktop>(*this, options.desktopOpener), preferences);
        standIn.behave(QStringLiteral("answer"), QStringLiteral("{\"query\":\"striped lorikeet\"}"));
    }

    ~ScreenshotSearchFixture()
    {
        controller.reset();
        recognizer.reset();
    }

    // The model folder as the store leaves it after an install: the files at their sizes, and the
    // marker of the revision (the files are sparse: only their sizes are checked).
    static void layOut(const ModelStoreSetup &setup)
    {
        const QString directory = QDir(setup.root).filePath(setup.directoryName);
        QDir().mkpath(directory);
        for (const SearchModelFile &file : setup.files) {
            QFile out(QDir(directory).filePath(file.name));
            if (out.open(QIODevice::WriteOnly))
                out.resize(file.bytes);
        }
        QFile marker(QDir(directory).filePath(QStringLiteral("verified-revision")));
        if (marker.open(QIODevice::WriteOnly))
            marker.write(setup.revision.toUtf8());
    }

    static QImage picture()
    {
        QImage image(320, 200, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(x % 256, (y * 3) % 256, (x * y) % 256));
        return image;
    }

    static QUrl address(const QString &words, ScreenshotSearchProvider provider = ScreenshotSearchProvider::google)
    {
        return ScreenshotSearchQuery::validating(words)->url(provider);
    }

    bool panelShown() const { return controller->panel() && controller->panel()->isVisible(); }
};
