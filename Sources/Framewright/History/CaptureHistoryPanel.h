#pragma once

#include "Framewright/Design/HUDPanel.h"
#include "Framewright/History/AppIcons.h"
#include "Framewright/History/CaptureHistoryModel.h"
#include "Framewright/Services/CaptureHistoryController.h"

#include <QObject>
#include <QPointer>

#include <functional>

class CapturePlatform;
class Thumbnails;

// The capture-history strip across the top of the pointer's screen: opened afresh by every show, with
// the keyboard (asked of the window manager, which may otherwise refuse a window that a global hot key
// opens), and closed by Escape, by the toggle, or when it loses activation, but not while a tile's
// context menu is open. GUI thread only.
class CaptureHistoryPanel : public QObject, public CaptureHistoryController
{
    Q_OBJECT

public:
    static constexpr int height = 248;

    // `restore` brings a capture back as a quick-access card; `platform` names the keys pressed in the
    // strip and outlives it.
    CaptureHistoryPanel(CapturePlatform &platform, Thumbnails &thumbnails,
        std::function<void(const LibraryItem &)> restore, QObject *parent = nullptr);
    ~CaptureHistoryPanel() override;

    bool isShown() const override { return m_panel; }
    void show(LibraryController &library) override;
    void close(bool animated) override;

    HUDPanel *panel() const { return m_panel; }
    CaptureHistoryModel *model() const { return m_model; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CapturePlatform &m_platform;
    Thumbnails &m_thumbnails;
    std::function<void(const LibraryItem &)> m_restore;
    AppIcons m_icons;
    QPointer<HUDPanel> m_panel;
    QPointer<CaptureHistoryModel> m_model;
};
