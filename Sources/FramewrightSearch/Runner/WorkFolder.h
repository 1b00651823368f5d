#pragma once

#include <QString>

// The private folder of one recognition run: "lumatrope-search-<UUID>", owner-only, inside the
// per-user temporary folder. It holds the picture and is the program's working, home and temporary
// folder. Removed with everything in it when the object goes, whatever way the request ended.
class WorkFolder
{
public:
    // Creates the folder; it fails (path() empty, error() set) when the name is taken, never reusing one.
    explicit WorkFolder(const QString &parent);
    ~WorkFolder();
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    const QString &path() const { return m_path; }
    const QString &error() const { return m_error; }
    QString filePath(const QString &name) const { return m_path + QLatin1Char('/') + name; }

private:
    QString m_path;
    QString m_error;
};
