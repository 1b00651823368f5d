/*
 * Reads and writes the last redaction mode through the preferences store, and works without a
 * store by falling back to solid and saving nothing.
 */
#include "Framewright/Editor/EditorRedactionChoice.h"

#include "FramewrightCore/Preferences/PreferencesStore.h"

#include <QVariant>

namespace EditorRedactionChoice {

EditorRedactionMode saved(const PreferencesStore *preferences)
{
    if (!preferences)
        return EditorRedactionMode::solid;
    const QVariant value = preferences->value(QString::fromLatin1(key));
    // The type is checked before converting, because toLongLong() would also turn true or the text
    // "1" into a number.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return EditorRedactionModes::fromStoredValue(value.toLongLong());
    default:
        return EditorRedactionMode::solid;
    }
}

void save(PreferencesStore *preferences, EditorRedactionMode mode)
{
    // Stored as qint64, one of the types that saved() accepts.
    if (preferences)
        preferences->set(QString::fromLatin1(key), qint64(EditorRedactionModes::rawValue(mode)));
}

} // namespace EditorRedactionChoice
