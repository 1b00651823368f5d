/*
 * Shows the files of a folder as icons under a notice. refresh() lists the folder on a worker
 * thread, and showFiles() then replaces the rows, the notice and the stored paths together and
 * announces the count. A running number ties each result to its request, so that late results are
 * dropped.
 */
#include "Framewright/Library/Window/LibraryRecoveredPane.h"

#include "FramewrightCore/Concurrency/WhenReady.h"
#include "FramewrightCore/Library/RecoveredFolder.h"
#include "Platform/Desktop/FileManagerReveal.h"

#include <QDesktopServices>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Holds the full path, since a row's text is the file name alone.
constexpr int pathRole = Qt::UserRole + 1;

} // namespace

LibraryRecoveredPane::LibraryRecoveredPane(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("library.recovered"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(10);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    // The whole sentence, wrapped: never cut before it says why.
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("library.recoveredNotice"));
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setWordWrap(true);
    m_notice->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    row->addWidget(m_notice, 1);
    auto *reveal = new QPushButton(QStringLiteral("Show in Folder"), this);
    // Looks at the files when clicked, not now: the first one listed is revealed, or the folder
    // itself when there are none.
    connect(reveal, &QPushButton::clicked, this,
        [this] { FileManagerReveal::reveal(m_files.isEmpty() ? m_folder : m_files.first()); });
    row->addWidget(reveal, 0, Qt::AlignTop);
    column->addLayout(row);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("library.recoveredFiles"));
    m_list->setAccessibleName(QStringLiteral("Recovered captures"));
    m_list->setViewMode(QListView::IconMode);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setIconSize(QSize(48, 48));
    m_list->setGridSize(QSize(180, 96));
    m_list->setWordWrap(true);
    m_list->setMovement(QListView::Static);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(m_list, &QListWidget::itemActivated, this,
        [](QListWidgetItem *item) { QDesktopServices::openUrl(QUrl::fromLocalFile(item->data(pathRole).toString())); });
    column->addWidget(m_list, 1);
}

// Returns at once; the rows shown so far stay until the new listing arrives.
void LibraryRecoveredPane::refresh(const QString &folder)
{
    m_folder = folder;
    // If listings 1 and 2 are both running and 1 finishes last, its number no longer equals
    // m_listing and its files are ignored.
    const quint64 listing = ++m_listing;
    QPointer<LibraryRecoveredPane> self(this);
    // The worker gets its own copy of the folder path and touches no member of the pane.
    whenReady(QtConcurrent::run([folder] { return RecoveredFolder::files(folder); }), this,
        [self, listing](const QStringList &files) {
            // Only the newest listing counts.
            if (self && listing == self->m_listing)
                self->showFiles(files);
        });
}

void LibraryRecoveredPane::showFiles(const QStringList &files)
{
    m_files = files;
    m_notice->setText(RecoveredFolder::notice(int(files.size())));
    m_list->clear();
    const QFileIconProvider icons;
    for (const QString &path : files) {
        const QFileInfo info(path);
        // Giving the list as parent appends the item and hands over its ownership; clear() above
        // deletes the earlier ones.
        auto *item = new QListWidgetItem(icons.icon(info), info.fileName(), m_list);
        item->setData(pathRole, path);
        item->setToolTip(path);
    }
    // Sent for an empty folder too, with 0, so a listener also learns that nothing is left.
    Q_EMIT listed(int(files.size()));
}
