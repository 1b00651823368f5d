#pragma once

#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class ShortcutStore;
struct SettingsServices;

// The sheet that hands the desktop's Print-key bindings to Lumatrope: it shows which of the three
// the desktop still holds, opens the desktop's keyboard settings to free them, and once all three
// are free assigns them to their actions.
class SystemKeysSheet : public QDialog
{
    Q_OBJECT

public:
    SystemKeysSheet(ShortcutStore &store, const SettingsServices &services, QWidget *parent = nullptr);

    // Whether none of the three keys is held by the desktop now.
    bool allFree() const;
    QPushButton *useButton() const { return m_use; }

    // The widest the sheet starts at; rows that need more widen it.
    static constexpr int sheetWidth = 500;

private:
    void refresh();
    // Sizes the sheet to what it shows: the width its widest row needs, the height its wrapped texts
    // take at that width.
    void fit();

    ShortcutStore &m_store;
    const SettingsServices &m_services;
    QList<QLabel *> m_statuses;
    QLabel *m_stepTwo = nullptr;
    QLabel *m_whereToLook = nullptr;
    QPushButton *m_use = nullptr;
};
