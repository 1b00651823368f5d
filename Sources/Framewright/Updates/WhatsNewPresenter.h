#pragma once

#include "Framewright/Services/WhatsNewWindow.h"
#include "FramewrightCore/ReleaseNotes/ReleaseNotes.h"

#include <QPointer>
#include <QString>

class PreferencesStore;
class QWidget;

// What's New: once at launch after the program was updated, and on request from the Help menu. The
// notes ship with the program, one JSON file per release in the resources' ReleaseNotes folder; the
// pictures are PNG files in WhatsNew.
class WhatsNewPresenter : public WhatsNewWindow
{
public:
    struct Content
    {
        QString version;
        QString date; // empty without a readable date
        QList<ReleaseNotes::Feature> features;
        QStringList fixes;
    };

    WhatsNewPresenter(PreferencesStore &preferences, QString resourceFolder, QString runningVersion);
    ~WhatsNewPresenter() override;

    void show() override;
    void showIfNeeded() override;

    QWidget *window() const { return m_window; }
    QList<ReleaseNotes> loadNotes() const;

private:
    void present(const Content &content);

    PreferencesStore &m_preferences;
    QString m_resources;
    QString m_runningVersion;
    QPointer<QWidget> m_window;
};
