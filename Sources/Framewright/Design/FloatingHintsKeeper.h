#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

class QWidget;

// Keeps a top-level widget a floating panel (on every workspace, out of taskbars, above ordinary
// windows). A window manager drops _NET_WM_STATE whenever a window is withdrawn, so the hints go on
// the native window just before every map; one still tidying up after the last hide can erase them
// again, so they are asked for once more, through the window manager, when the window is first exposed.
class FloatingHintsKeeper : public QObject
{
public:
    // Watches the widget for its whole life; the widget owns the keeper.
    explicit FloatingHintsKeeper(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_widget;
    QPointer<QWindow> m_watchedWindow;
    bool m_awaitingExpose = false;
    // The native window shown last: one made since has never been mapped.
    WId m_mappedBefore = 0;
};
