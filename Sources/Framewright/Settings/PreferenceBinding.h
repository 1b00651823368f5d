#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class PreferencesStore;

// One key of the preferences as a settings control sees it: the stored value, a signal when that key
// (and no other) changes, and a write that leaves the file alone when the value is already stored.
// Controls fill themselves from value() and write only on a user's action, so showing a pane never
// writes. GUI thread only.
class PreferenceBinding : public QObject
{
    Q_OBJECT

public:
    PreferenceBinding(PreferencesStore &preferences, QString key, QObject *parent = nullptr);

    const QString &key() const { return m_key; }
    // The complete view's value: invalid when nothing is stored or registered.
    QVariant value() const;
    // Stores the value in one write, unless the complete view already holds exactly this value (same
    // type and same contents), in which case nothing is written.
    void write(const QVariant &value);

Q_SIGNALS:
    void changed();

private:
    PreferencesStore &m_preferences;
    QString m_key;
};
