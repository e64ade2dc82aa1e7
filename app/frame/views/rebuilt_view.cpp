#include "app/frame/views/rebuilt_view.h"

#include <QPointer>
#include <QVBoxLayout>

#include <vector>

namespace kaliro::frame {

RebuiltView::RebuiltView(Maker make, QWidget* parent) : QWidget(parent), m_make(std::move(make))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    rebuild();
}

void RebuiltView::rebuild()
{
    // Deleted at once: its stream subscriptions and timers must not outlive it, and the
    // new content takes its place in the same layout pass.
    delete m_content;
    m_content = m_make ? m_make(this) : nullptr;
    if (m_content)
        layout()->addWidget(m_content);
}

void rebuildViewsBelow(QWidget& root)
{
    // Depth-first, parents before their children.
    const QList<RebuiltView*> found = root.findChildren<RebuiltView*>();
    std::vector<QPointer<RebuiltView>> views(found.begin(), found.end());
    for (const QPointer<RebuiltView>& view : views)
        if (view)
            view->rebuild();
}

}  // namespace kaliro::frame
