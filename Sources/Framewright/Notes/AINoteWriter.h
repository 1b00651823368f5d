#pragma once

#include "FramewrightSearch/Errors/SearchFailure.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class NoteWriterBackend;

// Asks the local vision-language model for a short note about a picture, for one note field. It
// owns nothing but its run: the field decides whether the written text changes the note, and the
// note model alone stores it. The picture never leaves the computer. GUI thread only.
class AINoteWriter : public QObject
{
    Q_OBJECT

public:
    class State
    {
    public:
        enum class Kind { idle, preparing, writing, said };

        State() = default;
        static State idle() { return State(Kind::idle); }
        static State preparing() { return State(Kind::preparing); }
        static State writing() { return State(Kind::writing); }
        static State said(const QString &text);

        Kind kind() const { return m_kind; }
        QString text() const { return m_text; }
        bool isActive() const { return m_kind == Kind::preparing || m_kind == Kind::writing; }
        friend bool operator==(const State &, const State &) = default;

    private:
        explicit State(Kind kind) : m_kind(kind) { }
        Kind m_kind = Kind::idle;
        QString m_text;
    };

    // Gives the picture at the start of each run, at once or later on this thread; nothing when it
    // cannot be had.
    using PixelsRead = std::function<void(const std::optional<QImage> &)>;
    using Pixels = std::function<void(PixelsRead done)>;
    // Receives the written text; true when the note changed, false when it already held the text.
    using Written = std::function<bool(const QString &)>;

    static constexpr std::chrono::milliseconds messageDuration { 5000 };

    AINoteWriter(NoteWriterBackend &backend, Pixels pixels, QObject *parent = nullptr,
        std::chrono::milliseconds messageTime = messageDuration);
    // A writer that goes during a run ends that run first.
    ~AINoteWriter() override;

    State state() const { return m_state; }
    bool isActive() const { return m_state.isActive(); }
    QUuid id() const { return m_id; }

    void setOnWritten(Written onWritten) { m_onWritten = std::move(onWritten); }

    void toggle();
    // Begins a run and answers at once; nothing while a run is active.
    void start();
    // Ends an active run at once, silently; its late answer is dropped.
    void stop();

    // What the status line says while the model writes.
    static QString writingLine();
    static QString helpTip(bool active);
    static QString accessibleName(bool active);
    // The message for a failed run.
    static QString message(const SearchFailure &failure, const QString &runtimeFolder = {});

Q_SIGNALS:
    void stateChanged(const AINoteWriter::State &state);
    // Once as a run begins, before the model is asked for: the field ends dictation then.
    void runStarting();

private:
    struct Run;

    void begin(const std::optional<QImage> &picture);
    void prepared(const std::shared_ptr<Run> &run, const std::variant<bool, SearchFailure> &readiness);
    void written(const std::shared_ptr<Run> &run, const std::variant<std::optional<QString>, SearchFailure> &result);
    void end(const std::shared_ptr<Run> &run);
    void say(const QString &message);
    void setState(const State &state);

    NoteWriterBackend &m_backend;
    Pixels m_pixels;
    Written m_onWritten;
    std::chrono::milliseconds m_messageTime;
    QUuid m_id = QUuid::createUuid();
    State m_state;
    qint64 m_serial = 0;
    bool m_opening = false; // the picture of a run asked for has not come yet
    std::shared_ptr<Run> m_run;
};
