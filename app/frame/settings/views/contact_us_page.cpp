/*
 * Builds a fixed column of texts and buttons once, in the constructor, and afterwards changes only
 * what depends on language or palette. Texts registered with the LocalizedTexts child are
 * reapplied by it when the language changes, while a palette change comes in through changeEvent
 * and swaps the X logo. Clicks either put the mail address on the clipboard or go to the launcher
 * taken from the services. That launcher is held by reference and has to live as long as the page.
 */
#include "app/frame/settings/views/contact_us_page.h"

#include "app/base/localization.h"
#include "app/base/notifier.h"
#include "app/base/views/flow_layout.h"
#include "app/base/views/theme.h"
#include "app/frame/settings/maker_links.h"
#include "app/frame/settings/url_launcher.h"
#include "app/frame/settings/views/localized_texts.h"
#include "app/frame/settings/views/settings_page_frame.h"
#include "app/frame/settings/views/settings_services.h"
#include "app/frame/settings/views/themed_icon.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kaliro::frame {
namespace {

constexpr int kSmallGap = 16;

// An empty icon path gives a button without an icon, so the caller can set one later. The icon
// size is applied either way and holds for that later icon too.
QPushButton* linkButton(const QString& icon, int size, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setProperty("variant", QStringLiteral("tonal"));
    button->setCursor(Qt::PointingHandCursor);
    if (!icon.isEmpty())
        button->setIcon(QIcon(icon));
    button->setIconSize(QSize(size, size));
    return button;
}

}  // namespace

ContactUsPage::ContactUsPage(const SettingsServices& services, const SettingsPlace& place, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("contactUsPage"));
    QVBoxLayout* column = settingsPageColumn(this, place, settingItemTitle(SettingItem::contactUs));
    auto* texts = new LocalizedTexts(this);
    auto* intro = settingsParagraph(this);
    texts->set(intro, QStringLiteral("You can contact us through the following ways. Thank you!"),
        QStringLiteral("您可以通过以下方式联系我们。"));
    column->addWidget(intro);
    column->addSpacing(10);

    const MakerLinks& links = makerLinks();
    auto* mailRow = new QHBoxLayout;
    mailRow->setSpacing(8);
    // The label shows the address exactly as stored, and the plain text format keeps it from being
    // read as markup.
    auto* mail = new QLabel(links.contactEmail, this);
    mail->setObjectName(QStringLiteral("contactEmail"));
    mail->setTextFormat(Qt::PlainText);
    mail->setProperty("textStyle", QStringLiteral("chip"));
    mail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    mailRow->addWidget(mail);
    m_copy = new QToolButton(this);
    m_copy->setObjectName(QStringLiteral("copyButton"));
    m_copy->setProperty("variant", QStringLiteral("icon"));
    setThemedIcon(m_copy, QStringLiteral("settings/copy"), QPalette::WindowText, 18);
    // LocalizedTexts::set covers only a widget's text, so the tooltip goes through add, which runs
    // the lambda at once and again after a change of language.
    texts->add([copy = m_copy] { copy->setToolTip(tr2(QStringLiteral("Copy"), QStringLiteral("复制"))); });
    // The address is copied into the lambda. The snackbar text is chosen at the click, so it needs
    // no entry in the LocalizedTexts.
    connect(m_copy, &QToolButton::clicked, this, [address = links.contactEmail] {
        QGuiApplication::clipboard()->setText(address);
        showSnackbar(tr2(QStringLiteral("Copied to clipboard"), QStringLiteral("已复制到剪贴板")), 2s);
    });
    mailRow->addWidget(m_copy);
    mailRow->addStretch(1);
    column->addLayout(mailRow);
    column->addSpacing(kSmallGap);

    // The three buttons wrap where the half of a narrow wide window ends.
    auto* social = new QWidget(this);
    auto* socialRow = new FlowLayout(social, 10, 10);
    socialRow->setContentsMargins(0, 0, 0, 0);
    // Binding the launcher itself lets the lambdas below capture it without holding on to the
    // services struct.
    UrlLauncher& urls = services.urls;
    // Made without an icon because its logo depends on the palette. paintXLogo dereferences m_x,
    // so the call has to stay below this assignment.
    m_x = linkButton(QString(), 16, social);
    m_x->setObjectName(QStringLiteral("xButton"));
    m_x->setText(QStringLiteral(" X"));
    paintXLogo();
    auto* telegram = linkButton(QStringLiteral(":/assets/icons/telegram_icon.png"), 20, social);
    telegram->setObjectName(QStringLiteral("telegramButton"));
    texts->set(telegram, QStringLiteral("Telegram"), QStringLiteral("电报"));
    auto* youtube = linkButton(QStringLiteral(":/assets/icons/youtube.png"), 24, social);
    youtube->setObjectName(QStringLiteral("youtubeButton"));
    youtube->setText(QStringLiteral("Youtube"));
    // The pairs hold copies of the addresses and live only as long as the loop. A new button needs
    // one more pair of the same type, a QPushButton pointer and an address, and its place in the
    // list is its place in the row.
    for (const auto& [button, url] : {std::pair{m_x, links.xProfile}, std::pair{telegram, links.telegramGroup},
             std::pair{youtube, links.youtubeChannel}}) {
        // Copies the address out of the pair, which is gone by the time of a click.
        connect(button, &QPushButton::clicked, this, [&urls, url = url] { urls.openUrl(url); });
        socialRow->addWidget(button);
    }
    column->addWidget(social);
    column->addSpacing(kSmallGap);

    auto* help = settingsParagraph(this);
    texts->set(help, QStringLiteral("If you have any questions during the use of Kaliro, please contact us."),
        QStringLiteral("如果您在使用Kaliro的过程中有任何问题，请随时联系我们。"));
    column->addWidget(help);
    column->addSpacing(10);
    auto* thanks = settingsParagraph(this);
    texts->set(thanks, QStringLiteral("Bug reports and suggestions are welcome, thank you very much!"),
        QStringLiteral("欢迎向我们反馈bug和建议，谢谢!"));
    column->addWidget(thanks);
    // Takes the spare height, so the contents stay together at the top.
    column->addStretch(1);
}

void ContactUsPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paintXLogo();
}

// The logo is drawn in white on dark themes and in black on light ones.
void ContactUsPage::paintXLogo()
{
    const bool dark = paletteIsDark(palette());
    m_x->setIcon(QIcon(dark ? QStringLiteral(":/assets/icons/x_logo_white.png") : QStringLiteral(":/assets/icons/x_logo_black.png")));
    // Records which of the two files is showing, because a QIcon does not give back the path it
    // was built from. Keep it in step with the icon above.
    m_x->setProperty("xLogo", dark ? QStringLiteral("white") : QStringLiteral("black"));
}

}  // namespace kaliro::frame
