/*
 * The constructor makes the folder or records why it could not, and the destructor deletes only
 * what the constructor made.
 */
#include "FramewrightSearch/Runner/WorkFolder.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

WorkFolder::WorkFolder(const QString &parent)
{
    if (parent.isEmpty()) {
        m_error = QStringLiteral("There is no private temporary folder.");
        return;
    }
    const QString path = QDir(parent).filePath(
        QStringLiteral("lumatrope-search-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    // The mode is part of the creating call, so the folder is not open to other users even for a
    // moment.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0) {
        m_error = QStringLiteral("Could not create %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_path = path;
}

WorkFolder::~WorkFolder()
{
    if (!m_path.isEmpty())
        QDir(m_path).removeRecursively();
}
