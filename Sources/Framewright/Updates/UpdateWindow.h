#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class SelfUpdateController;

// The one update window: follows the controller's update through offered, downloading, ready and
// installing, with the actions of each state. It closes itself when the controller falls back to idle
// or checking; its close box and Later put the update off through the controller.
class UpdateWindow : public QObject
{
    Q_OBJECT

public:
    explicit UpdateWindow(SelfUpdateController &updates);
    ~UpdateWindow() override;

    // Opens the window, or raises it; nothing while no update is known.
    void show();
    void close();
    QWidget *window() const { return m_window; }

    // "Downloading… 3.4 of 12.3 MB" (decimal megabytes, one fraction digit in the locale's form).
    static QString downloadText(qint64 received, qint64 expected);

private:
    void rebuild();

    SelfUpdateController &m_updates;
    QPointer<QWidget> m_window;
    bool m_closing = false;
};
