#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QListWidget;

// The library window's "Recovered" collection: the captures kept in the library's "Recovered"
// folder, under a notice that says how many there are and why, with a way to the folder. They are
// files without records: a double-click opens one with the desktop's program.
// The folder is listed away from the GUI thread. GUI thread only.
class LibraryRecoveredPane : public QWidget
{
    Q_OBJECT

public:
    explicit LibraryRecoveredPane(QWidget *parent = nullptr);

    // Lists the folder again (its files, newest first); listed() follows.
    void refresh(const QString &folder);
    const QStringList &files() const { return m_files; }
    QLabel *notice() const { return m_notice; }
    QListWidget *list() const { return m_list; }

Q_SIGNALS:
    void listed(int count);

private:
    void showFiles(const QStringList &files);

    QString m_folder;
    QStringList m_files;
    QLabel *m_notice = nullptr;
    QListWidget *m_list = nullptr;
    quint64 m_listing = 0;
};
