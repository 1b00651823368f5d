#pragma once

#include "Framewright/Recording/RecordBarPreviews.h"

#include <QPointer>

#include "Framewright/Design/HUDPanel.h"

// The keystroke strip as a take will show it, with two sample caps and a short label on the side
// towards the area's middle, so that size, look and place can be judged while the area is chosen.
// Click-through; areas in global points with y upwards.
class KeystrokePreview : public LiveKeysPreview
{
public:
    // The sample caps.
    static QStringList sampleCaps();
    static QString labelText(KeystrokeKeys keys);

    KeystrokePreview(const QRectF &area, const RecordingSettings &settings);
    ~KeystrokePreview() override;

    QRectF area() const override { return m_area; }
    void setArea(const QRectF &area) override;
    void setSettings(const RecordingSettings &settings) override;
    QWidget *window() const override;

private:
    void rebuild();

    QPointer<HUDPanel> m_panel;
    QRectF m_area;
    RecordingSettings m_settings;
};
