#include "Framewright/Setup/SetupModel.h"

void SetupModel::setStatus(const SetupStatus &status)
{
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void SetupModel::setOpenAtLogin(bool on)
{
    if (on == m_openAtLogin)
        return;
    m_openAtLogin = on;
    Q_EMIT openAtLoginChanged();
}

void SetupModel::setPicture(const QImage &picture)
{
    m_picture = picture;
    Q_EMIT pictureChanged();
}
