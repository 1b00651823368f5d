#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

// Tells when the window manager switches workspaces (_NET_CURRENT_DESKTOP on the root window). Does
// nothing where the application does not run on X11. GUI thread.
class WorkspaceWatch : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit WorkspaceWatch(QObject *parent = nullptr);
    ~WorkspaceWatch() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

Q_SIGNALS:
    void workspaceChanged();

private:
    quint32 m_root = 0;
    quint32 m_currentDesktop = 0;
};
