/*
 * Redirects the process environment into a temporary folder and puts it back at the end. The
 * constructor makes the folders and routes each variable through setVariable, which keeps the
 * value found first in m_saved; the destructor replays that map.
 */
#include "Support/IsolatedEnvironment.h"

#include <QDir>

IsolatedEnvironment::IsolatedEnvironment()
{
    QDir(root()).mkpath(QStringLiteral("config"));
    QDir(root()).mkpath(QStringLiteral("data"));
    QDir(root()).mkpath(QStringLiteral("tmp"));
    QDir(root()).mkpath(QStringLiteral("home"));
    setVariable("HOME", QFile::encodeName(root() + QLatin1String("/home")));
    setVariable("XDG_CONFIG_HOME", QFile::encodeName(configHome()));
    setVariable("XDG_DATA_HOME", QFile::encodeName(dataHome()));
    setVariable("TMPDIR", QFile::encodeName(tempDir()));
    // A null value takes the unset branch, leaving the variable absent, not empty.
    setVariable("FRAMEWRIGHT_LIBRARY_ROOT", QByteArray());
}

IsolatedEnvironment::~IsolatedEnvironment()
{
    for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
        if (it.value().first)
            qputenv(it.key().constData(), it.value().second);
        else
            qunsetenv(it.key().constData());
    }
}

void IsolatedEnvironment::setVariable(const char *name, const QByteArray &value)
{
    // Saving once per name keeps a second change from replacing the value to restore.
    if (!m_saved.contains(name))
        m_saved.insert(name, { qEnvironmentVariableIsSet(name), qgetenv(name) });
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}
