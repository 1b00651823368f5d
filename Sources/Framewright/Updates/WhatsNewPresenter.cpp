#include "Framewright/Updates/WhatsNewPresenter.h"

#include "Framewright/Design/Theme.h"
#include "Framewright/Updates/ReleaseNotesViews.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/ReleaseNotes/WhatsNew.h"
#include "FramewrightCore/Settings/FirstRunSettings.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString &lastSeenKey = FirstRunSettings::Key::whatsNewLastSeen;
constexpr int maxListHeight = 448;
constexpr int windowWidth = 560;
constexpr int margins = 32 + 32;

// The picture of a feature: a bare name only, so that a notes file cannot reach outside the folder.
QPixmap picture(const QString &folder, const std::optional<QString> &name)
{
    static const QRegularExpression bare(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_.-]*$"));
    if (!name || !bare.match(*name).hasMatch() || name->contains(QStringLiteral("..")))
        return {};
    QPixmap image;
    if (Theme::isDark())
        image.load(folder + u'/' + *name + QStringLiteral("-dark.png"));
    if (image.isNull())
        image.load(folder + u'/' + *name + QStringLiteral(".png"));
    return image;
}

QWidget *featureRow(const ReleaseNotes::Feature &feature, const QString &pictures, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 12, 0, 12);
    layout->setSpacing(18);
    const QPixmap image = picture(pictures, feature.picture);
    if (!image.isNull()) {
        auto *view = new QLabel(row);
        view->setPixmap(image.scaled(132, 88, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        view->setFixedSize(132, 88);
        layout->addWidget(view);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    QLabel *title = ReleaseNotesViews::heading(feature.title, row);
    QFont font = title->font();
    font.setPointSizeF(15);
    title->setFont(font);
    texts->addWidget(title);
    texts->addWidget(ReleaseNotesViews::secondaryText(feature.detail, 13, row));
    layout->addLayout(texts, 1);
    return row;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

} // namespace

WhatsNewPresenter::WhatsNewPresenter(PreferencesStore &preferences, QString resourceFolder, QString runningVersion)
    : m_preferences(preferences), m_resources(std::move(resourceFolder)), m_runningVersion(std::move(runningVersion))
{ }

WhatsNewPresenter::~WhatsNewPresenter()
{
    delete m_window;
}

QList<ReleaseNotes> WhatsNewPresenter::loadNotes() const
{
    QList<ReleaseNotes> notes;
    const QDir folder(m_resources + QStringLiteral("/ReleaseNotes"));
    for (const QString &name : folder.entryList({ QStringLiteral("*.json") }, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (file.size() > 1024 * 1024 || !file.open(QIODevice::ReadOnly))
            continue;
        if (const auto release = ReleaseNotes::fromJson(file.readAll()))
            notes.append(*release);
    }
    return notes;
}

void WhatsNewPresenter::showIfNeeded()
{
    const FirstRunSettings stored(m_preferences.completeView());
    std::optional<QString> lastSeen = stored.whatsNewLastSeen;
    if (!lastSeen && stored.setupShown)
        lastSeen = QStringLiteral("0.0.0");
    // Stored first: the window opens at most once per version, even when the user never presses Continue.
    m_preferences.set(lastSeenKey, m_runningVersion);

    const QList<ReleaseNotes> notes = loadNotes();
    const QList<ReleaseNotes> releases = WhatsNew::releases(m_runningVersion, lastSeen, notes);
    const QList<ReleaseNotes::Feature> features = WhatsNew::features(m_runningVersion, lastSeen, notes);
    const QStringList fixes = WhatsNew::fixes(m_runningVersion, lastSeen, notes);
    if (releases.isEmpty() || (features.isEmpty() && fixes.isEmpty()))
        return;
    const ReleaseNotes &newest = releases.first();
    present({ newest.version, newest.displayDate(QLocale()).value_or(QString()), features, fixes });
}

void WhatsNewPresenter::show()
{
    const std::optional<ReleaseNotes> release = WhatsNew::latestRelease(m_runningVersion, loadNotes());
    if (!release)
        return;
    present({ release->version, release->displayDate(QLocale()).value_or(QString()), release->newFeatures,
        release->fixed });
}

void WhatsNewPresenter::present(const Content &content)
{
    delete m_window;
    auto *window = new QWidget(nullptr, Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("What's New in Lumatrope"));
    window->setObjectName(QStringLiteral("WhatsNewWindow"));
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(margins / 2, 30, margins / 2, 24);
    layout->setSpacing(0);

    QString eyebrow = QStringLiteral("Lumatrope ") + ReleaseNotesViews::displayVersion(content.version);
    if (!content.date.isEmpty())
        eyebrow += QStringLiteral(" · ") + content.date;
    QLabel *eyebrowLabel = ReleaseNotesViews::secondaryText(eyebrow, 11, window);
    QFont eyebrowFont = eyebrowLabel->font();
    eyebrowFont.setWeight(QFont::DemiBold);
    eyebrowLabel->setFont(eyebrowFont);
    layout->addWidget(eyebrowLabel);
    layout->addSpacing(6);
    auto *headline = new QLabel(QStringLiteral("What's new"), window);
    headline->setTextFormat(Qt::PlainText);
    QFont headlineFont = headline->font();
    headlineFont.setPointSizeF(30);
    headlineFont.setWeight(QFont::DemiBold);
    headline->setFont(headlineFont);
    layout->addWidget(headline);
    layout->addSpacing(22);

    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const QString pictures = m_resources + QStringLiteral("/WhatsNew");
    for (qsizetype i = 0; i < content.features.size(); ++i) {
        if (i > 0)
            rows->addWidget(divider(list));
        rows->addWidget(featureRow(content.features.at(i), pictures, list));
    }
    if (!content.fixes.isEmpty()) {
        if (!content.features.isEmpty()) {
            rows->addWidget(divider(list));
            rows->addSpacing(14);
        }
        rows->addWidget(ReleaseNotesViews::heading(QStringLiteral("Fixed"), list));
        for (const QString &fix : content.fixes)
            rows->addWidget(ReleaseNotesViews::bullet(fix, list));
    }
    rows->addStretch();
    auto *scroll = new QScrollArea(window);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);
    // The rows wrap: their height is the one they need at the width they get, not at the width a
    // layout would pick for them unasked.
    const auto heightAt = [list](int width) {
        return list->hasHeightForWidth() ? list->heightForWidth(width) : list->sizeHint().height();
    };
    int listWidth = windowWidth - margins;
    // A list taller than the room scrolls, and its scroll bar takes part of the width.
    if (heightAt(listWidth) > maxListHeight)
        listWidth -= scroll->verticalScrollBar()->sizeHint().width();
    list->setFixedWidth(listWidth);
    scroll->setFixedHeight(std::clamp(heightAt(listWidth), 1, maxListHeight));
    layout->addWidget(scroll);
    layout->addSpacing(14);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    footer->addWidget(
        ReleaseNotesViews::secondaryText(QStringLiteral("Help › What's New shows this again."), 11, window));
    footer->addSpacing(12);
    footer->addStretch();
    auto *done = new QPushButton(QStringLiteral("Continue"), window);
    done->setDefault(true);
    done->setAutoDefault(true);
    QObject::connect(done, &QPushButton::clicked, window, &QWidget::close);
    footer->addWidget(done);
    layout->addLayout(footer);

    // The width is fixed first and the height follows from it: the wrapped footer and rows take the
    // lines they need at that width.
    const int windowHeight
        = window->hasHeightForWidth() ? window->heightForWidth(windowWidth) : window->sizeHint().height();
    window->setFixedSize(windowWidth, windowHeight);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
    m_window = window;
    window->show();
    window->raise();
    window->activateWindow();
    done->setFocus();
}
