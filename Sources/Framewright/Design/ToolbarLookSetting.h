#pragma once

#include "Framewright/Design/ToolbarLook.h"

#include <QObject>

class PreferencesStore;

// The stored toolbar look of every window. Windows keep a reference and follow
// FramewrightToolbarLookDidChange, which fires whenever the stored look changes, whoever wrote it.
class ToolbarLookSetting : public QObject
{
    Q_OBJECT

public:
    explicit ToolbarLookSetting(PreferencesStore &preferences, QObject *parent = nullptr);

    ToolbarLook look() const;
    void setLook(ToolbarLook look);

Q_SIGNALS:
    void FramewrightToolbarLookDidChange();

private:
    PreferencesStore &m_preferences;
};
