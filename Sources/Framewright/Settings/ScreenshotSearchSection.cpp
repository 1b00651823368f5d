#include "Framewright/Settings/ScreenshotSearchSection.h"

#include "Framewright/Design/Intelligence.h"
#include "Framewright/Services/ScreenshotSearchController.h"
#include "Framewright/Settings/SettingsControls.h"
#include "FramewrightCore/Search/ScreenshotSearchProvider.h"
#include "FramewrightCore/Search/SearchModelFile.h"
#include "FramewrightSearch/Download/DownloadProgressText.h"
#include "FramewrightSearch/Store/SearchModelStore.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

QString ScreenshotSearchSection::modelSize()
{
    return DownloadProgressText::amount(SearchModelFile::totalBytes(), false);
}

QString ScreenshotSearchSection::status(const SearchModelStore &store)
{
    if (store.isVerifying())
        return QStringLiteral("Checking the download…");
    if (store.isDownloading())
        return QStringLiteral("Downloading: ") + store.progressDescription();
    if (store.isInstalled())
        return QStringLiteral("Ready. Uses %1 on this computer.").arg(modelSize());
    return QStringLiteral("Optional download: %1. Recognises screenshots on your computer.").arg(modelSize());
}

ScreenshotSearchSection::ScreenshotSearchSection(
    PreferencesStore &preferences, SearchModelStore &store, ScreenshotSearchController *search, QWidget *parent)
    : SettingsSection(QStringLiteral("Search this"), {}, parent), m_store(store), m_search(search)
{
    m_button = new QPushButton;
    m_button->setAccessibleName(QStringLiteral("Image recognition"));
    m_modelRow = addRow(QStringLiteral("Image recognition"), {}, m_button);
    m_bar = new IntelligenceBar;
    addWidget(m_bar);

    QList<SettingsControls::Choice> engines;
    for (ScreenshotSearchProvider provider : ScreenshotSearchProviders::allCases())
        engines.append({ ScreenshotSearchProviders::title(provider), ScreenshotSearchProviders::rawValue(provider) });
    addRow(QStringLiteral("Search engine"), {},
        SettingsControls::picker(preferences, ScreenshotSearchProviders::defaultsKey, engines, 0, this));
    setFooter(QStringLiteral("Screenshots stay on your computer. Only the search words go to the search engine, in "
                             "your default browser. AI notes use the same download and never leave your computer. "
                             "Recognition can make mistakes."));

    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_store.isDownloading())
            m_store.cancel();
        else if (!m_store.isInstalled())
            startDownload();
        else
            askToRemove();
    });
    connect(&m_store, &SearchModelStore::changed, this, &ScreenshotSearchSection::refresh);
    if (m_search)
        connect(m_search, &ScreenshotSearchController::searchingChanged, this, &ScreenshotSearchSection::refresh);
    connect(&m_store, &SearchModelStore::downloadEnded, this, [this](const std::optional<SearchFailure> &failure) {
        const bool mine = m_startedHere;
        m_startedHere = false;
        if (mine && failure && !failure->isCancellation())
            showError(failure->message());
    });
    refresh();
}

void ScreenshotSearchSection::refresh()
{
    m_modelRow->setSubtitle(status(m_store));
    if (m_store.isDownloading())
        m_button->setText(QStringLiteral("Cancel"));
    else if (!m_store.isInstalled())
        m_button->setText(QStringLiteral("Download"));
    else
        m_button->setText(QStringLiteral("Remove…"));
    // A running download can always be cancelled.
    m_button->setEnabled(m_store.isDownloading() || !searching());
    m_bar->setVisible(m_store.isDownloading());
    m_bar->setValue(m_store.isVerifying() ? std::nullopt : std::optional<double>(m_store.progress()));
}

void ScreenshotSearchSection::startDownload()
{
    switch (m_store.download()) {
    case SearchModelStore::DownloadStart::started:
        m_startedHere = true;
        break;
    case SearchModelStore::DownloadStart::busy:
        showError(QStringLiteral("Image recognition is already busy."));
        break;
    case SearchModelStore::DownloadStart::alreadyInstalled:
        break;
    }
}

void ScreenshotSearchSection::askToRemove()
{
    auto *question = new QMessageBox(QMessageBox::Warning, QStringLiteral("Remove downloaded image recognition?"),
        QStringLiteral("This frees %1. Your screenshots are kept. You can download recognition again later.")
            .arg(modelSize()),
        QMessageBox::Cancel, this);
    QPushButton *remove = question->addButton(QStringLiteral("Remove"), QMessageBox::DestructiveRole);
    question->setAttribute(Qt::WA_DeleteOnClose);
    connect(question, &QMessageBox::finished, this, [this, question, remove] {
        if (question->clickedButton() == remove)
            confirmRemoval();
    });
    question->open();
}

bool ScreenshotSearchSection::searching() const
{
    return m_search && m_search->isSearching();
}

void ScreenshotSearchSection::confirmRemoval()
{
    // A search that started while the question was up keeps its model.
    if (searching())
        return;
    if (const std::optional<SearchFailure> failure = m_store.remove())
        showError(failure->message());
}

void ScreenshotSearchSection::showError(const QString &text)
{
    // The alert belongs to the section: it goes when the section goes.
    delete m_alert.data();
    m_alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Image recognition"), text, QMessageBox::Ok, this);
    m_alert->setAttribute(Qt::WA_DeleteOnClose);
    m_alert->open();
}
