#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>

#include <memory>

class PulseContext;

// Tells the GUI thread when the sound inputs change: a source plugged in or out, or another default.
// Works from PulseAudio's own change notices; nothing is polled.
class PulseDeviceWatcher : public QObject
{
    Q_OBJECT

public:
    explicit PulseDeviceWatcher(QObject *parent = nullptr);
    ~PulseDeviceWatcher() override;

    // Whether the server answered and the notices are on.
    bool isWatching() const { return m_pulse != nullptr; }

signals:
    // The list of sources or the default source changed.
    void sourcesChanged();
    // A source went away; its name as PulseAudio knows it (the device id of the menus).
    void sourceRemoved(const QByteArray &name);

private:
    struct Relay;
    std::shared_ptr<PulseContext> m_pulse;
    std::unique_ptr<Relay> m_relay;
};
