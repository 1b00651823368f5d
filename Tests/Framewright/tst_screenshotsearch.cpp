#include "Framewright/Design/HUDButton.h"
#include "Framewright/Design/Intelligence.h"
#include "Framewright/Search/ScreenshotSearchHUD.h"
#include "Framewright/Search/SearchGlow.h"
#include "Framewright/Search/SearchOutcomes.h"
#include "Framewright/Search/SearchThumbnail.h"
#include "ScreenshotSearchFixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using Stage = ScreenshotSearchController::Stage;
using Purpose = ScreenshotSearchController::Purpose;
using Choice = ScreenshotSearchController::Choice;
using Outcome = ScreenshotSearchController::Outcome;

namespace {

// A search started on the fixture's controller, counting its ends.
struct Started
{
    QUuid id = QUuid::createUuid();
    // Shared with the callback handed to the controller, so the count stays valid even if that
    // callback runs after this object is gone. The tests declare the fixture first, so Started is
    // destroyed before the controller is.
    std::shared_ptr<int> finished = std::make_shared<int>(0);
    bool accepted = false;

    // The search starts inside the constructor, so the fixture must already be configured. A null
    // `given` keeps the generated id; a test passes its own when something else, such as a glow,
    // has to know the id beforehand.
    Started(ScreenshotSearchFixture &fixture, QWidget *presenting = nullptr, const QUuid &given = {})
    {
        if (!given.isNull())
            id = given;
        // search() returns whether it took the request, while the end is reported through the
        // callback. The two are kept apart because a refused search must return false and also
        // leave the count at 0.
        accepted = fixture.controller->search(
            ScreenshotSearchFixture::picture(), presenting, id, [count = finished] { ++*count; });
    }
};

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot
// named before the suffix, which then runs once per row, so fixtures are built inside the test
// functions and no state passes from row to row.
class TestScreenshotSearch : public QObject
{
    Q_OBJECT

private slots:
    // What a failed search leaves on the capture's views.
    void outcomeTable_data()
    {
        // Column names and types must agree with the QFETCH lines in outcomeTable(). The compiler
        // does not check this, so a mismatch shows up only when the test runs.
        QTest::addColumn<SearchFailure>("failure");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shortText");
        const QString nothing = QStringLiteral("Nothing recognised");
        const QString failed = QStringLiteral("Search failed");
        // Several causes share one wording: a refused answer, undecodable text, a recognition
        // failure and an exceeded output limit all read as nothing recognised. Giving one of them
        // its own message means changing its row here.
        QTest::newRow("refused answer") << SearchFailure::of(ScreenshotSearchQuery::Invalid::noSubject) << nothing
                                        << "No match";
        QTest::newRow("not JSON") << SearchFailure::decoding(QStringLiteral("x")) << nothing << "No match";
        QTest::newRow("recognition") << SearchFailure::of(LocalSearchError::recognition) << nothing << "No match";
        QTest::newRow("output limit") << SearchFailure::of(LocalSearchError::outputLimit) << nothing << "No match";
        QTest::newRow("download") << SearchFailure::of(LocalSearchError::download) << "Download failed"
                                  << "Failed";
        QTest::newRow("integrity") << SearchFailure::of(LocalSearchError::integrity) << "Download failed"
                                   << "Failed";
        QTest::newRow("timeout") << SearchFailure::of(LocalSearchError::timeout) << "Took too long"
                                 << "Too slow";
        QTest::newRow("busy") << SearchFailure::of(LocalSearchError::busy) << failed << "Failed";
        QTest::newRow("missing program") << SearchFailure::of(LocalSearchError::missingRuntime)
                                         << "Engine not installed"
                                         << "Missing";
        QTest::newRow("engine") << SearchFailure::of(LocalSearchError::engine) << failed << "Failed";
        // The system's own text, here "disk full", must not reach the capture's views; they get
        // the general message.
        QTest::newRow("system") << SearchFailure::system(QStringLiteral("disk full")) << failed << "Failed";
    }
    void outcomeTable()
    {
        QFETCH(SearchFailure, failure);
        QFETCH(QString, message);
        QFETCH(QString, shortText);
        const QUuid id = QUuid::createUuid();
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments. The id is part of the comparison, so an outcome tied to the wrong
        // capture fails too.
        QCOMPARE(SearchOutcomes::forFailure(failure, id), (Outcome { id, message, shortText }));
        // A browser failure can have no capture behind it, and the missing id must then be carried
        // through as nullopt. This check does not depend on the row.
        QCOMPARE(SearchOutcomes::browserFailed(std::nullopt),
            (Outcome { std::nullopt, QStringLiteral("No browser opened"), QStringLiteral("Failed") }));
    }

    void thumbnailBox_data()
    {
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QSize>("box");
        // A default QSize is invalid (-1 by -1). It and a size with a zero side have no usable
        // proportions, so the full 96 by 72 box is expected instead of a division by zero.
        QTest::newRow("none") << QSize() << QSize(96, 72);
        QTest::newRow("zero width") << QSize(0, 40) << QSize(96, 72);
        // Scaled to a width of 96, a 1000 by 10 picture would be about 1 pixel high, so the height
        // is held at 28. The tall strip is the counterpart: its width would be under 1 pixel and
        // is held at 36.
        QTest::newRow("wide strip") << QSize(1000, 10) << QSize(96, 28);
        QTest::newRow("tall strip") << QSize(10, 1000) << QSize(36, 72);
        // Small pictures are enlarged: 10 by 10 grows by 7.2 until its height reaches 72.
        QTest::newRow("square") << QSize(10, 10) << QSize(72, 72);
        QTest::newRow("4:3") << QSize(1600, 1200) << QSize(96, 72);
        // The width is the limit here: 96 / 1920 = 0.05, and 1080 × 0.05 = 54.
        QTest::newRow("16:9") << QSize(1920, 1080) << QSize(96, 54);
    }
    void thumbnailBox()
    {
        QFETCH(QSize, pixels);
        QFETCH(QSize, box);
        QCOMPARE(SearchThumbnail::fittedSize(pixels), box);
    }

    // Placement in Qt's space: centred, kept inside the area, right and top edges winning.
    void panelPlacement_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("centre");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("origin");
        // The area spans x from -20 to 1940 and y from -20 to 1100, the far edges being exclusive.
        // The expected origins below follow from these four numbers.
        const QRect area(-20, -20, 1960, 1120); // a 1920 × 1080 screen grown by 20
        // Half the size is taken off the centre: 960 - 242 = 718 and 540 - 100 = 440.
        QTest::newRow("centred") << area << QPoint(960, 540) << QSize(484, 200) << QPoint(718, 440);
        QTest::newRow("left edge") << area << QPoint(10, 540) << QSize(484, 200) << QPoint(-20, 440);
        // Centring would give x = 1910 - 242 = 1668, but the panel must end at 1940, so x becomes
        // 1940 - 484 = 1456.
        QTest::newRow("right edge") << area << QPoint(1910, 540) << QSize(484, 200) << QPoint(1456, 440);
        // Centring would give y = 970; ending at 1100 allows at most 1100 - 200 = 900.
        QTest::newRow("bottom edge") << area << QPoint(960, 1070) << QSize(484, 200) << QPoint(718, 900);
        // Both vertical limits cannot hold at once: fitting the bottom would need y = 1100 - 1400
        // = -300. The top limit has to be applied last, which brings y back to -20.
        QTest::newRow("taller than the area: top wins")
            << area << QPoint(960, 540) << QSize(484, 1400) << QPoint(718, -20);
        // Horizontally the order matters the other way: the left limit alone would give -20, but
        // the right edge must stay at 1940, so x ends at -460 and the left part hangs outside.
        QTest::newRow("wider than the area: right wins")
            << area << QPoint(960, 540) << QSize(2400, 200) << QPoint(1940 - 2400, 440);
        // An area that does not start near zero shows that the limits come from the area's own
        // edges. The centred origin already fits between x 1900 and 3220, so nothing is shifted.
        QTest::newRow("second screen") << QRect(1900, -20, 1320, 808) << QPoint(2560, 384) << QSize(484, 200)
                                       << QPoint(2318, 284);
    }
    void panelPlacement()
    {
        QFETCH(QRect, area);
        QFETCH(QPoint, centre);
        QFETCH(QSize, size);
        QFETCH(QPoint, origin);
        QCOMPARE(SearchOutcomes::panelOrigin(area, centre, size), origin);
    }

    // With the model installed no panel shows: the stand-in's words open with the chosen engine.
    void installedModelOpensResult_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<ScreenshotSearchProvider>("provider");
        // A null string marks the row where the preference is never written, as opposed to being
        // written with some value.
        QTest::newRow("absent") << QString() << ScreenshotSearchProvider::google;
        QTest::newRow("bing") << QStringLiteral("bing") << ScreenshotSearchProvider::bing;
        QTest::newRow("duckDuckGo") << QStringLiteral("duckDuckGo") << ScreenshotSearchProvider::duckDuckGo;
        // Stored names are matched with their exact case, so "Bing" is unknown and falls back to
        // Google just as a missing preference does.
        QTest::newRow("unknown") << QStringLiteral("Bing") << ScreenshotSearchProvider::google;
    }
    void installedModelOpensResult()
    {
        QFETCH(QString, engine);
        QFETCH(ScreenshotSearchProvider, provider);
        ScreenshotSearchFixture fixture;
        if (!engine.isNull())
            fixture.preferences.set(ScreenshotSearchProviders::defaultsKey, engine);
        // The words hold & and #, which would end the query parameter or begin a fragment if they
        // went into the address unescaped.
        fixture.standIn.behave(QStringLiteral("answer"), QStringLiteral("{\"query\":\"fish & chips #1\"}"));
        // The spy has to exist before the search starts, or the first of the two expected changes
        // would be missed.
        QSignalSpy searching(fixture.controller.get(), &ScreenshotSearchController::searchingChanged);
        Started started(fixture);
        QVERIFY(started.accepted);
        QVERIFY(fixture.controller->isSearching(started.id));
        QVERIFY(!fixture.controller->isSearching(QUuid::createUuid()));
        // A view without a capture asks with nullopt and must get false even while a search is
        // running.
        QVERIFY(!fixture.controller->isSearching(std::nullopt));
        // The answer comes from a program that has to be started first, so the limit is far longer
        // than the default wait, for the sake of slow machines.
        QTRY_COMPARE_WITH_TIMEOUT(*started.finished, 1, 15000);
        QVERIFY(!fixture.panelShown());
        QVERIFY(!fixture.controller->panel());
        QCOMPARE(fixture.opened,
            QList<QUrl> { ScreenshotSearchFixture::address(QStringLiteral("fish & chips #1"), provider) });
        // The comparison above uses an address built by the fixture and would not notice if both
        // sides left the ampersand unescaped. Looking for %26 checks the encoding independently.
        QVERIFY(fixture.opened.first().toString(QUrl::FullyEncoded).contains(QStringLiteral("%26")));
        QVERIFY(!fixture.controller->isSearching());
        // One change when the search begins and one when it ends; a further signal would make
        // views update for nothing.
        QCOMPARE(searching.size(), 2);
        QVERIFY(!fixture.controller->outcome(started.id));
        // Gives a mistaken second finish call time to arrive before the count is read again.
        QTest::qWait(50);
        QCOMPARE(*started.finished, 1);
    }

    // A refused call changes nothing and never finishes; a note preparation and a search exclude each other.
    void refusalsWhileBusy()
    {
        // The three options are whether the model is installed, the download source for the store,
        // and the time limit of a model run. Without the model the search stops at the offer and
        // stays busy for as long as the test needs.
        ScreenshotSearchFixture fixture(ScreenshotSearchOptions { false, {}, 20s });
        Started first(fixture);
        QVERIFY(first.accepted);
        // search() returns before the panel is up, so the event loop has to run before the offer
        // can be examined.
        QTRY_VERIFY(fixture.panelShown());
        QCOMPARE(fixture.controller->stage(), Stage::offer);
        const QImage image = fixture.controller->image();
        Started second(fixture);
        QVERIFY(!second.accepted);
        QCOMPARE(fixture.controller->sourceID(), std::optional<QUuid>(first.id));
        QCOMPARE(fixture.controller->image(), image);
        std::optional<ScreenshotSearchController::NoteReadiness> note;
        fixture.controller->prepareForNote(QUuid::createUuid(), QImage(8, 8, QImage::Format_RGB32), nullptr,
            [&note](const ScreenshotSearchController::NoteReadiness &readiness) { note = readiness; });
        // The refusal is reported before prepareForNote() returns, hence no waiting. A readiness
        // holds either a bool or a SearchFailure; false means the note does not go ahead, without
        // there being an error to show.
        QVERIFY(note && std::get<bool>(*note) == false);
        QCOMPARE(fixture.controller->purpose(), Purpose::search);

        fixture.controller->cancel();
        // Cancelling at the offer ends the search within the call, so the count can be read at
        // once. The refused search must still stand at 0.
        QCOMPARE(*first.finished, 1);
        QCOMPARE(*second.finished, 0);

        // And the other way round.
        const QUuid owner = QUuid::createUuid();
        // Cleared so that the checks below see only what the second preparation reports.
        note.reset();
        fixture.controller->prepareForNote(owner, ScreenshotSearchFixture::picture(), nullptr,
            [&note](const ScreenshotSearchController::NoteReadiness &readiness) { note = readiness; });
        // The offer is now waiting for an answer, so no readiness may have been reported yet.
        QVERIFY(!note);
        QCOMPARE(fixture.controller->purpose(), Purpose::note);
        Started during(fixture);
        QVERIFY(!during.accepted);
        fixture.controller->cancelNote(QUuid::createUuid()); // another owner: nothing
        QVERIFY(!note);
        fixture.controller->cancelNote(owner);
        QVERIFY(note && std::get<bool>(*note) == false);
        QVERIFY(!fixture.controller->panel());
    }

    // Cancel reaches every waiting point: the search ends once, quietly, with nothing opened.
    void cancelAtEachWaitingPoint_data()
    {
        QTest::addColumn<QString>("point");
        QTest::newRow("before it begins") << QStringLiteral("start");
        QTest::newRow("offer") << QStringLiteral("offer");
        QTest::newRow("words") << QStringLiteral("words");
        QTest::newRow("model run") << QStringLiteral("run");
        QTest::newRow("own download") << QStringLiteral("download");
        QTest::newRow("download elsewhere") << QStringLiteral("elsewhere");
        QTest::newRow("window closes") << QStringLiteral("close");
    }
    void cancelAtEachWaitingPoint()
    {
        QFETCH(QString, point);
        const bool needsServer = point == QLatin1String("download") || point == QLatin1String("elsewhere");
        std::unique_ptr<ModelServer> server;
        // The model is installed only for the "run" row, which must get past the offer. The other
        // rows need the model to be absent so that the search halts at a question or a download.
        ScreenshotSearchOptions options { point == QLatin1String("run"), {}, 20s };
        if (needsServer) {
            server = std::make_unique<ModelServer>();
            if (!server->authority.isValid())
                QSKIP("openssl is needed for the loopback server");
            // A stalled response keeps the transfer unfinished, so the download stage lasts until
            // the test cancels it.
            options.store = server->setup(LoopbackHttpsServer::Route::Ending::stall);
        }
        ScreenshotSearchFixture fixture(options);
        // Keeps the model run from finishing by itself. It matters for the "run" row, since the
        // others are cancelled before the model is used.
        fixture.standIn.behave(QStringLiteral("sleep"));
        QWidget window;
        window.resize(300, 200);
        window.show();
        // Started directly on the store before the search exists, so the search finds a download
        // in progress and waits for it without asking.
        if (point == QLatin1String("elsewhere"))
            QCOMPARE(fixture.store->download(), SearchModelStore::DownloadStart::started);
        Started started(fixture, &window);
        QVERIFY(started.accepted);
        if (point == QLatin1String("start")) {
            // Nothing to wait for: the cancel comes before the task's first step.
        } else if (point == QLatin1String("run")) {
            // Waits for the program itself to be running; an earlier cancel would test the moment
            // before the launch instead.
            QTRY_VERIFY_WITH_TIMEOUT(fixture.standIn.wasStarted(), 10000);
        } else if (point == QLatin1String("elsewhere")) {
            QTRY_COMPARE(fixture.controller->stage(), Stage::download);
        } else {
            // The "offer" and "close" rows stop here with the question open; "words" and
            // "download" go one step further by answering it.
            QTRY_VERIFY(fixture.controller->hasPendingQuestion());
            if (point == QLatin1String("words")) {
                fixture.controller->choose(Choice::words);
                QCOMPARE(fixture.controller->stage(), Stage::words);
            } else if (point == QLatin1String("download")) {
                fixture.controller->choose(Choice::download);
                QCOMPARE(fixture.controller->stage(), Stage::download);
                QVERIFY(fixture.store->isDownloading());
            }
        }
        // Closing the window that presents the search must have the same effect as an explicit
        // cancel.
        if (point == QLatin1String("close"))
            window.close();
        else
            fixture.controller->cancel();
        // Some waiting points, such as a running program, may need the event loop before the
        // search is over, so the end is awaited in every row.
        QTRY_COMPARE(*started.finished, 1);
        QVERIFY(!fixture.controller->isSearching());
        QVERIFY(!fixture.controller->panel());
        QVERIFY(fixture.opened.isEmpty());
        QVERIFY(!fixture.controller->outcome(started.id));
        QVERIFY(!fixture.controller->sourceID());
        // Only the download this search started stops; one the settings started goes on.
        if (point == QLatin1String("download"))
            QTRY_VERIFY(!fixture.store->isDownloading());
        if (point == QLatin1String("elsewhere")) {
            QVERIFY(fixture.store->isDownloading());
            fixture.store->cancel();
        }
        // Leaves time for a late result to show itself: a second finish or an address opened after
        // the cancel would be caught by the two checks below.
        QTest::qWait(100);
        QCOMPARE(*started.finished, 1);
        QVERIFY(fixture.opened.isEmpty());
    }

    // A download the settings started: the search waits for it and then runs, or fails with it.
    void downloadStartedElsewhere_data()
    {
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("installed") << true;
        QTest::newRow("stopped") << false;
    }
    void downloadStartedElsewhere()
    {
        QFETCH(bool, succeeds);
        ModelServer server;
        if (!server.authority.isValid())
            QSKIP("openssl is needed for the loopback server");
        ScreenshotSearchFixture fixture(
            ScreenshotSearchOptions { false, server.setup(LoopbackHttpsServer::Route::Ending::stall), 20s });
        QCOMPARE(fixture.store->download(), SearchModelStore::DownloadStart::started);
        Started started(fixture);
        QTRY_COMPARE(fixture.controller->stage(), Stage::download);
        QVERIFY(fixture.panelShown());
        if (succeeds) {
            // The files are laid out as a finished download leaves them; the store is told by its end.
            server.setup(LoopbackHttpsServer::Route::Ending::whole);
            // The stalled transfer cannot complete, so it is stopped and a new one is started
            // against the route that now delivers whole files. In the other branch the same cancel
            // without a new download fails the search; here the search must carry on to its
            // result.
            fixture.store->cancel();
            QTRY_VERIFY(!fixture.store->isDownloading());
            QCOMPARE(fixture.store->download(), SearchModelStore::DownloadStart::started);
            QTRY_VERIFY_WITH_TIMEOUT(fixture.store->isInstalled(), 15000);
            QTRY_COMPARE_WITH_TIMEOUT(*started.finished, 1, 15000);
            QCOMPARE(fixture.opened.size(), 1);
            QVERIFY(!fixture.controller->outcome(started.id));
        } else {
            fixture.store->cancel();
            QTRY_COMPARE(*started.finished, 1);
            QVERIFY(fixture.opened.isEmpty());
            // When the user cancels the search it ends without an outcome, but a download stopped
            // from elsewhere counts as a failure and has to be explained on the capture.
            QCOMPARE(fixture.controller->outcome(started.id),
                std::optional<Outcome>(
                    Outcome { started.id, QStringLiteral("Download failed"), QStringLiteral("Failed") }));
        }
    }

    // Typed words: refused words and a browser that does not open keep the step open, never an outcome.
    void typedWords()
    {
        ScreenshotSearchFixture fixture(ScreenshotSearchOptions { false, {}, 20s });
        fixture.preferences.set(ScreenshotSearchProviders::defaultsKey, QStringLiteral("duckDuckGo"));
        Started started(fixture);
        // A choice answers a waiting question, so the test first makes sure there is one.
        QTRY_VERIFY(fixture.controller->hasPendingQuestion());
        fixture.controller->choose(Choice::words);
        QCOMPARE(fixture.controller->stage(), Stage::words);
        QVERIFY(!fixture.store->isDownloading());
        // One character is below the minimum of 2, so the words are refused before any browser is
        // tried.
        fixture.controller->setWords(QStringLiteral("a"));
        fixture.controller->choose(Choice::search);
        QCOMPARE(fixture.controller->wordsProblem(),
            std::optional<QString>(
                QStringLiteral("Use 2 to 180 characters, without web addresses or search operators.")));
        // Makes the fixture's opener report failure, as a desktop without a working browser would.
        fixture.openerWorks = false;
        fixture.controller->setWords(QStringLiteral("red panda"));
        fixture.controller->choose(Choice::search);
        QCOMPARE(fixture.controller->wordsProblem(),
            std::optional<QString>(
                QStringLiteral("Your default browser could not be opened. Check it in your desktop's settings.")));
        // Neither problem ends the search: it stays at the words step with its panel up, so the
        // user can correct the words or try again.
        QCOMPARE(*started.finished, 0);
        QVERIFY(fixture.panelShown());
        fixture.openerWorks = true;
        // The words are not set again: the controller must have kept "red panda" through the
        // failed attempt.
        fixture.controller->choose(Choice::search);
        QCOMPARE(fixture.opened,
            QList<QUrl> {
                ScreenshotSearchFixture::address(QStringLiteral("red panda"), ScreenshotSearchProvider::duckDuckGo) });
        QCOMPARE(*started.finished, 1);
        QVERIFY(!fixture.controller->outcome(started.id));
    }

    // Failures of the model run and of the browser leave an outcome on the capture for 3 s.
    void outcomesLastThreeSeconds_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("opener");
        QTest::addColumn<QString>("message");
        QTest::newRow("time-out") << QStringLiteral("sleep") << true << QStringLiteral("Took too long");
        QTest::newRow("no browser") << QStringLiteral("answer") << false << QStringLiteral("No browser opened");
        QTest::newRow("nothing") << QStringLiteral("nothing") << true << QStringLiteral("Nothing recognised");
    }
    void outcomesLastThreeSeconds()
    {
        QFETCH(QString, mode);
        QFETCH(bool, opener);
        QFETCH(QString, message);
        // Only the row that is meant to time out has a short time-out: a loaded machine starts the
        // stand-in slowly.
        const bool timesOut = mode == QLatin1String("sleep");
        ScreenshotSearchFixture fixture(ScreenshotSearchOptions { true, {}, timesOut ? 600ms : 20s });
        fixture.openerWorks = opener;
        // The "answer" row keeps the fixture's default behaviour, which already gives usable
        // words; its failure comes from the opener.
        if (mode != QLatin1String("answer"))
            fixture.standIn.behave(mode);
        // When the outcome was set and cleared, taken as the signals arrive (not when the test looks).
        QElapsedTimer clock;
        clock.start();
        qint64 setAt = -1;
        qint64 clearedAt = -1;
        // The conditional picks the variable to assign: setAt if an outcome exists when the signal
        // arrives, clearedAt if it has gone. Connecting before the search starts makes sure the
        // first change is timed.
        QObject::connect(fixture.controller.get(), &ScreenshotSearchController::outcomeChanged,
            [&] { (fixture.controller->lastOutcome() ? setAt : clearedAt) = clock.elapsed(); });
        Started started(fixture);
        QTRY_COMPARE_WITH_TIMEOUT(*started.finished, 1, 15000);
        const std::optional<Outcome> outcome = fixture.controller->outcome(started.id);
        QVERIFY(outcome);
        QCOMPARE(outcome->message, message);
        // An outcome belongs to one capture, so asking without an id or with a foreign one must
        // return nothing while it is still showing.
        QVERIFY(!fixture.controller->outcome(std::nullopt));
        QVERIFY(!fixture.controller->outcome(QUuid::createUuid()));
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.controller->outcome(started.id), 6000);
        // The bound is a little under 3000 ms because timers may fire slightly early. The measured
        // time is printed on failure.
        QVERIFY2(clearedAt - setAt >= 2900, qPrintable(QString::number(clearedAt - setAt)));
        // A new search clears an outcome at once.
        fixture.openerWorks = true;
        fixture.standIn.behave(QStringLiteral("answer"), QStringLiteral("{\"query\":\"striped lorikeet\"}"));
    }

    // Without the engine program nothing is offered for download: the search ends at once saying what
    // is missing, whether the model is there or not, and so does a note's preparation.
    void missingEngineIsSaidBeforeTheOffer_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::newRow("model not downloaded") << false;
        QTest::newRow("model installed") << true;
    }

    void missingEngineIsSaidBeforeTheOffer()
    {
        QFETCH(bool, installed);
        ScreenshotSearchOptions options { installed, {}, 20s };
        options.engine = false;
        ScreenshotSearchFixture fixture(options);
        // The stage starts as the offer's; what counts is whether its panel ever came up.
        bool panelSeen = false;
        // Listens from before the search starts and latches the result, so a panel that came up
        // and vanished between two checks would still be noticed.
        QObject::connect(fixture.controller.get(), &ScreenshotSearchController::stateChanged, fixture.controller.get(),
            [&] { panelSeen = panelSeen || fixture.controller->panel(); });
        Started started(fixture);
        QVERIFY(started.accepted);
        QTRY_COMPARE(*started.finished, 1);
        QVERIFY(!panelSeen);
        QVERIFY(!fixture.store->isDownloading());
        QVERIFY(!fixture.panelShown());
        QCOMPARE(fixture.controller->outcome(started.id),
            (std::optional<Outcome>(
                Outcome { started.id, QStringLiteral("Engine not installed"), QStringLiteral("Missing") })));
        if (installed)
            return; // with the model there the note's writer meets the engine's absence itself
        std::optional<ScreenshotSearchController::NoteReadiness> note;
        fixture.controller->prepareForNote(QUuid::createUuid(), ScreenshotSearchFixture::picture(), nullptr,
            [&note](const ScreenshotSearchController::NoteReadiness &readiness) { note = readiness; });
        QTRY_VERIFY(note);
        // A missing engine is reported as a failure and not as false, which would look the same as
        // the user declining the offer.
        QVERIFY(std::holds_alternative<SearchFailure>(*note));
        QVERIFY(std::get<SearchFailure>(*note).is(LocalSearchError::missingRuntime));
        QVERIFY(!fixture.panelShown());
    }

    // Note preparation: nothing to do with the model installed; the offer otherwise, without the words link.
    void noteReadiness()
    {
        {
            // The inner scope destroys this fixture before the second one is built, so the two
            // cases cannot influence each other.
            ScreenshotSearchFixture fixture;
            std::optional<ScreenshotSearchController::NoteReadiness> note;
            fixture.controller->prepareForNote(QUuid::createUuid(), ScreenshotSearchFixture::picture(), nullptr,
                [&note](const ScreenshotSearchController::NoteReadiness &readiness) { note = readiness; });
            // With the model installed the answer true arrives within the call; no picture is kept
            // and no panel is made.
            QVERIFY(note && std::get<bool>(*note));
            QVERIFY(fixture.controller->image().isNull());
            QVERIFY(!fixture.controller->panel());
        }
        ScreenshotSearchFixture fixture(ScreenshotSearchOptions { false, {}, 20s });
        std::optional<ScreenshotSearchController::NoteReadiness> note;
        fixture.controller->prepareForNote(QUuid::createUuid(), ScreenshotSearchFixture::picture(), nullptr,
            [&note](const ScreenshotSearchController::NoteReadiness &readiness) { note = readiness; });
        // The panel is expected without any waiting, whereas a search brings up its offer only
        // after the event loop has run.
        QVERIFY(fixture.panelShown());
        ScreenshotSearchHUD *hud = fixture.controller->hud();
        QVERIFY(hud);
        QVERIFY(hud->wordsLink()->isHidden() || !hud->wordsLink()->isVisibleTo(hud));
        // Preparing a note occupies the controller but does not count as a search, so views that
        // follow isSearching() must stay as they are.
        QVERIFY(!fixture.controller->isSearching());
        fixture.controller->cancel(); // Not Now
        QVERIFY(note && std::get<bool>(*note) == false);
    }

    // The card's texts per stage and purpose, and the engine's title from the preferences.
    void hudTexts()
    {
        ScreenshotSearchFixture fixture(ScreenshotSearchOptions { false, {}, 20s });
        Started started(fixture);
        // The card is created some time after search() returns, so its pointer has to be awaited
        // before it is used.
        QTRY_VERIFY(fixture.controller->hud());
        ScreenshotSearchHUD *hud = fixture.controller->hud();
        const QString size = ScreenshotSearchHUD::modelSize();
        QCOMPARE(size, QStringLiteral("1.55 GB"));
        QCOMPARE(hud->title(), QStringLiteral("Search what's in this screenshot"));
        QCOMPARE(hud->window()->windowTitle(), QStringLiteral("Search this"));
        QCOMPARE(hud->detail(),
            QStringLiteral("Lumatrope recognises it on this computer and opens web results. First it needs a one-time "
                           "1.55 GB download."));
        // No engine has been chosen in the preferences, so the texts name the default, Google.
        QCOMPARE(hud->privacyText(),
            QStringLiteral("The screenshot never leaves this computer. Only the search words go to Google, in your "
                           "browser."));
        QVERIFY(hud->wordsLink()->isVisibleTo(hud));
        QCOMPARE(hud->thumbnail()->look(), SearchThumbnail::Look::offered);
        QCOMPARE(hud->downloadButton()->toolTip(), QStringLiteral("Download image recognition (1.55 GB), then search"));
        QCOMPARE(hud->notNowButton()->toolTip(), QStringLiteral("Close, without downloading (Esc)"));
        // isVisibleTo(hud) asks whether the widget would show if the card did, so the result does
        // not depend on the window's own state.
        QVERIFY(!hud->cancelButton()->isVisibleTo(hud));

        fixture.controller->choose(Choice::words);
        // The same card pointer is used after the choice: the card changes its contents in place
        // and does not get replaced at each stage.
        QCOMPARE(hud->title(), QStringLiteral("What would you like to search for?"));
        QCOMPARE(hud->detail(), QStringLiteral("Type a name or description. Google results open in your browser."));
        QCOMPARE(hud->thumbnail()->look(), SearchThumbnail::Look::plain);
        QCOMPARE(hud->searchButton()->text(), QStringLiteral("Search Google"));
        QCOMPARE(hud->cancelButton()->toolTip(), QStringLiteral("Stop, without opening any results (Esc)"));
        // Changing the preference while the card is open must update its button and detail text
        // without a new stage or a new search.
        fixture.preferences.set(ScreenshotSearchProviders::defaultsKey, QStringLiteral("bing"));
        QCOMPARE(hud->searchButton()->text(), QStringLiteral("Search Bing"));
        QCOMPARE(hud->detail(), QStringLiteral("Type a name or description. Bing results open in your browser."));

        // Blank words keep Search disabled; Return in the field still asks.
        QVERIFY(!hud->searchButton()->isEnabled());
        hud->wordsField()->setText(QString());
        QTest::keyClicks(hud->wordsField(), QStringLiteral(" \t "));
        QVERIFY(!hud->searchButton()->isEnabled());
        // Return does not go through the disabled button, so it still reaches the controller,
        // which answers with the problem text and opens nothing.
        QTest::keyClick(hud->wordsField(), Qt::Key_Return);
        QVERIFY(hud->problemLabel()->isVisibleTo(hud));
        QVERIFY(fixture.opened.isEmpty());
        // These letters follow the blanks typed above, yet the address expected below holds plain
        // "lorikeet", so surrounding blanks must be removed before the search.
        QTest::keyClicks(hud->wordsField(), QStringLiteral("lorikeet"));
        QVERIFY(hud->searchButton()->isEnabled());
        QTest::keyClick(hud->wordsField(), Qt::Key_Return);
        QCOMPARE(fixture.opened.size(), 1);
        QCOMPARE(fixture.opened.first(),
            ScreenshotSearchFixture::address(QStringLiteral("lorikeet"), ScreenshotSearchProvider::bing));
        QCOMPARE(*started.finished, 1);
    }

    void hudDownloadTexts()
    {
        ModelServer server;
        if (!server.authority.isValid())
            QSKIP("openssl is needed for the loopback server");
        // The stalled download keeps the card in its download stage while the texts are read.
        ScreenshotSearchFixture fixture(
            ScreenshotSearchOptions { false, server.setup(LoopbackHttpsServer::Route::Ending::stall), 20s });
        const QUuid owner = QUuid::createUuid();
        std::optional<ScreenshotSearchController::NoteReadiness> note;
        fixture.controller->prepareForNote(owner, ScreenshotSearchFixture::picture(), nullptr,
            [&note](const ScreenshotSearchController::NoteReadiness &readiness) { note = readiness; });
        ScreenshotSearchHUD *hud = fixture.controller->hud();
        QVERIFY(hud);
        QCOMPARE(hud->title(), QStringLiteral("Write a note about this picture"));
        QCOMPARE(hud->window()->windowTitle(), QStringLiteral("Write a note with AI"));
        // A note sends no words to a search engine, so this text names none, unlike the one shown
        // for a search.
        QCOMPARE(hud->privacyText(), QStringLiteral("The picture never leaves this computer."));
        QCOMPARE(hud->downloadButton()->toolTip(),
            QStringLiteral("Download image recognition (1.55 GB), then write the note"));
        fixture.controller->choose(Choice::download);
        QCOMPARE(hud->title(), QStringLiteral("Downloading image recognition"));
        QVERIFY(hud->bar()->isVisibleTo(hud));
        QCOMPARE(hud->cancelButton()->toolTip(), QStringLiteral("Stop, without writing a note (Esc)"));
        // The card must show the store's own description of progress. Both are read without
        // returning to the event loop in between, so they describe the same moment.
        QCOMPARE(hud->detail(), fixture.store->progressDescription());
        // Checked straight after the choice, before any progress can have been handled. The escape
        // is a middle dot.
        QVERIFY(hud->detail().startsWith(QStringLiteral("Starting \u00B7 ")));
        fixture.controller->cancelNote(owner);
        // Cancelling during a download may take a turn of the event loop to be reported, so the
        // result is awaited here, unlike at the offer.
        QTRY_VERIFY(note);
        QVERIFY(std::get<bool>(*note) == false);
        QTRY_VERIFY(!fixture.store->isDownloading());
    }

    // The glow follows the search of its own capture only, with and without motion.
    void glowFollowsItsCapture_data()
    {
        QTest::addColumn<bool>("reduceMotion");
        QTest::newRow("motion") << false;
        QTest::newRow("reduce motion") << true;
    }
    void glowFollowsItsCapture()
    {
        QFETCH(bool, reduceMotion);
        ScreenshotSearchFixture fixture;
        // The delayed answer keeps the search running long enough for the glow to be examined
        // before it ends.
        fixture.standIn.behave(QStringLiteral("slow"), QStringLiteral("{\"query\":\"striped lorikeet\"}"), 3000);
        QWidget host;
        host.resize(300, 200);
        auto *picture = new QLabel(&host);
        picture->setGeometry(20, 20, 120, 90);
        auto *other = new QLabel(&host);
        other->setGeometry(160, 20, 120, 90);
        const QUuid id = QUuid::createUuid();
        const QUuid otherID = QUuid::createUuid();
        // The glow asks for its capture's id through the function it is given and compares it with
        // the controller's search. The second glow shares the controller but has another id, so it
        // must stay dark.
        auto *glow = new SearchGlow(
            picture, GlassShape::roundedRect(8), [id] { return std::optional(id); }, 2.5, *fixture.controller);
        auto *otherGlow = new SearchGlow(
            other, GlassShape::roundedRect(8), [otherID] { return std::optional(otherID); }, 2.5, *fixture.controller);
        // The motion setting is supplied by the row, so the desktop's own setting cannot change
        // the result.
        glow->setReduceMotionSource([reduceMotion] { return reduceMotion; });
        otherGlow->setReduceMotionSource([reduceMotion] { return reduceMotion; });
        QVERIFY(!glow->isActive());
        // The search begins before the host is shown, so the glow must also be right when its view
        // appears during a running search.
        Started started(fixture, nullptr, id);
        host.show();
        // The 2.5 margin takes up 3 whole pixels on each side: 20 - 3 = 17, 120 + 6 = 126 and 90 +
        // 6 = 96.
        QCOMPARE(glow->geometry(), QRect(17, 17, 126, 96));
        // The glow covers the picture and its border, so clicks have to pass through to what lies
        // beneath.
        QVERIFY(glow->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(glow->isActive());
        QVERIFY(!otherGlow->isActive());
        // With reduced motion the ring must be fully opaque at once and stand still; otherwise it
        // fades in and the final opacity has to be awaited.
        if (reduceMotion) {
            QCOMPARE(glow->ringOpacity(), 1.0);
            QVERIFY(!glow->ring()->isAnimating());
        } else {
            QTRY_COMPARE(glow->ringOpacity(), 1.0);
        }
        QCOMPARE(otherGlow->ringOpacity(), 0.0);
        QTRY_COMPARE_WITH_TIMEOUT(*started.finished, 1, 15000);
        QVERIFY(!glow->isActive());
        // The end mirrors the start: reduced motion hides the glow immediately, while the animated
        // one stays visible until its fade is over, although it is already inactive.
        if (reduceMotion)
            QVERIFY(!glow->isVisible());
        else
            QTRY_VERIFY(!glow->isVisible());
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestScreenshotSearch)
#include "tst_screenshotsearch.moc"
