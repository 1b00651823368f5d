#include "Platform/X11/QtConnection.h"
#include "Platform/X11/ServerCatchUp.h"
#include "Platform/X11/XcbConnection.h"

#include <QGuiApplication>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// Atoms asked again come from what the connection learnt, mixed with new ones in any order, and
// always as the server names them.
class QtConnectionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void atomsAskedAgainAnswerAlike()
    {
        const QList<quint32> first = QtConnection::atoms({ "WM_STATE", "_LUMATROPE_TEST_ONE" });
        QCOMPARE(first.size(), 2);
        QVERIFY(first[0] && first[1]);
        const QList<quint32> mixed = QtConnection::atoms({ "_LUMATROPE_TEST_TWO", "_LUMATROPE_TEST_ONE", "WM_STATE" });
        QCOMPARE(mixed.size(), 3);
        QVERIFY(mixed[0] && mixed[0] != first[1]);
        QCOMPARE(mixed[1], first[1]);
        QCOMPARE(mixed[2], first[0]);
        QCOMPARE(QtConnection::atom("_LUMATROPE_TEST_TWO"), mixed[0]);
        QCOMPARE(QtConnection::atomName(mixed[0]), QByteArray("_LUMATROPE_TEST_TWO"));
        QCOMPARE(QtConnection::atomName(first[0]), QByteArray("WM_STATE"));
    }

    // The work runs once the server has handled what was sent on Qt's connection before the wait,
    // unsent as it still was: another client sees the window it made. A wait whose context goes runs
    // nothing.
    void catchUpRunsOnceTheServerHasHandledWhatCameBefore()
    {
        xcb_connection_t *qt = QtConnection::connection();
        QVERIFY(qt);
        const std::shared_ptr<XcbConnection> other = XcbConnection::open();
        QVERIFY(other);
        const auto exists = [&](xcb_window_t window) {
            xcb_generic_error_t *error = nullptr;
            void *reply = xcb_get_window_attributes_reply(
                other->get(), xcb_get_window_attributes(other->get(), window), &error);
            std::free(error);
            std::free(reply);
            return reply != nullptr;
        };
        const xcb_window_t window = xcb_generate_id(qt);
        xcb_create_window(qt, XCB_COPY_FROM_PARENT, window, QtConnection::rootWindow(), 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        QObject context;
        bool ranAfterWindow = false;
        int runs = 0;
        ServerCatchUp::then(&context, [&] {
            ++runs;
            ranAfterWindow = exists(window);
        });
        QCOMPARE(runs, 0);
        QTRY_COMPARE(runs, 1);
        QVERIFY(ranAfterWindow);

        auto gone = std::make_unique<QObject>();
        bool ranForGone = false;
        ServerCatchUp::then(gone.get(), [&] { ranForGone = true; });
        gone.reset();
        ServerCatchUp::then(&context, [&] { ++runs; });
        QTRY_COMPARE(runs, 2);
        QVERIFY(!ranForGone);
        xcb_destroy_window(qt, window);
        xcb_flush(qt);
    }
};

QTEST_MAIN(QtConnectionTest)
#include "tst_qtconnection.moc"
