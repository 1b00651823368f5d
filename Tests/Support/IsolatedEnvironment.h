#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTemporaryDir>

// Points HOME, the XDG folders and TMPDIR into a fresh temporary folder for the lifetime of the
// object, and restores the previous values after, so a test never reads or writes the user's files.
class IsolatedEnvironment
{
public:
    IsolatedEnvironment();
    ~IsolatedEnvironment();
    IsolatedEnvironment(const IsolatedEnvironment &) = delete;
    IsolatedEnvironment &operator=(const IsolatedEnvironment &) = delete;

    QString root() const { return m_dir.path(); }
    QString configHome() const { return root() + QLatin1String("/config"); }
    QString dataHome() const { return root() + QLatin1String("/data"); }
    QString tempDir() const { return root() + QLatin1String("/tmp"); }

    // Sets (or, with a null value, unsets) a variable until the end of the test.
    void setVariable(const char *name, const QByteArray &value);

private:
    QTemporaryDir m_dir;
    QHash<QByteArray, std::pair<bool, QByteArray>> m_saved;
};
