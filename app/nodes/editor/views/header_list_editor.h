#pragma once

#include <QList>
#include <QPair>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace kaliro::nodes::editor {

// The "Headers" list of the WebSocket and SplitHTTP forms: one row per header with
// "Name", "Value" and a delete button, then an empty "Key"/"Value" row for a new
// one that the title's add button takes in. The lists themselves live in the
// editor's logic; this view only calls these.
struct HeaderListAccess {
    std::function<QList<QPair<QString, QString>>()> entries;
    std::function<void(qsizetype, const QString&)> rename;
    std::function<void(qsizetype, const QString&)> setValue;
    std::function<void(qsizetype)> remove;
    std::function<void()> addPending;
    QString* pendingKey;
    QString* pendingValue;
};

class HeaderListEditor final : public QWidget {
    Q_OBJECT
public:
    explicit HeaderListEditor(HeaderListAccess access, QWidget* parent = nullptr);

private:
    void rebuild();

    HeaderListAccess m_access;
    QVBoxLayout* m_rows;
    QWidget* m_content = nullptr;
};

}  // namespace kaliro::nodes::editor
