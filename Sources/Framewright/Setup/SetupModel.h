#pragma once

#include "Framewright/Setup/SetupStatus.h"

#include <QImage>
#include <QObject>

#include <functional>

// The setup window's state, shared by its controller (which refreshes the status and finishes the
// window) and its content (which draws it and writes only the switch). Each setter announces only a
// change. GUI thread only.
class SetupModel : public QObject
{
    Q_OBJECT

public:
    explicit SetupModel(QObject *parent = nullptr) : QObject(parent) { }

    const SetupStatus &status() const { return m_status; }
    void setStatus(const SetupStatus &status);

    // The Open at login switch; the login item follows it only when the window is finished.
    bool openAtLogin() const { return m_openAtLogin; }
    void setOpenAtLogin(bool on);

    // The practice card's picture; null until it is ready, and when none could be made.
    const QImage &picture() const { return m_picture; }
    void setPicture(const QImage &picture);

    // Run by "Try It Now"; each show of the window hands in its own.
    std::function<void()> tryItNow = [] {};

Q_SIGNALS:
    void statusChanged();
    void openAtLoginChanged();
    void pictureChanged();

private:
    SetupStatus m_status;
    bool m_openAtLogin = true;
    QImage m_picture;
};
