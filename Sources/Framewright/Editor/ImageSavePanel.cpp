#include "Framewright/Editor/ImageSavePanel.h"

#include "Framewright/Design/Theme.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

ImageSavePanel::ImageSavePanel(const QString &directory, const QString &baseName, SaveAsFormat format, QWidget *parent)
    : QObject(parent), m_format(format)
{
    m_dialog = new QFileDialog(parent);
    // The format menu lives inside the dialog, which only Qt's own dialog allows.
    m_dialog->setOption(QFileDialog::DontUseNativeDialog);
    m_dialog->setAcceptMode(QFileDialog::AcceptSave);
    m_dialog->setFileMode(QFileDialog::AnyFile);
    m_dialog->setDirectory(directory);
    m_dialog->setWindowTitle(QStringLiteral("Save As"));

    m_formatMenu = new QComboBox(m_dialog);
    m_formatMenu->setObjectName(QStringLiteral("formatMenu"));
    m_formatMenu->setMinimumWidth(180);
    for (SaveAsFormat each : SaveAsFormats::allCases()) {
        if (each == SaveAsFormat::pdf)
            m_formatMenu->insertSeparator(m_formatMenu->count());
        m_formatMenu->addItem(title(each), SaveAsFormats::rawValue(each));
    }
    m_formatMenu->setCurrentIndex(m_formatMenu->findData(SaveAsFormats::rawValue(format)));
    connect(m_formatMenu, &QComboBox::activated, this, &ImageSavePanel::formatChanged);

    m_note = new QLabel(m_dialog);
    m_note->setObjectName(QStringLiteral("formatNote"));
    m_note->setWordWrap(true);
    m_note->setAlignment(Qt::AlignCenter);
    m_note->setFixedSize(320, 32);
    QFont small = m_note->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_note->setFont(small);
    QPalette palette = m_note->palette();
    palette.setColor(QPalette::WindowText, Theme::ink2().resolve(m_dialog->palette()));
    m_note->setPalette(palette);

    auto *accessory = new QWidget(m_dialog);
    auto *column = new QVBoxLayout(accessory);
    column->setContentsMargins(20, 14, 20, 14);
    column->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch();
    // Alt+F reaches the menu from the keyboard; none of the dialog's own labels takes that letter.
    auto *formatLabel = new QLabel(QStringLiteral("&Format:"), accessory);
    formatLabel->setBuddy(m_formatMenu);
    row->addWidget(formatLabel);
    row->addWidget(m_formatMenu);
    row->addStretch();
    column->addLayout(row);
    column->addWidget(m_note, 0, Qt::AlignHCenter);
    if (auto *grid = qobject_cast<QGridLayout *>(m_dialog->layout()))
        grid->addWidget(accessory, grid->rowCount(), 0, 1, grid->columnCount());

    setFileName(baseName + QLatin1Char('.') + SaveAsFormats::fileExtension(format));
    apply(format);
}

ImageSavePanel::~ImageSavePanel()
{
    delete m_dialog.data();
}

QString ImageSavePanel::title(SaveAsFormat format)
{
    if (format == SaveAsFormat::pdf)
        return QStringLiteral("PDF Document");
    return SaveAsFormats::rawValue(format).toUpper() + QStringLiteral(" Image");
}

QString ImageSavePanel::renamed(const QString &name, SaveAsFormat format)
{
    // Only the extension changes: the stem the user typed stays.
    QString stem = name;
    const qsizetype dot = stem.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        stem.truncate(dot);
    return stem + QLatin1Char('.') + SaveAsFormats::fileExtension(format);
}

QString ImageSavePanel::description(SaveAsFormat format)
{
    switch (format) {
    case SaveAsFormat::png:
        return QStringLiteral("Every pixel exactly as captured, with transparency. The largest file.");
    case SaveAsFormat::jpeg:
        return QStringLiteral("A smaller file that opens anywhere. No transparency: clear areas turn white.");
    case SaveAsFormat::heic:
        return QStringLiteral("The smallest file, with transparency. Some apps and websites can't open it.");
    case SaveAsFormat::pdf:
        return QStringLiteral(
            "A one-page document the size the capture shows on screen, with every pixel, to print or attach.");
    }
    return {};
}

QString ImageSavePanel::fileName() const
{
    if (const auto *edit = m_dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        return edit->text();
    return {};
}

void ImageSavePanel::setFileName(const QString &name)
{
    if (auto *edit = m_dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        edit->setText(name);
    else
        m_dialog->selectFile(name);
}

void ImageSavePanel::formatChanged(int index)
{
    const std::optional<SaveAsFormat> chosen = SaveAsFormats::fromRawValue(m_formatMenu->itemData(index).toString());
    if (!chosen)
        return;
    m_format = *chosen;
    apply(*chosen);
}

void ImageSavePanel::apply(SaveAsFormat format)
{
    const QString extension = SaveAsFormats::fileExtension(format);
    m_dialog->setNameFilter(QStringLiteral("%1 (*.%2)").arg(title(format), extension));
    m_dialog->setDefaultSuffix(extension);
    setFileName(renamed(fileName(), format));
    m_note->setText(description(format));
}

std::optional<std::pair<QString, SaveAsFormat>> ImageSavePanel::runModal()
{
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->raise();
    m_dialog->activateWindow();
    if (m_dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = m_dialog->selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return std::nullopt;
    return std::pair(chosen.first(), m_format);
}

void ImageSavePanel::beginSheet(QWidget *window, std::function<void(const QString &path, SaveAsFormat format)> save)
{
    setParent(window);
    m_dialog->setParent(window, m_dialog->windowFlags());
    m_dialog->setWindowModality(Qt::WindowModal);
    connect(m_dialog, &QDialog::finished, this, [this, save = std::move(save)](int result) {
        const QStringList chosen = m_dialog->selectedFiles();
        if (result == QDialog::Accepted && !chosen.isEmpty() && !chosen.first().isEmpty())
            save(chosen.first(), m_format);
        deleteLater();
    });
    m_dialog->open();
}
