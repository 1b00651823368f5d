#pragma once

#include <QLockFile>
#include <QObject>
#include <QStringList>

#include <memory>

class QLocalServer;

// One running Lumatrope per user. The first start holds a lock and listens on a local socket in a
// private folder; a later start sends its file arguments there and leaves. Only connections from the
// same user are answered.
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
    // temporary folder).
    explicit SingleInstance(const QString &folder = QString(), QObject *parent = nullptr);
    ~SingleInstance() override;

    Role claim(const QStringList &filesToForward);
    QString error() const { return m_error; }
    QString socketPath() const { return m_socketPath; }

Q_SIGNALS:
    void filesReceived(const QStringList &files);

private:
    bool forward(const QStringList &files);
    void acceptConnections();

    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    QString m_error;
};
