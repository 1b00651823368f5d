/*
 * Runs a scripted program in place of the recognizer and shows afterwards how it was started, with
 * plain files as the link in both directions. The constructor copies the executable into a
 * temporary folder, behave() writes its settings beside it, and the reading methods look into the
 * record folder. Call behave() before a run and read after it ends.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

// A copy of the stand-in recognition program in a folder of its own, with the file beside it that
// says how it behaves, and what it recorded of its last start.
class StandInProgram
{
public:
    StandInProgram()
    {
        QDir().mkpath(recordFolder());
        QFile::copy(QStringLiteral(FW_SEARCH_STAND_IN), program());
        QFile::setPermissions(program(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString folder() const { return m_folder.path(); }
    QString program() const { return m_folder.filePath(QStringLiteral("llama-mtmd-cli")); }
    QString recordFolder() const { return m_folder.filePath(QStringLiteral("record")); }

    void behave(const QString &mode, const QString &value = {}, int delayMilliseconds = 0)
    {
        QFile sidecar(program() + QStringLiteral(".mode"));
        QVERIFY(sidecar.open(QIODevice::WriteOnly | QIODevice::Truncate));
        sidecar.write(QStringLiteral("mode=%1\nvalue=%2\nrecord=%3\ndelay=%4\n")
                          .arg(mode, value, recordFolder())
                          .arg(delayMilliseconds)
                          .toUtf8());
    }

    QByteArray recorded(const QString &name) const
    {
        QFile file(QDir(recordFolder()).filePath(name));
        // A missing record reads the same as an empty one, and group() then gives 0.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool wasStarted() const { return QFile::exists(QDir(recordFolder()).filePath(QStringLiteral("argv"))); }
    QStringList recordedList(const QString &name) const
    {
        QStringList list;
        // The pieces are separated by NUL bytes; skipping empty ones removes the tail after a last
        // NUL, but an empty argument disappears too.
        for (const QByteArray &piece : recorded(name).split('\0'))
            if (!piece.isEmpty())
                list << QString::fromUtf8(piece);
        return list;
    }
    // Entry 0 is the program itself, so index 5 here is entry 6 of the record.
    QStringList arguments() const { return recordedList(QStringLiteral("argv")).mid(1); }
    qint64 group() const { return recorded(QStringLiteral("pgid")).toLongLong(); }
    void forget() const { QDir(recordFolder()).removeRecursively(), QDir().mkpath(recordFolder()); }

private:
    QTemporaryDir m_folder;
};
