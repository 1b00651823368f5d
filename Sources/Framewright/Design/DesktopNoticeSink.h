#pragma once

#include <QString>

#include <functional>

// A place the desktop keeps for notices, beside the program's own notice window: its notification
// daemon. Notices a user may miss while the program shows no window go there when it exists.
class DesktopNoticeSink
{
public:
    struct Notice
    {
        QString title;
        QString message;
        QString symbol; // the program's symbol name, as the notice window shows it
        QString actionTitle; // empty: no button
        std::function<void()> action;
        QString laterTitle; // empty: the notice is not waiting for an answer
        std::function<void()> later;
    };

    virtual ~DesktopNoticeSink() = default;

    // Whether the desktop has such a place now (known without waiting).
    virtual bool available() const = 0;
    // Hands the notice over without waiting; `notTaken` runs (once, on the GUI thread) when the
    // desktop refused it or did not answer in time.
    virtual void post(const Notice &notice, std::function<void()> notTaken) = 0;

    // The notice to `sink` where the desktop takes notices now; `elsewhere` (the program's own way of
    // saying it) at once where it does not, or later when the desktop did not take it. Once at most.
    static void postOr(DesktopNoticeSink *sink, const Notice &notice, std::function<void()> elsewhere)
    {
        if (sink && sink->available()) {
            sink->post(notice, std::move(elsewhere));
            return;
        }
        if (elsewhere)
            elsewhere();
    }
};
