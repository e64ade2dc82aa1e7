/*
 * Puts a licence text in a read-only view, which the full page sets below an app bar and which can
 * also be used by itself.
 */
#include "app/frame/settings/views/license_text_page.h"

#include "app/base/views/form_dialog.h"
#include "app/frame/settings/views/settings_page_app_bar.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace kaliro::frame {

QPlainTextEdit* licenseTextView(const QString& text, QWidget* parent)
{
    auto* view = new QPlainTextEdit(parent);
    view->setObjectName(QStringLiteral("licenseText"));
    view->setReadOnly(true);
    // Has to follow setReadOnly, which replaces the interaction flags and would drop selection by
    // keyboard.
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view->setFrameShape(QFrame::NoFrame);
    view->setPlainText(text);
    return view;
}

LicenseTextPage::LicenseTextPage(const QString& name, const QString& text, PageNavigator& navigator, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("licenseTextPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The name is not translated, so it serves as both the English and the Chinese title.
    column->addWidget(settingsPageAppBar({name, name}, [this, &navigator] { navigator.removePage(this); }, this));
    auto* inset = new QVBoxLayout;
    inset->setContentsMargins(16, 16, 16, 16);
    inset->addWidget(licenseTextView(text, this));
    column->addLayout(inset, 1);
}

}  // namespace kaliro::frame
