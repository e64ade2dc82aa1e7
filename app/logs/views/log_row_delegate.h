#pragma once

#include <QColor>
#include <QFont>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace kaliro::logs {

struct LogState;

// Paints one log row: time, route label, marks, app name and domain. The fixed labels
// ("Direct", "Proxy", "Reject", the status badge) are laid out once per delegate;
// nothing is looked up while painting. Every row is 36 pixels high.
class LogRowDelegate : public QStyledItemDelegate {
public:
    static constexpr int kRowHeight = 36;

    explicit LogRowDelegate(QObject* parent = nullptr);

    // Below 400 pixels the list is narrow: "HH:mm" and handler labels of at most 80 pixels.
    void setNarrow(bool narrow) { m_narrow = narrow; }
    bool narrow() const { return m_narrow; }
    void setShown(bool showApp, bool showHandler)
    {
        m_showApp = showApp;
        m_showHandler = showHandler;
    }
    // Colours and labels for the current theme and language.
    void restyle(bool dark);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    struct Label {
        QStaticText text;
        QColor background;
        QColor foreground;
        int width = 0;
    };
    Label makeLabel(const QString& text, const QColor& background, const QColor& foreground) const;
    int drawLabel(QPainter* painter, const Label& label, int x, const QRect& row) const;
    int drawBox(QPainter* painter, const QString& text, const QColor& background, const QColor& foreground, int x, const QRect& row,
                int minWidth, int maxWidth) const;

    bool m_narrow = false;
    bool m_showApp = false;
    bool m_showHandler = false;
    QFont m_font;
    QFont m_labelFont;
    QColor m_text;
    QColor m_error;
    QColor m_onError;
    QColor m_proxy;
    QColor m_onProxy;
    Label m_direct;
    Label m_proxyLabel;
    Label m_reject;
    Label m_badge;
};

}  // namespace kaliro::logs
