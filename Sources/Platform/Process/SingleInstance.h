#pragma once

#include <QDeadlineTimer>
#include <QLockFile>
#include <QObject>
#include <QStringList>

#include <memory>

class LibraryLock;
class QLocalServer;
class QLocalSocket;

// One running Lumatrope per user and per library. The first start holds a lock and listens on a local
// socket in a private folder; a later start sends its file arguments, and the action it was asked for
// (a word such as "capture-area", opaque here), there and leaves once the holder has answered that it
// took them. Starts that race each other wait, within a bound, for whichever
// becomes the holder to start up and answer. Only
// connections from the same user are answered. With a library folder, the instance also holds that
// library's lock for its whole life: a start that finds it held (another runtime folder, another
// temporary folder) hands its files to the holder it names, or fails when the holder cannot be reached.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Role {
        primary, // this process is the one instance; filesReceived() reports later starts
        forwarded, // another instance runs and took our files; this process should exit
        failed, // neither: error() says why
    };

    // folder: where the lock and the socket live (default: $XDG_RUNTIME_DIR, else the private
    // temporary folder). libraryRoot: the library this instance writes (none when empty).
    explicit SingleInstance(
        const QString &folder = QString(), const QString &libraryRoot = QString(), QObject *parent = nullptr);
    ~SingleInstance() override;

    Role claim(const QStringList &filesToForward, const QString &actionToForward = QString());
    QString error() const { return m_error; }
    QString socketPath() const { return m_socketPath; }

Q_SIGNALS:
    // A later start without an action (an empty list: a plain start), or the files of one with an action.
    void filesReceived(const QStringList &files);
    // A later start asked for an action; filesReceived follows only when it handed files too.
    void actionReceived(const QString &action);

private:
    enum class Handover {
        taken, // the holder answered that it has the files
        unreachable, // nobody took them: no holder listens, or it closed without reading them
        unanswered, // the holder took the connection but gave no answer before the deadline
    };

    bool listen();
    void stopListening();
    Handover forward(const QString &socketPath, const QDeadlineTimer &deadline);
    Role claimLibrary(const QDeadlineTimer &deadline);
    void acceptConnections();
    void takeMessage(QLocalSocket *socket);

    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    QString m_libraryRoot;
    std::unique_ptr<LibraryLock> m_libraryLock;
    QString m_error;
    QByteArray m_message; // what this start hands to the holder
};
