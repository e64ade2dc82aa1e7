/*
 * Builds the dialog that asks before a link adds a subscription, and turns its answer into a
 * future. The constructor settles the width from the parent's window before it makes the address
 * box, because the height of that box depends on how many lines the link wraps to at that width.
 * confirmSubscriptionOffer opens the dialog without blocking and fulfils a shared promise when it
 * finishes; the dialog then deletes itself.
 */
#include "app/frame/deep_link/views/subscription_confirmation_dialog.h"

#include "app/base/localization.h"
#include "app/base/views/dialog_buttons.h"
#include "app/nodes/subscription_link.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPromise>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace kaliro::frame {

namespace {

QLabel* plainLabel(const QString& text, const char* style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // QLabel's default guesses the format, so a name from a link that looks like HTML would be
    // rendered as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setProperty("textStyle", QString::fromLatin1(style));
    return label;
}

// A subscription address has no blanks to wrap at: it wraps anywhere, as high as its
// text up to four lines (then it scrolls), and stays selectable so that the user can
// read and copy all of it.
QPlainTextEdit* addressView(const QString& link, int width, QWidget* parent)
{
    constexpr int kMaxLines = 4;
    // The style sheet's padding (10 by 6) and border (1) around the text, and room for
    // the dialog's margins and a scroll bar.
    constexpr int kHorizontalChrome = 2 * 11 + 2 * 11 + 2 * 2 + 12;
    constexpr int kVerticalChrome = 2 * 7 + 2 * 2 + 6;
    auto* view = new QPlainTextEdit(link, parent);
    view->setObjectName(QStringLiteral("subscriptionAddress"));
    view->setReadOnly(true);
    view->setFocusPolicy(Qt::NoFocus);
    view->setWordWrapMode(QTextOption::WrapAnywhere);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // This margin is the 2 * 2 in both chrome sums above; change them together.
    view->document()->setDocumentMargin(2);
    const QFontMetrics metrics(view->font());
    const int textWidth = std::max(1, width - kHorizontalChrome);
    // Rounds up. In a dialog 520 wide the text gets 460: a link 1000 wide gives 1459 / 460 = 3
    // lines, one 2000 wide gives 5 and is cut to 4, and an empty one gives 0, raised to 1.
    const int lines = std::clamp((metrics.horizontalAdvance(link) + textWidth - 1) / textWidth, 1, kMaxLines);
    view->setFixedHeight(lines * metrics.lineSpacing() + kVerticalChrome);
    return view;
}

}  // namespace

SubscriptionConfirmationDialog::SubscriptionConfirmationDialog(const SubscriptionOffer& offer, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("subscriptionConfirmation"));
    const QString title = tr2(QStringLiteral("Add Subscription"), QStringLiteral("添加订阅"));
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->addWidget(plainLabel(title, "title", this));
    layout->addWidget(plainLabel(tr2(QStringLiteral("A link asks to add this subscription. Add it only if you trust where the link came from."),
                                     QStringLiteral("一个链接请求添加以下订阅。请仅在信任链接来源时添加。")),
                                 "secondary", this));
    layout->addSpacing(4);
    layout->addWidget(plainLabel(tr2(QStringLiteral("Name"), QStringLiteral("名称")), "subtitle", this));
    QLabel* name = plainLabel(offer.name.isEmpty() ? tr2(QStringLiteral("(no name)"), QStringLiteral("（无名称）")) : offer.name,
                              offer.name.isEmpty() ? "secondary" : "", this);
    name->setObjectName(QStringLiteral("subscriptionName"));
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(name);
    layout->addWidget(plainLabel(tr2(QStringLiteral("Subscription Address"), QStringLiteral("订阅地址")), "subtitle", this));
    const int width = widthFor(parent ? parent->window()->width() : 1280);
    layout->addWidget(addressView(offer.link, width, this));

    auto* cancel = new QPushButton(tr2(QStringLiteral("Cancel"), QStringLiteral("取消")), this);
    m_add = new QPushButton(tr2(QStringLiteral("Add"), QStringLiteral("添加")), this);
    cancel->setProperty("variant", QStringLiteral("text"));
    m_add->setProperty("variant", QStringLiteral("text"));
    m_add->setEnabled(nodes::isSubscriptionLink(offer.link));
    // Nothing is added by a stray Enter.
    m_add->setAutoDefault(false);
    // With auto-default off for Add, Enter goes to Cancel even while Add has the focus.
    cancel->setDefault(true);
    connect(m_add, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addLayout(newDialogButtonRow(cancel, m_add));

    setFixedWidth(width);
}

int SubscriptionConfirmationDialog::widthFor(int windowWidth)
{
    // A window 480 wide gives 448 and one 1280 wide gives 520. Under 312 the lower bound of 280
    // wins, and the margin of 32 shrinks.
    return std::clamp(windowWidth - 32, 280, 520);
}

QFuture<bool> confirmSubscriptionOffer(QWidget* parent, const SubscriptionOffer& offer)
{
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    auto* dialog = new SubscriptionConfirmationDialog(offer, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // The lambda shares ownership of the promise, so the promise outlives this function. Deleting
    // the dialog while it is open, for instance with its parent, emits no finished signal: the
    // promise then goes with the connection and the future ends canceled without a result, so a
    // caller must not count on one.
    QObject::connect(dialog, &QDialog::finished, dialog, [promise](int result) {
        promise->addResult(result == QDialog::Accepted);
        promise->finish();
    });
    dialog->open();
    return promise->future();
}

}  // namespace kaliro::frame
