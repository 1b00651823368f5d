#include "Framewright/Settings/AboutPane.h"

#include "Framewright/Settings/SettingsServices.h"
#include "FramewrightCore/Storage/XdgFolders.h"
#include "Platform/Desktop/FileManagerReveal.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

AboutPane::Status AboutPane::status(const Facts &facts, const QDateTime &now, const QLocale &locale)
{
    using Stage = UpdateController::Stage;
    const QString install = QStringLiteral("Install and Relaunch");
    const QString check = QStringLiteral("Check Now");
    const QString &version = facts.state.version;
    switch (facts.state.stage) {
    case Stage::available:
        return { QStringLiteral("Lumatrope %1 is available").arg(version),
            QStringLiteral("Downloads, installs and reopens Lumatrope."), install, true, true };
    case Stage::downloading: {
        QString detail = QStringLiteral("Downloading…");
        if (facts.state.expected >= 1) {
            const auto percent = qint64(double(facts.state.received) / double(facts.state.expected) * 100.0);
            detail += QStringLiteral(" %1%").arg(percent);
        }
        return { QStringLiteral("Lumatrope %1").arg(version), detail, install, false, true };
    }
    case Stage::ready:
        return { QStringLiteral("Lumatrope %1 is ready").arg(version),
            facts.automaticallyDownloads ? QStringLiteral("Installs when you quit or step away, or now.")
                                         : QStringLiteral("Installs when you quit, or now."),
            install, true, true };
    case Stage::installing:
        return { QStringLiteral("Installing Lumatrope %1").arg(version),
            QStringLiteral("Lumatrope reopens in a moment."), install, false, true };
    case Stage::checking:
        return { QStringLiteral("Checking for updates"), QStringLiteral("Lumatrope %1").arg(facts.currentVersion),
            check, false, false };
    case Stage::idle:
        break;
    }
    if (!facts.lastCheck)
        return { QStringLiteral("Not checked yet"), QStringLiteral("Lumatrope %1").arg(facts.currentVersion), check,
            true, false };
    if (facts.lastCheckFailed)
        return { QStringLiteral("Couldn't check for updates"),
            QStringLiteral("Tried ") + phrase(*facts.lastCheck, now, locale), check, true, false };
    return { QStringLiteral("Up to date"), QStringLiteral("Checked ") + phrase(*facts.lastCheck, now, locale), check,
        true, false };
}

QString AboutPane::phrase(const QDateTime &moment, const QDateTime &now, const QLocale &locale)
{
    const QDateTime local = moment.toLocalTime();
    const QDate today = now.toLocalTime().date();
    // The short time has no seconds; the C locale's (a session without a language) has them.
    QString format = locale.timeFormat(QLocale::ShortFormat);
    format.remove(QRegularExpression(QStringLiteral("[:.]ss?")));
    const QString time = locale.toString(local.time(), format);
    if (local.date() == today)
        return QStringLiteral("today at ") + time;
    if (local.date() == today.addDays(-1))
        return QStringLiteral("yesterday at ") + time;
    return QStringLiteral("%1 %2 at %3")
        .arg(local.date().day())
        .arg(locale.monthName(local.date().month(), QLocale::ShortFormat), time);
}

QString AboutPane::libraryFolder()
{
    // Always the default location, also when the library was moved by the environment.
    return QDir(XdgFolders::dataHome()).filePath(QStringLiteral("Framewright"));
}

AboutPane::AboutPane(const SettingsServices &services, QWidget *parent) : SettingsForm(parent), m_services(services)
{
    SettingsSection *header = addSection({});
    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(12, 10, 12, 10);
    rowLayout->setSpacing(14);
    auto *icon = new QLabel(row);
    icon->setPixmap(QApplication::windowIcon().pixmap(56, 56));
    icon->setFixedSize(56, 56);
    rowLayout->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new QLabel(QStringLiteral("Lumatrope"), row);
    QFont nameFont = name->font();
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.25);
    nameFont.setWeight(QFont::DemiBold);
    name->setFont(nameFont);
    auto *version = new QLabel(QStringLiteral("Version %1").arg(m_services.version), row);
    version->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(name);
    texts->addWidget(version);
    rowLayout->addLayout(texts, 1);
    header->addWidget(row);

    SettingsSection *updatesSection = addSection(QStringLiteral("Updates"));
    UpdateController *controller = updates();
    if (controller && controller->updatesItself()) {
        m_checks = new QCheckBox;
        updatesSection->addRow(QStringLiteral("Check for updates automatically"), {}, m_checks);
        m_downloads = new QCheckBox;
        updatesSection->addRow(QStringLiteral("Download updates in the background"),
            QStringLiteral("A ready update installs when you quit Lumatrope or step away from your computer."),
            m_downloads);
        connect(m_checks, &QCheckBox::clicked, this, [this](bool on) {
            if (UpdateController *updates = this->updates())
                updates->setAutomaticallyChecks(on);
            refreshUpdates();
        });
        connect(m_downloads, &QCheckBox::clicked, this, [this](bool on) {
            if (UpdateController *updates = this->updates())
                updates->setAutomaticallyDownloads(on);
            refreshUpdates();
        });
        m_statusButton = new QPushButton;
        m_statusRow = updatesSection->addRow({}, {}, m_statusButton);
        connect(m_statusButton, &QPushButton::clicked, this, [this] {
            UpdateController *updates = this->updates();
            if (!updates)
                return;
            if (updates->state().stage == UpdateController::Stage::idle)
                updates->checkForUpdates();
            else
                updates->installNow();
            refreshUpdates();
        });
        refreshUpdates();
        // Every change of the state, the last check or a switch redraws the section, also while
        // the window stays open.
        controller->observe(this, [this] { refreshUpdates(); });
        // The day of the last check is worded against today: read again when the program comes back.
        connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                refreshUpdates();
        });
    } else {
        // A distribution's package or a build tree: the package manager brings new versions.
        auto *line = new QLabel(UpdateController::packageManagerText());
        line->setWordWrap(true);
        line->setForegroundRole(QPalette::PlaceholderText);
        line->setContentsMargins(12, 8, 12, 8);
        updatesSection->addWidget(line);
    }

    auto *show = new QPushButton(QStringLiteral("Show in Folder"));
    addSection({})->addRow(QStringLiteral("Library folder"), {}, show);
    connect(show, &QPushButton::clicked, this, [] { FileManagerReveal::reveal(libraryFolder()); });
    finish();
}

UpdateController *AboutPane::updates() const
{
    return m_services.updates;
}

void AboutPane::refreshUpdates()
{
    UpdateController *controller = updates();
    if (!controller || !m_statusRow)
        return;
    Facts facts;
    facts.state = controller->state();
    if (controller->lastCheck().isValid())
        facts.lastCheck = controller->lastCheck();
    facts.lastCheckFailed = controller->lastCheckFailed();
    facts.automaticallyDownloads = controller->automaticallyDownloads();
    facts.currentVersion = m_services.version;
    const Status shown = status(facts, QDateTime::currentDateTime(), QLocale());
    m_statusRow->titleLabel()->setText(shown.title);
    m_statusRow->setSubtitle(shown.detail);
    m_statusButton->setText(shown.button);
    m_statusButton->setEnabled(shown.buttonEnabled);
    const bool checks = controller->automaticallyChecks();
    m_checks->setChecked(checks);
    m_downloads->setChecked(controller->automaticallyDownloads());
    // It keeps showing its stored value while checks are off.
    m_downloads->setEnabled(checks);
}
