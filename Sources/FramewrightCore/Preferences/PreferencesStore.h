#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>

// The user defaults: a typed key-value store in two layers. The registration layer holds the defaults
// registered at every start and lives in memory only; the persistent layer holds what the user (or a
// migration) set and lives in one JSON file. Readers see the merged complete view; migrations read the
// persistent layer alone. Values keep their type (bool, qint64, double, QString, QByteArray, QDateTime,
// QVariantList, QVariantMap) through the file.
//
// Used on the GUI thread only. One running instance writes the file (the application is single-instance).
class PreferencesStore : public QObject
{
    Q_OBJECT

public:
    // Loads the persistent layer from filePath. A file that cannot be parsed is moved aside under a
    // dated name (see damagedFileMovedTo()) and the store starts empty; it is never overwritten.
    explicit PreferencesStore(const QString &filePath, QObject *parent = nullptr);

    // $XDG_CONFIG_HOME/com.quillmoor.framewright/preferences.json
    static QString standardFilePath();

    QString filePath() const { return m_filePath; }

    // Adds to the registration layer (a later registration of a key replaces the earlier one).
    void registerDefaults(const QVariantMap &defaults);
    QVariantMap registeredDefaults() const { return m_registered; }

    // Registered defaults overlaid with the persistent values: what every settings reader reads.
    QVariantMap completeView() const;
    // The user's own values only.
    QVariantMap persistentValues() const { return m_persistent; }

    QVariant value(const QString &key) const; // complete view; invalid when absent
    QVariant persistentValue(const QString &key) const; // persistent layer; invalid when absent

    // Sets a persistent value and writes the file. An invalid QVariant removes the key. Answers false
    // when the value's type cannot be stored (nothing changes) or the file could not be written (the
    // value is kept in memory; lastError() says why).
    bool set(const QString &key, const QVariant &value);
    bool set(const QVariantMap &values);
    bool remove(const QString &key);
    bool remove(const QStringList &keys);

    QString lastError() const { return m_lastError; }

    // Where a damaged file was moved at load; empty when the file was sound. Reported once: the
    // moved file no longer sits in the way of the next start.
    QString damagedFileMovedTo() const { return m_damagedFileMovedTo; }

Q_SIGNALS:
    // The complete view changed for these keys.
    void valuesChanged(const QStringList &keys);

private:
    void load();
    bool persist();

    QString m_filePath;
    QVariantMap m_registered;
    QVariantMap m_persistent;
    QString m_lastError;
    QString m_damagedFileMovedTo;
    bool m_writable = true;
};
