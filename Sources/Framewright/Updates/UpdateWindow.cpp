#include "Framewright/Updates/UpdateWindow.h"

#include "Framewright/Updates/ReleaseNotesViews.h"
#include "Framewright/Updates/SelfUpdateController.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using Stage = UpdateController::Stage;

// The window's close box puts the update off, as Later does.
class UpdateWindowFrame : public QWidget
{
public:
    explicit UpdateWindowFrame(SelfUpdateController &updates)
        : QWidget(nullptr, Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint), m_updates(updates)
    { }
    bool closingByItself = false;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // Only the user's close box puts the update off; the program quitting (which closes every
        // window first) and our own close go through.
        if (closingByItself || !event->spontaneous()) {
            event->accept();
            return;
        }
        event->ignore();
        m_updates.later();
    }

private:
    SelfUpdateController &m_updates;
};

QLabel *plain(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    return label;
}

QString headline(Stage stage, const QString &version)
{
    const QString shown = ReleaseNotesViews::displayVersion(version);
    if (stage == Stage::installing)
        return QStringLiteral("Installing Lumatrope ") + shown;
    if (stage == Stage::ready)
        return QStringLiteral("Lumatrope ") + shown + QStringLiteral(" is ready");
    return QStringLiteral("Lumatrope ") + shown + QStringLiteral(" is available");
}

QString sentence(Stage stage, bool downloadsByItself)
{
    switch (stage) {
    case Stage::ready:
        return downloadsByItself ? QStringLiteral("Install it now, or it installs by itself when you quit Lumatrope or "
                                                  "step away from your computer. Your captures and settings stay as "
                                                  "they are.")
                                 : QStringLiteral("Install it now, or it installs by itself the next time you quit "
                                                  "Lumatrope. Your captures and settings stay as they are.");
    case Stage::installing:
        return QStringLiteral("Lumatrope closes, updates and reopens on its own. This takes a few seconds.");
    default:
        return QStringLiteral(
            "It downloads first, then installs in a few seconds. Your captures and settings stay as they are.");
    }
}

QProgressBar *thinBar(std::optional<double> fraction, QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    if (fraction) {
        bar->setRange(0, 1000);
        bar->setValue(int(std::clamp(*fraction, 0.0, 1.0) * 1000));
        bar->setAccessibleName(QStringLiteral("Download progress"));
    } else {
        bar->setRange(0, 0);
        bar->setAccessibleName(QStringLiteral("Installing"));
    }
    return bar;
}

QWidget *notesBox(const ReleaseNotes &notes, QWidget *parent)
{
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(16, 14, 16, 6);
    rows->setSpacing(0);
    if (!notes.newFeatures.isEmpty()) {
        rows->addWidget(ReleaseNotesViews::heading(QStringLiteral("New"), list));
        for (const ReleaseNotes::Feature &feature : notes.newFeatures)
            rows->addWidget(ReleaseNotesViews::bullet(feature.title + QStringLiteral(". ") + feature.detail, list));
    }
    if (!notes.fixed.isEmpty()) {
        if (!notes.newFeatures.isEmpty())
            rows->addSpacing(6);
        rows->addWidget(ReleaseNotesViews::heading(QStringLiteral("Fixed"), list));
        for (const QString &fix : notes.fixed)
            rows->addWidget(ReleaseNotesViews::bullet(fix, list));
    }
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);
    list->setFixedWidth(480 - 64 - 4);
    list->adjustSize();
    scroll->setFixedHeight(std::clamp(list->sizeHint().height() + 4, 1, 420));
    return scroll;
}

} // namespace

UpdateWindow::UpdateWindow(SelfUpdateController &updates) : QObject(&updates), m_updates(updates)
{
    connect(&updates, &SelfUpdateController::windowRequested, this, &UpdateWindow::show);
    connect(&updates, &SelfUpdateController::windowClosed, this, &UpdateWindow::close);
    connect(&updates, &SelfUpdateController::changed, this, [this] {
        if (!m_window)
            return;
        const Stage stage = m_updates.state().stage;
        if (stage == Stage::idle || stage == Stage::checking)
            QTimer::singleShot(0, this, &UpdateWindow::close);
        else
            rebuild();
    });
}

UpdateWindow::~UpdateWindow()
{
    delete m_window;
}

void UpdateWindow::show()
{
    if (!m_updates.currentUpdate())
        return;
    if (!m_window) {
        auto *frame = new UpdateWindowFrame(m_updates);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->setObjectName(QStringLiteral("UpdateWindow"));
        frame->setWindowTitle(QStringLiteral("Lumatrope Update"));
        m_window = frame;
        rebuild();
        if (QScreen *screen = QGuiApplication::primaryScreen())
            frame->move(screen->availableGeometry().center() - frame->rect().center());
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void UpdateWindow::close()
{
    if (auto *frame = static_cast<UpdateWindowFrame *>(m_window.data())) {
        m_window = nullptr;
        frame->closingByItself = true;
        frame->close();
    }
}

void UpdateWindow::rebuild()
{
    const std::optional<UpdateFeedItem> update = m_updates.currentUpdate();
    if (!m_window || !update)
        return;
    const UpdateController::State state = m_updates.state();
    QWidget *window = m_window;
    // The content is rebuilt for each state; the installing footer keeps its own timer while it stays.
    if (state.stage == Stage::installing && window->property("stage").toInt() == int(Stage::installing))
        return;
    window->setProperty("stage", int(state.stage));
    if (QLayout *old = window->layout()) {
        while (QLayoutItem *item = old->takeAt(0)) {
            if (QWidget *widget = item->widget())
                widget->deleteLater();
            delete item;
        }
        delete old;
        for (QObject *child : window->children()) {
            if (auto *widget = qobject_cast<QWidget *>(child)) {
                widget->hide();
                widget->deleteLater();
            }
        }
    }
    auto *layout = new QVBoxLayout(window);
    const bool offered = state.stage == Stage::available || state.stage == Stage::ready;
    layout->setContentsMargins(32, offered ? 28 : 30, 32, 24);
    layout->setSpacing(0);
    if (offered) {
        auto *icon = new QLabel(window);
        icon->setPixmap(QGuiApplication::windowIcon().pixmap(64, 64));
        layout->addWidget(icon);
        layout->addSpacing(14);
    }
    QLabel *title = plain(headline(state.stage, update->version), window);
    title->setObjectName(QStringLiteral("headline"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(22);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    layout->addWidget(title);
    layout->addSpacing(8);
    layout->addWidget(
        ReleaseNotesViews::secondaryText(sentence(state.stage, m_updates.automaticallyDownloads()), 13, window));
    layout->addSpacing(14);

    QStringList details;
    if (state.stage != Stage::installing)
        details.append(QLocale().formattedDataSize(update->length, 1, QLocale::DataSizeSIFormat));
    if (state.stage == Stage::ready && update->date.isValid())
        details.append(QLocale().toString(update->date.toUTC().date(), QStringLiteral("d MMMM")));
    QString line = state.stage == Stage::installing ? m_updates.currentVersion()
                                                    : QStringLiteral("You have ") + m_updates.currentVersion();
    line += QStringLiteral("  →  ") + update->version;
    if (!details.isEmpty())
        line += QStringLiteral("  · ") + details.join(QStringLiteral(" · "));
    QLabel *versions = ReleaseNotesViews::secondaryText(line, 11, window);
    versions->setObjectName(QStringLiteral("versionLine"));
    layout->addWidget(versions);

    const std::optional<ReleaseNotes> notes = m_updates.releaseNotes();
    const bool showsNotes = offered && notes && notes->version == update->version;
    if (showsNotes) {
        layout->addSpacing(16);
        layout->addWidget(notesBox(*notes, window));
    }
    layout->addSpacing(showsNotes ? 18 : 30);

    auto *foot = new QHBoxLayout;
    if (state.stage == Stage::downloading) {
        foot->setSpacing(16);
        auto *progress = new QVBoxLayout;
        progress->setSpacing(7);
        std::optional<double> fraction;
        if (state.expected > 0)
            fraction = double(state.received) / double(state.expected);
        QProgressBar *bar = thinBar(fraction, window);
        bar->setFixedWidth(240);
        progress->addWidget(bar);
        QLabel *text = ReleaseNotesViews::secondaryText(downloadText(state.received, state.expected), 11, window);
        text->setObjectName(QStringLiteral("downloadText"));
        progress->addWidget(text);
        foot->addLayout(progress);
        foot->addStretch();
        auto *cancel = new QPushButton(QStringLiteral("Cancel"), window);
        cancel->setShortcut(QKeySequence(Qt::Key_Escape));
        connect(cancel, &QPushButton::clicked, &m_updates, &SelfUpdateController::cancelDownload);
        foot->addWidget(cancel);
    } else if (state.stage == Stage::installing) {
        foot->setSpacing(16);
        auto *progress = new QVBoxLayout;
        progress->setSpacing(7);
        progress->addWidget(thinBar(std::nullopt, window));
        QLabel *text = ReleaseNotesViews::secondaryText(
            QStringLiteral("Installing… Lumatrope reopens in a moment."), 11, window);
        progress->addWidget(text);
        foot->addLayout(progress, 1);
        auto *retry = new QPushButton(QStringLiteral("Try Again"), window);
        retry->setShortcut(QKeySequence(Qt::Key_Return));
        retry->setDefault(true);
        retry->hide();
        connect(retry, &QPushButton::clicked, &m_updates, &SelfUpdateController::installNow);
        foot->addWidget(retry);
        // A quit refused (a recording runs) leaves the program open: after a while, say so and offer a retry.
        QTimer::singleShot(std::chrono::seconds(8), retry, [retry, text] {
            text->setText(QStringLiteral("Lumatrope is still open. Finish what you're doing, then try again."));
            retry->show();
        });
    } else {
        foot->setSpacing(8);
        foot->addStretch();
        auto *later = new QPushButton(QStringLiteral("Later"), window);
        later->setShortcut(QKeySequence(Qt::Key_Escape));
        connect(later, &QPushButton::clicked, &m_updates, &SelfUpdateController::later);
        foot->addWidget(later);
        auto *install = new QPushButton(QStringLiteral("Install and Relaunch"), window);
        install->setObjectName(QStringLiteral("install"));
        // Return acts on the window's default action, wherever the focus is (this is no dialog).
        install->setShortcut(QKeySequence(Qt::Key_Return));
        install->setDefault(true);
        connect(install, &QPushButton::clicked, &m_updates, &SelfUpdateController::installNow);
        foot->addWidget(install);
        install->setFocus();
    }
    layout->addLayout(foot);
    // Widgets laid out in a shown window show only later, by a queued call: shown now, they count in
    // the size taken below, and the window fits the new state rather than keeping the last one's.
    if (window->isVisible()) {
        for (QWidget *child : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!child->testAttribute(Qt::WA_WState_ExplicitShowHide))
                child->show();
        }
    }
    window->setFixedWidth(480);
    window->setMinimumHeight(0);
    window->setMaximumHeight(QWIDGETSIZE_MAX);
    window->adjustSize();
}

QString UpdateWindow::downloadText(qint64 received, qint64 expected)
{
    if (expected < 1)
        return QStringLiteral("Downloading…");
    const QLocale locale;
    return QStringLiteral("Downloading… ") + locale.toString(double(received) / 1e6, 'f', 1) + QStringLiteral(" of ")
        + locale.toString(double(expected) / 1e6, 'f', 1) + QStringLiteral(" MB");
}
