#pragma once

#include <QWidget>

#include <functional>

namespace kaliro::frame {

// A view made again from its maker whenever the root's language or theme changes, for
// views that take their texts and icon colours once, when they are made. It stays the
// same widget for its parent; only what it holds is new. The views follow controller
// streams, so what they show comes back at once.
class RebuiltView final : public QWidget {
    Q_OBJECT
public:
    using Maker = std::function<QWidget*(QWidget* parent)>;

    // A maker that gives null leaves the view empty.
    explicit RebuiltView(Maker make, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    // Drops what the view holds and makes it again.
    void rebuild();

private:
    Maker m_make;
    QWidget* m_content = nullptr;
};

// Every RebuiltView below `root`, made again, outer ones first (inner ones go with them).
void rebuildViewsBelow(QWidget& root);

}  // namespace kaliro::frame
