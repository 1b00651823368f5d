#include "FramewrightCore/Preferences/PreferencesStore.h"

#include "FramewrightCore/Preferences/PreferenceCoding.h"
#include "FramewrightCore/Storage/AtomicFile.h"
#include "FramewrightCore/Storage/RegularFile.h"
#include "FramewrightCore/Storage/XdgFolders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

namespace {

const QLatin1String formatKey("format");
const QLatin1String formatName("lumatrope-preferences");
const QLatin1String versionKey("version");
const QLatin1String valuesKey("values");

struct Parsed
{
    QVariantMap values;
    QStringList skippedKeys; // values of a type this version cannot read
};

// The file as a whole must be ours to count as sound; a single value it cannot read (a type from a
// later version, a hand edit) is left out rather than costing every other setting.
std::optional<Parsed> parse(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    if (root.value(formatKey).toString() != formatName || !root.value(valuesKey).isObject())
        return std::nullopt;
    Parsed parsed;
    const QJsonObject stored = root.value(valuesKey).toObject();
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (const auto value = PreferenceCoding::decode(it.value()))
            parsed.values.insert(it.key(), *value);
        else
            parsed.skippedKeys.append(it.key());
    }
    return parsed;
}

// A free name beside `path` for a kept copy: "<path>.<label>-<stamp>", numbered when taken.
QString asideName(const QString &path, const QString &label)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = path + QLatin1Char('.') + label + QLatin1Char('-') + stamp;
    QString aside = base;
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = base + QLatin1Char('-') + QString::number(n);
    return aside;
}

// QVariant compares numbers across types (1 == 1.0), but a change of type is a change here.
bool sameValue(const QVariant &a, const QVariant &b)
{
    return a.metaType() == b.metaType() && a == b;
}

} // namespace

PreferencesStore::PreferencesStore(const QString &filePath, QObject *parent) : QObject(parent), m_filePath(filePath)
{
    load();
}

QString PreferencesStore::standardFilePath()
{
    return XdgFolders::configHome() + QLatin1String("/com.quillmoor.framewright/preferences.json");
}

void PreferencesStore::load()
{
    const RegularFile::Read read = RegularFile::read(m_filePath, RegularFile::preferencesLimit);
    if (read.missing)
        return;
    if (!read.ok()) {
        // Unreadable is not damaged, and a pipe or a device in the file's place is not ours to
        // replace: keep away from it rather than replace what we cannot see.
        m_writable = false;
        m_lastError = QStringLiteral("Lumatrope does not use its settings file: %1").arg(read.error);
        qWarning().noquote() << m_lastError;
        return;
    }
    const QByteArray &bytes = read.bytes;
    if (const auto parsed = parse(bytes)) {
        m_persistent = parsed->values;
        if (!parsed->skippedKeys.isEmpty())
            keepSkippedValues(bytes, parsed->skippedKeys);
        return;
    }

    const QString aside = asideName(m_filePath, QStringLiteral("damaged"));
    if (QFile::rename(m_filePath, aside)) {
        AtomicFile::syncFolder(QFileInfo(m_filePath).absolutePath());
        m_damagedFileMovedTo = aside;
        qWarning().noquote() << "The preferences file was damaged and has been kept as" << aside;
    } else {
        m_writable = false;
        m_lastError = QStringLiteral("The preferences file %1 is damaged and could not be moved aside").arg(m_filePath);
        qWarning().noquote() << m_lastError;
    }
}

void PreferencesStore::keepSkippedValues(const QByteArray &bytes, const QStringList &keys)
{
    m_skippedKeys = keys;
    // The next write leaves those values out; a copy of the file as it was keeps them for the user,
    // and for the user alone: the settings file may be private, and the copy holds what it held.
    const QString copy = asideName(m_filePath, QStringLiteral("unreadable"));
    const AtomicFile::Result kept = AtomicFile::create(
        copy, [&bytes](const AtomicFile::Sink &sink) { return sink(bytes); }, 0600);
    if (kept.ok)
        m_skippedValuesKeptIn = copy;
    qWarning().noquote() << QStringLiteral("The preferences file holds values this version cannot read, left out: %1%2")
                                .arg(keys.join(QStringLiteral(", ")),
                                    kept.ok ? QStringLiteral(" (the file as it was is kept as %1)").arg(copy)
                                            : QString());
}

bool PreferencesStore::persist()
{
    if (!m_writable)
        return false;
    QJsonObject values;
    for (auto it = m_persistent.cbegin(); it != m_persistent.cend(); ++it)
        values.insert(it.key(), PreferenceCoding::encode(it.value()));
    const QJsonObject root { { formatKey, formatName }, { versionKey, 1 }, { valuesKey, values } };

    if (!QDir().mkpath(QFileInfo(m_filePath).absolutePath())) {
        m_lastError = QStringLiteral("Could not create the folder of %1").arg(m_filePath);
        return false;
    }
    const AtomicFile::Result result
        = AtomicFile::write(m_filePath, QJsonDocument(root).toJson(QJsonDocument::Indented));
    if (!result.ok) {
        m_lastError = result.error;
        qWarning().noquote() << "Could not save preferences:" << result.error;
        return false;
    }
    m_lastError.clear();
    return true;
}

void PreferencesStore::registerDefaults(const QVariantMap &defaults)
{
    QStringList changed;
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        const auto value = PreferenceCoding::normalized(it.value());
        if (!value) {
            qWarning() << "Preference default of unsupported type ignored:" << it.key();
            continue;
        }
        if (!sameValue(m_registered.value(it.key()), *value)) {
            m_registered.insert(it.key(), *value);
            if (!m_persistent.contains(it.key()))
                changed.append(it.key());
        }
    }
    if (!changed.isEmpty())
        Q_EMIT valuesChanged(changed);
}

QVariantMap PreferencesStore::completeView() const
{
    QVariantMap view = m_registered;
    for (auto it = m_persistent.cbegin(); it != m_persistent.cend(); ++it)
        view.insert(it.key(), it.value());
    return view;
}

QVariant PreferencesStore::value(const QString &key) const
{
    const auto stored = m_persistent.constFind(key);
    if (stored != m_persistent.cend())
        return *stored;
    return m_registered.value(key);
}

QVariant PreferencesStore::persistentValue(const QString &key) const
{
    return m_persistent.value(key);
}

bool PreferencesStore::set(const QString &key, const QVariant &value)
{
    return set(QVariantMap { { key, value } });
}

bool PreferencesStore::set(const QVariantMap &values)
{
    QVariantMap next = m_persistent;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!it.value().isValid()) {
            next.remove(it.key());
            continue;
        }
        const auto value = PreferenceCoding::normalized(it.value());
        if (!value) {
            m_lastError = QStringLiteral("A value of type %1 cannot be stored under \"%2\"")
                              .arg(QString::fromLatin1(it.value().typeName()), it.key());
            qWarning().noquote() << m_lastError;
            return false;
        }
        next.insert(it.key(), *value);
    }

    QStringList changed;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!sameValue(m_persistent.value(it.key()), next.value(it.key())))
            changed.append(it.key());
    }
    if (changed.isEmpty())
        return true;
    m_persistent = next;
    const bool saved = persist();
    Q_EMIT valuesChanged(changed);
    return saved;
}

bool PreferencesStore::remove(const QString &key)
{
    return remove(QStringList { key });
}

bool PreferencesStore::remove(const QStringList &keys)
{
    QVariantMap removals;
    for (const QString &key : keys)
        removals.insert(key, QVariant());
    return set(removals);
}
