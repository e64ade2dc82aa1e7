/*
 * Shows a licence text in one of two forms, chosen from what the host offers. The width and the
 * navigator may both be missing, and the dialog is the form that needs neither.
 */
#include "app/frame/settings/views/show_license_text.h"

#include "app/base/localization.h"
#include "app/frame/settings/views/license_text_page.h"
#include "app/frame/settings/views/themed_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace kaliro::frame {

LicenseTextDialog::LicenseTextDialog(const QString& name, const QString& text, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("licenseTextDialog"));
    setWindowTitle(name);
    setFixedSize(600, 500);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(name, this);
    title->setTextFormat(Qt::PlainText);
    title->setProperty("textStyle", QStringLiteral("title"));
    header->addWidget(title, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setProperty("variant", QStringLiteral("icon"));
    close->setToolTip(tr2(QStringLiteral("Close"), QStringLiteral("关闭")));
    setThemedIcon(close, QStringLiteral("close"), QPalette::WindowText, 18);
    // reject() ends the dialog as Escape does, and with the delete-on-close attribute set by
    // showLicenseText() it also frees it.
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    column->addLayout(header);
    column->addWidget(licenseTextView(text, this), 1);
}

QWidget* showLicenseText(const FormDialogHost& host, const QString& name, const QString& text)
{
    // A width of exactly 600 is still narrow, 601 is wide. An unknown width counts as not wide, so
    // the navigator is preferred if there is one; without one even a narrow window gets the
    // dialog.
    const bool wide = host.layout && host.layout->width && *host.layout->width > 600;
    if (!wide && host.navigator) {
        auto* page = new LicenseTextPage(name, text, *host.navigator);
        host.navigator->pushPage(page);
        return page;
    }
    auto* dialog = new LicenseTextDialog(name, text, host.window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so the dialog lives on the heap and deletes itself when closed; the
    // returned pointer is valid only until then.
    dialog->open();
    return dialog;
}

}  // namespace kaliro::frame
