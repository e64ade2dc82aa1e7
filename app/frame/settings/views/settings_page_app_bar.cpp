/*
 * Builds a bar of fixed height with a back button and a title, and hands it out through a factory
 * function as a plain QWidget. Title and tooltip both go through one LocalizedTexts child of the
 * bar.
 */
#include "app/frame/settings/views/settings_page_app_bar.h"

#include "app/base/localization.h"
#include "app/frame/settings/views/localized_texts.h"
#include "app/frame/settings/views/themed_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace kaliro::frame {
namespace {

// It declares no signals or slots of its own, so it does without Q_OBJECT; connecting a button to
// a function object needs none.
class SettingsPageAppBar final : public QWidget {
public:
    SettingsPageAppBar(const std::pair<QString, QString>& title, std::function<void()> back, QWidget* parent)
        : QWidget(parent), m_back(new QToolButton(this))
    {
        setObjectName(QStringLiteral("settingsPageAppBar"));
        setFixedHeight(56);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 4, 16, 4);
        layout->setSpacing(8);
        m_back->setObjectName(QStringLiteral("backButton"));
        m_back->setProperty("variant", QStringLiteral("icon"));
        setThemedIcon(m_back, QStringLiteral("navigation/back"), QPalette::WindowText, 20);
        // The connection keeps its own copy of the function. An empty std::function would throw
        // when called, so a caller has to pass one that can run.
        connect(m_back, &QToolButton::clicked, this, std::move(back));
        layout->addWidget(m_back);
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("appBarTitle"));
        label->setTextFormat(Qt::PlainText);
        label->setProperty("textStyle", QStringLiteral("title"));
        layout->addWidget(label, 1);
        auto* texts = new LocalizedTexts(this);
        texts->set(label, title.first, title.second);
        // A tooltip is not the widget's text, so it is given as a function that sets it in the
        // language current when it runs.
        texts->add([this] { m_back->setToolTip(tr2(QStringLiteral("Back"), QStringLiteral("返回"))); });
    }

private:
    QToolButton* m_back;
};

}  // namespace

QWidget* settingsPageAppBar(const std::pair<QString, QString>& title, std::function<void()> back, QWidget* parent)
{
    return new SettingsPageAppBar(title, std::move(back), parent);
}

}  // namespace kaliro::frame
