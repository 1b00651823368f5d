#pragma once

#include "Framewright/Permissions/PermissionKind.h"
#include "Platform/Permissions/PermissionProbes.h"

#include <QWidget>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class SetupModel;
class SetupPracticeCard;
class SetupRow;

// The whole page of the setup window, 560 × 780: the header, what this desktop lets Lumatrope do
// (display access, input, sound) and the login switch, the Capture Area shortcut with the practice
// card, and the footer with "Done". It draws what the model says and writes only the switch; its
// buttons are announced to the window.
class SetupView : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize pageSize { 560, 780 };

    explicit SetupView(SetupModel &model, QWidget *parent = nullptr);

    // The texts of the approval hint and of the ordinary detail of the Open at login row.
    static QString approvalHint();
    static QString loginDetail();

    QPushButton *doneButton() const { return m_done; }
    QPushButton *tryItNowButton() const { return m_tryItNow; }
    QCheckBox *loginSwitch() const { return m_login; }
    // Whether the row of the permission (screen recording: display access; accessibility: input;
    // microphone: sound) shows the done mark (else its "Allow…" button).
    bool showsOn(PermissionKind kind) const;
    // The detail line of the row, as it reads now.
    QString rowDetail(PermissionKind kind) const;
    // The detail lines for a status, as the rows say them.
    static QString displayDetail(bool reachable);
    static QString inputDetail(bool posting, bool watching);
    static QString soundDetail(PermissionProbes::Microphone microphone);
    QString loginRowDetail() const;
    // The texts of the key caps shown, in order; empty when the shortcut block is hidden.
    QStringList keyCaps() const;

Q_SIGNALS:
    void doneClicked();
    void tryItNowClicked();
    void allowClicked(PermissionKind kind);

private:
    QWidget *makeRows();
    QWidget *makePractice();
    QWidget *makeAccessory(PermissionKind kind, QStackedWidget *&stack);
    QStackedWidget *stackOf(PermissionKind kind) const;
    SetupRow *rowOf(PermissionKind kind) const;
    void showStatus();
    void showLoginDetail();
    void showPicture();

    SetupModel &m_model;
    QStackedWidget *m_screenRecording = nullptr;
    QStackedWidget *m_accessibility = nullptr;
    QStackedWidget *m_sound = nullptr;
    SetupRow *m_displayRow = nullptr;
    SetupRow *m_inputRow = nullptr;
    SetupRow *m_soundRow = nullptr;
    SetupRow *m_loginRow = nullptr;
    QCheckBox *m_login = nullptr;
    QWidget *m_shortcutBlock = nullptr;
    QHBoxLayout *m_caps = nullptr;
    SetupPracticeCard *m_card = nullptr;
    QPushButton *m_tryItNow = nullptr;
    QPushButton *m_done = nullptr;
};
