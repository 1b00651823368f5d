#pragma once

// Every text a window shows a person (labels, buttons, choices, tips, accessible names, menus), and the
// words of the other desktop platform that a user of this one does not use: its menu bar and its
// application menu's Hide and Bring All to Front, Option-clicks (Alt with the mouse belongs to the
// window manager here), its modifier symbols, and "pt" for a size that is counted in pixels.

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

namespace ShownTexts {

inline QStringList of(const QWidget *root)
{
    QStringList texts;
    const auto add = [&texts](const QString &text) {
        if (!text.isEmpty())
            texts.append(text);
    };
    QList<const QWidget *> widgets { root };
    for (const QWidget *child : root->findChildren<QWidget *>())
        widgets.append(child);
    for (const QWidget *widget : widgets) {
        add(widget->toolTip());
        add(widget->accessibleName());
        add(widget->windowTitle());
        if (auto *label = qobject_cast<const QLabel *>(widget))
            add(label->text());
        if (auto *button = qobject_cast<const QAbstractButton *>(widget))
            add(button->text());
        if (auto *field = qobject_cast<const QLineEdit *>(widget))
            add(field->placeholderText());
        if (auto *box = qobject_cast<const QComboBox *>(widget)) {
            for (int i = 0; i < box->count(); ++i)
                add(box->itemText(i));
        }
        for (const QAction *action : widget->actions()) {
            add(action->text());
            add(action->toolTip());
        }
    }
    return texts;
}

// The texts that use a retired word, each followed by the word it uses.
inline QStringList retiredIn(const QStringList &texts)
{
    static const QList<QRegularExpression> retired {
        QRegularExpression(QStringLiteral("menu bar"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("^Hide Lumatrope$")),
        QRegularExpression(QStringLiteral("Bring All to Front")),
        QRegularExpression(QStringLiteral("\\bAlt[-+ ](click|scroll|drag)")),
        QRegularExpression(QStringLiteral("Hold Alt")),
        QRegularExpression(QStringLiteral("\\bOption[-+ ](click|scroll|drag|Return)")),
        QRegularExpression(QStringLiteral("[⌥⌘⌃]")),
        QRegularExpression(QStringLiteral("(^|\\d\\s*)pt$|\\d\\s*pt\\b|\\d points\\b")),
    };
    QStringList found;
    for (const QString &text : texts) {
        for (const QRegularExpression &word : retired) {
            if (text.contains(word))
                found.append(text + QStringLiteral(" [") + word.pattern() + QLatin1Char(']'));
        }
    }
    return found;
}

} // namespace ShownTexts
