#pragma once

#include <QObject>
#include <QSet>

class QWidget;

namespace kaliro {

// Whether the user has edited a form since it was opened: typing, pasting, choosing
// in a drop-down, ticking or pressing a button inside it. It follows widgets the form
// creates later (a protocol's fields shown after a choice). Programmatic changes before
// it starts watching do not count.
class FormChangeWatch final : public QObject {
    Q_OBJECT
public:
    explicit FormChangeWatch(QWidget* form);
    bool changed() const { return m_changed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchTree(QWidget* root);
    void watch(QWidget* widget);
    void markChanged() { m_changed = true; }

    QSet<QObject*> m_watched;
    bool m_changed = false;
};

}  // namespace kaliro
