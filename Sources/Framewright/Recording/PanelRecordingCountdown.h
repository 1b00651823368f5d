#pragma once

#include "Framewright/Recording/RecordingCountdown.h"

class CapturePlatform;
class CountdownController;

// The count before a take, shown as the self-timer's panel over the area; the panel and its outline
// are gone before finished() is emitted, so neither reaches the movie.
class PanelRecordingCountdown : public RecordingCountdown
{
    Q_OBJECT

public:
    // `platform` holds the keyboard for the count's panel and outlives it.
    explicit PanelRecordingCountdown(CapturePlatform &platform, QObject *parent = nullptr);

    void start(int seconds, const QRect &frame) override;
    void finish(bool completed) override;

private:
    CountdownController *m_controller;
};
