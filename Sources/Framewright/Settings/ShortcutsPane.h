#pragma once

#include "Framewright/Settings/SettingsForm.h"
#include "Framewright/Shortcuts/CaptureAction.h"

#include <QHash>
#include <QList>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class ShortcutStore;

// The Shortcuts pane: every action in its group with its recorder and its conflict, a search over
// the titles, the keys that work while selecting, the desktop's screenshot keys and Restore
// Defaults. It only reads and calls the store. A recording ends when the pane goes.
class ShortcutsPane : public SettingsForm
{
    Q_OBJECT

public:
    ShortcutsPane(ShortcutStore &store, QWidget *parent = nullptr);
    ~ShortcutsPane() override;

    // Whether an action's title matches the search term: everything matches an empty term; otherwise
    // the term without blanks (Unicode space separators and tabs, not line breaks) at either end,
    // found anywhere in the title regardless of case. A term of blanks only matches nothing.
    static bool matches(const QString &title, const QString &search);

    QLineEdit *searchField() const { return m_search; }

Q_SIGNALS:
    // The user asked to set up the desktop's screenshot keys.
    void systemKeysRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct GroupRows
    {
        SettingsSection *section = nullptr;
        QHash<CaptureAction, SettingsRow *> rows;
        QList<CaptureAction> actions;
    };

    void applySearch();
    void refresh();

    ShortcutStore &m_store;
    QLineEdit *m_search = nullptr;
    QList<GroupRows> m_groups;
    SettingsSection *m_whileSelecting = nullptr;
    SettingsSection *m_noMatch = nullptr;
    QLabel *m_noMatchText = nullptr;
    QLabel *m_inUse = nullptr;
    QPushButton *m_setUp = nullptr;
    QPushButton *m_restore = nullptr;
};
