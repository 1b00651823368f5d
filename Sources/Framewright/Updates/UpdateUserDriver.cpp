#include "Framewright/Updates/UpdateUserDriver.h"

#include "Framewright/Updates/SelfUpdateController.h"
#include "Platform/Updates/Updater.h"

UpdateUserDriver::UpdateUserDriver(Updater &updater, SelfUpdateController &controller)
    : QObject(&controller), m_controller(controller)
{
    connect(&updater, &Updater::found, this, [this](const UpdateFeedItem &item) { m_controller.found(item); });
    connect(&updater, &Updater::notFound, this, [this] { m_controller.notFound(); });
    connect(&updater, &Updater::failed, this,
        [this](const QString &message, UpdateFailure kind) { m_controller.failed(message, kind); });
    connect(&updater, &Updater::downloadStarted, this, [this] {
        m_received = 0;
        m_expected.reset();
        m_controller.downloadStarted();
    });
    connect(&updater, &Updater::progress, this, [this](qint64 received, qint64 expected) {
        m_received = received;
        m_expected = expected > 0 ? std::optional<qint64>(expected) : std::nullopt;
        m_controller.downloadProgress(m_received, m_expected);
    });
    connect(&updater, &Updater::unpacking, this, [this] { m_controller.unpacking(); });
    connect(&updater, &Updater::ready, this, [this](const UpdateFeedItem &item) { m_controller.readyToInstall(item); });
    connect(&updater, &Updater::notesFetched, this,
        [this](const QString &version, const QByteArray &document) { m_controller.notesFetched(version, document); });
}
