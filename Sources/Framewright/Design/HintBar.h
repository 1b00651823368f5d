#pragma once

#include "Framewright/Design/Glass.h"

#include <QList>
#include <QPair>

// A glass capsule with a title and key caps with their meanings ("Esc  Cancel").
class HintBar : public GlassFrame
{
    Q_OBJECT

public:
    using Key = QPair<QString, QString>; // key, label

    HintBar(const QString &title, const QList<Key> &keys, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QList<Key> keys() const { return m_keys; }

private:
    QString m_title;
    QList<Key> m_keys;
};
