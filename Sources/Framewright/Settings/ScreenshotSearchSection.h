#pragma once

#include "Framewright/Settings/SettingsForm.h"

#include <QMessageBox>
#include <QPointer>

class IntelligenceBar;
class PreferencesStore;

class QPushButton;
class ScreenshotSearchController;
class SearchModelStore;

// The first section of the Screenshots pane: the image-recognition model (download, progress,
// cancel, removal) and the search engine. The download runs in the program's one model store, so
// it goes on when the section goes; only a download started here, while the section lives, reports
// its failure (a cancel says nothing). While a screenshot search runs the model is neither
// downloaded nor removed here: the search may be using it or fetching it itself.
class ScreenshotSearchSection : public SettingsSection
{
    Q_OBJECT

public:
    ScreenshotSearchSection(PreferencesStore &preferences, SearchModelStore &store,
        ScreenshotSearchController *search = nullptr, QWidget *parent = nullptr);

    // The second line of the model row for the store's state.
    static QString status(const SearchModelStore &store);
    // The model's size as the row and the removal question say it.
    static QString modelSize();

    QPushButton *modelButton() const { return m_button; }
    // The alert of the last failure, while it shows.
    QMessageBox *alert() const { return m_alert; }
    // Asks before removing; the answer runs confirmRemoval.
    void askToRemove();
    void confirmRemoval();

private:
    void refresh();
    void startDownload();
    void showError(const QString &text);

    bool searching() const;

    SearchModelStore &m_store;
    QPointer<ScreenshotSearchController> m_search;
    SettingsRow *m_modelRow = nullptr;
    QPushButton *m_button = nullptr;
    IntelligenceBar *m_bar = nullptr;
    bool m_startedHere = false;
    QPointer<QMessageBox> m_alert;
};
