#pragma once

// Shared by the quick-access desktop tests: the pointer driven through xdotool, and a second program
// of our own (the test binary started again with a role) standing in for another client.

#include "Support/WindowSearch.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace QuickAccessDesktop {

// Counts the presses that reach one window of ours, so that a test can wait for a click to arrive
// before it checks that nothing followed from it.
class PressCounter : public QObject
{
public:
    explicit PressCounter(QWidget *window) : m_window(window) { qApp->installEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_window)
            ++m_count;
        return false;
    }

private:
    QWidget *m_window;
    int m_count = 0;
};

inline bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A plain window that takes file drops and prints what it received, one line per drop.
class DropTarget : public QWidget
{
public:
    explicit DropTarget(bool reportMoves = false) : m_reportMoves(reportMoves)
    {
        setAcceptDrops(true);
        setWindowTitle(QStringLiteral("fw-other-client"));
    }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (event->mimeData()->hasUrls()) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
        }
    }
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        // Said, so that a test can hold the button until the drag has really come in: the source sends
        // a second position only once it has heard this one accepted.
        if (m_reportMoves)
            QTextStream(stdout) << "over" << Qt::endl;
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
    void dropEvent(QDropEvent *event) override
    {
        QTextStream out(stdout);
        for (const QUrl &url : event->mimeData()->urls())
            out << "dropped " << url.toString() << Qt::endl;
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::darkGray); }

private:
    bool m_reportMoves;
};

// Runs the other client when the binary is started as `<binary> --other-client x y w h [--moves]`; -1
// otherwise. With --moves it also says "over" at every move of a drag over it.
inline int runOtherClient(int argc, char **argv)
{
    if (argc < 6 || QByteArray(argv[1]) != "--other-client")
        return -1;
    QApplication app(argc, argv);
    DropTarget target(argc > 6 && QByteArray(argv[6]) == "--moves");
    target.setGeometry(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]));
    target.show();
    QTimer::singleShot(0, &target, [] { QTextStream(stdout) << "ready" << Qt::endl; });
    return app.exec();
}

// Starts the other client and waits until its window is up; it is stopped by its process id when the
// returned object goes.
inline std::unique_ptr<QProcess> startOtherClient(const QRect &geometry, bool reportMoves = false)
{
    auto process = std::make_unique<QProcess>();
    QStringList arguments { QStringLiteral("--other-client"), QString::number(geometry.x()),
        QString::number(geometry.y()), QString::number(geometry.width()), QString::number(geometry.height()) };
    if (reportMoves)
        arguments << QStringLiteral("--moves");
    process->start(QCoreApplication::applicationFilePath(), arguments);
    if (!process->waitForStarted(10000))
        return {};
    QByteArray output;
    while (!output.contains("ready") && process->waitForReadyRead(20000))
        output += process->readAllStandardOutput();
    if (!output.contains("ready"))
        return {};
    // The window manager maps it a moment after Qt shows it; wait until X reports it viewable.
    if (!QTest::qWaitFor(
            [] {
                return !WindowSearch::windows(
                    { QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral("fw-other-client") })
                            .isEmpty();
            },
            20000))
        return {};
    return process;
}

inline void stopOtherClient(std::unique_ptr<QProcess> &process)
{
    if (!process)
        return;
    process->terminate();
    if (!process->waitForFinished(5000)) {
        process->kill();
        process->waitForFinished(5000);
    }
    process.reset();
}

} // namespace QuickAccessDesktop
