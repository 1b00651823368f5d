#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

// Lets one run of the recognition program happen at a time, program-wide, in the order the requests
// arrived: each run loads about 1.5 GB of model, so two at once would only make both slow. Lives on
// the GUI thread; the program keeps one and hands it to every recogniser.
class RecognitionTurns : public QObject
{
    Q_OBJECT
public:
    using Ticket = quint64;

    explicit RecognitionTurns(QObject *parent = nullptr);

    // Asks for the turn; `granted` runs (on this thread) once the caller holds it: at once when the
    // turn is free, else when every earlier request has given it back. Each granted turn is given
    // back exactly once with give(). A request whose `context` is gone by then is skipped.
    Ticket take(QObject *context, std::function<void()> granted);
    // A request that stops waiting; does nothing when its turn was already granted.
    void leave(Ticket ticket);
    void give();

    bool isTaken() const { return m_taken; }
    qsizetype waitingCount() const { return m_waiting.size(); }

private:
    struct Waiter
    {
        Ticket ticket;
        QPointer<QObject> context;
        std::function<void()> granted;
    };
    bool m_taken = false;
    QList<Waiter> m_waiting;
    Ticket m_next = 1;
};
