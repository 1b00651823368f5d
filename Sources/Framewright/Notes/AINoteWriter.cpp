/*
 * Runs one note-writing attempt at a time: read the picture, prepare the backend, write, then hand
 * the text to a handler or show a short message. Control passes through callbacks from start() to
 * begin(), prepared() and written(), and a run finishes in end(). Any step may answer late, so
 * each is checked against m_opening, the serial number or the run's cancelled flag before it acts.
 * State changes go through setState(), which is what listeners hear about.
 */
#include "Framewright/Notes/AINoteWriter.h"

#include "Framewright/Notes/NoteWriterBackend.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

// One run: its serial, the picture, and whether it was stopped. The stop of the recogniser's run
// is kept so that a stop reaches it.
struct AINoteWriter::Run
{
    qint64 serial = 0;
    QImage picture;
    bool cancelled = false;
    std::function<void()> stopWriting;
};

AINoteWriter::State AINoteWriter::State::said(const QString &text)
{
    State state(Kind::said);
    state.m_text = text;
    return state;
}

AINoteWriter::AINoteWriter(
    NoteWriterBackend &backend, Pixels pixels, QObject *parent, std::chrono::milliseconds messageTime)
    : QObject(parent), m_backend(backend), m_pixels(std::move(pixels)), m_messageTime(messageTime)
{ }

AINoteWriter::~AINoteWriter()
{
    stop();
}

QString AINoteWriter::writingLine()
{
    return QStringLiteral("Writing a note on this computer. Click the sparkles to stop.");
}

QString AINoteWriter::helpTip(bool active)
{
    return active ? QStringLiteral("Stop writing the note")
                  : QStringLiteral("Write a short note about this picture. It stays on this computer, and you can "
                                   "change what it writes.");
}

QString AINoteWriter::accessibleName(bool active)
{
    return active ? QStringLiteral("Stop writing the note") : QStringLiteral("Write a note with AI");
}

// Download, integrity and missing-runtime errors use the failure's own text, which takes the
// runtime folder. A timeout has its own sentence, and everything else, local or not, falls through
// to the general one.
QString AINoteWriter::message(const SearchFailure &failure, const QString &runtimeFolder)
{
    if (failure.kind == SearchFailure::Kind::local) {
        switch (failure.error) {
        case LocalSearchError::download:
        case LocalSearchError::integrity:
        case LocalSearchError::missingRuntime:
            return failure.message(runtimeFolder);
        case LocalSearchError::timeout:
            return QStringLiteral("That took too long on this computer, so no note was added.");
        default:
            break;
        }
    }
    return QStringLiteral("Lumatrope couldn't write a note about this picture. Try again.");
}

void AINoteWriter::toggle()
{
    // m_opening covers the time when the picture is still being read and no state shows it yet, so
    // a second click stops the read instead of starting another.
    if (isActive() || m_opening)
        stop();
    else
        start();
}

void AINoteWriter::start()
{
    if (isActive() || m_opening)
        return;
    // The picture may have to be read from its file: the run begins once it is there, unless it was
    // stopped meanwhile.
    m_opening = true;
    // The serial tells reads apart where m_opening cannot. Start as 5, stop, start as 6: when the
    // read for 5 arrives, m_opening is true again, but 5 is not 6 and the picture is ignored.
    const qint64 serial = ++m_serial;
    const PixelsRead opened = [guard = QPointer<AINoteWriter>(this), serial](const std::optional<QImage> &picture) {
        if (guard && guard->m_opening && guard->m_serial == serial)
            guard->begin(picture);
    };
    if (m_pixels)
        m_pixels(opened);
    else
        opened(std::nullopt);
}

void AINoteWriter::begin(const std::optional<QImage> &picture)
{
    m_opening = false;
    if (!picture || picture->isNull()) {
        say(QStringLiteral("This screenshot could not be opened."));
        return;
    }
    emit runStarting();
    setState(State::preparing());
    auto run = std::make_shared<Run>();
    run->serial = m_serial;
    run->picture = *picture;
    m_run = run;
    QPointer<QWidget> window = QApplication::activeWindow();
    QPointer<AINoteWriter> guard(this);
    // The callback shares the run, keeping its picture alive, and holds the writer weakly, so an
    // answer after the writer's destruction does nothing.
    m_backend.prepare(m_id, run->picture, window, [guard, run](const NoteWriterBackend::Readiness &readiness) {
        if (guard)
            guard->prepared(run, readiness);
    });
}

void AINoteWriter::prepared(const std::shared_ptr<Run> &run, const std::variant<bool, SearchFailure> &readiness)
{
    // Cancellations end quietly, as does a readiness of false; other failures are explained unless
    // the run was stopped.
    if (const SearchFailure *failure = std::get_if<SearchFailure>(&readiness)) {
        if (!failure->isCancellation() && !run->cancelled)
            say(message(*failure, m_backend.runtimeFolder()));
        return end(run);
    }
    if (!std::get<bool>(readiness) || run->cancelled)
        return end(run);
    setState(State::writing());
    QPointer<AINoteWriter> guard(this);
    run->stopWriting = m_backend.write(run->picture, [guard, run](const NoteWriterBackend::Written &result) {
        if (guard)
            guard->written(run, result);
    });
}

void AINoteWriter::written(
    const std::shared_ptr<Run> &run, const std::variant<std::optional<QString>, SearchFailure> &result)
{
    // Checked before the result is looked at, so text that arrives after a stop never reaches the
    // handler.
    if (run->cancelled)
        return end(run);
    if (const SearchFailure *failure = std::get_if<SearchFailure>(&result)) {
        if (!failure->isCancellation())
            say(message(*failure, m_backend.runtimeFolder()));
        return end(run);
    }
    const std::optional<QString> &text = std::get<std::optional<QString>>(result);
    if (!text || text->trimmed().isEmpty())
        say(QStringLiteral("Nothing to note in this picture."));
    else if (!m_onWritten || !m_onWritten(*text))
        say(QStringLiteral("The note already says this."));
    end(run);
}

void AINoteWriter::end(const std::shared_ptr<Run> &run)
{
    // A stopped run may report after a newer one has begun. Its older serial keeps it from
    // resetting the new run or its state.
    if (run->serial != m_serial)
        return;
    m_run.reset();
    if (isActive())
        setState(State::idle());
}

void AINoteWriter::stop()
{
    // Cleared ahead of the active check, because a stop during the picture read has no run to
    // cancel and still has to void that read.
    m_opening = false;
    if (!isActive())
        return;
    setState(State::idle());
    if (m_run) {
        // The flag is set before the backend is told, so an answer given during that call is
        // already seen as cancelled. stopWriting is empty while the backend is still preparing,
        // hence the test.
        m_run->cancelled = true;
        if (m_run->stopWriting)
            m_run->stopWriting();
    }
    m_backend.cancelPreparation(m_id);
}

void AINoteWriter::say(const QString &message)
{
    setState(State::said(message));
    QTimer::singleShot(m_messageTime, Qt::PreciseTimer, this, [this, message] {
        // The timer clears the message it was set for: if a run has started or another message has
        // replaced it, the state is left alone.
        if (m_state == State::said(message))
            setState(State::idle());
    });
}

void AINoteWriter::setState(const State &state)
{
    if (m_state == state)
        return;
    // Stored before the signal goes out, so a listener that asks the writer sees the new state.
    // Setting an equal state emits nothing.
    m_state = state;
    emit stateChanged(m_state);
}
