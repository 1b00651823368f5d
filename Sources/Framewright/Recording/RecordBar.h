#pragma once

#include "Framewright/Design/Glass.h"
#include "FramewrightCore/Settings/RecordingOptions.h"

#include <QFrame>
#include <QPointer>
#include <QSizeF>

#include <functional>

class AreaSizeField;
class HUDButton;
class RecordBarModel;
class RecordToggle;

// The strip the recording selection shows under the area: the area's size, the whole display, the
// recording settings popover, the five inputs of the take and the two ways to start it. It keeps
// nothing of its own but whether the popover is open: every choice is a preference, read afresh
// whenever any of them changes, and written through the recording inputs where a permission may be
// needed. GUI thread only.
class RecordBar : public GlassFrame
{
    Q_OBJECT

public:
    RecordBar(RecordBarModel &model, std::function<void(RecordingFormat)> record, std::function<void(QSizeF)> resize,
        std::function<void()> fillDisplay, QWidget *parent = nullptr);
    ~RecordBar() override;

    RecordToggle *microphoneToggle() const { return m_microphone; }
    RecordToggle *clicksToggle() const { return m_clicks; }
    RecordToggle *keystrokesToggle() const { return m_keystrokes; }
    AreaSizeField *widthField() const { return m_width; }
    QFrame *popover() const { return m_popover; }
    void setShowsSettings(bool shows);
    // Closes the popover, then asks the shell for the recording settings.
    void openSettings();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void fillMicrophoneMenu();
    void fillCameraMenu();

    QPointer<RecordBarModel> m_model;
    std::function<void(QSizeF)> m_resize;
    AreaSizeField *m_width = nullptr;
    AreaSizeField *m_height = nullptr;
    HUDButton *m_settings = nullptr;
    RecordToggle *m_microphone = nullptr;
    RecordToggle *m_systemAudio = nullptr;
    RecordToggle *m_camera = nullptr;
    RecordToggle *m_clicks = nullptr;
    RecordToggle *m_keystrokes = nullptr;
    QPointer<QFrame> m_popover;
    QPointer<QWidget> m_keysFrom;
    QList<QWidget *> m_tabOrder;
};
