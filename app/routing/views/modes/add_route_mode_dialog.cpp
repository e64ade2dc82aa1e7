/*
 * Asks for the name of a new route mode and, optionally, a default mode to copy. ask runs the
 * dialog modally and reads the fields once it has been accepted. An empty result means the dialog
 * was dismissed, while a result without copyOf means that no default was picked.
 */
#include "app/routing/views/modes/add_route_mode_dialog.h"

#include "app/base/localization.h"
#include "app/base/views/dialog_buttons.h"
#include "app/routing/rules/routing_display_names.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kaliro::routing {

AddRouteModeDialog::AddRouteModeDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("添加路由模式"));
    setMinimumWidth(320);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(6);
    auto* title = new QLabel(QStringLiteral("添加路由模式"), this);
    title->setProperty("textStyle", QStringLiteral("titleLarge"));
    column->addWidget(title);
    column->addSpacing(10);

    column->addWidget(new QLabel(tr2(QStringLiteral("Name"), QStringLiteral("名称")), this));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("routeModeName"));
    column->addWidget(m_name);
    column->addSpacing(10);

    column->addWidget(new QLabel(QStringLiteral("复制默认"), this));
    m_copyOf = new QComboBox(this);
    m_copyOf->setObjectName(QStringLiteral("copyDefaultMode"));
    const Language language = currentLocalizations().value_or(AppLocalizations{}).language;
    // The enum value travels as item data, so chosenMode depends neither on the order of the
    // entries nor on their translated labels.
    for (const DefaultRouteMode mode : {DefaultRouteMode::black, DefaultRouteMode::white, DefaultRouteMode::proxyAll})
        m_copyOf->addItem(defaultRouteModeLabel(mode, language), static_cast<int>(mode));
    // A combo box selects its first entry when it is filled, so the selection is cleared to make
    // copying nothing the starting choice.
    m_copyOf->setCurrentIndex(-1);
    column->addWidget(m_copyOf);
    column->addSpacing(16);

    auto* cancel = new QPushButton(tr2(QStringLiteral("Cancel"), QStringLiteral("取消")), this);
    auto* confirm = new QPushButton(tr2(QStringLiteral("Confirm"), QStringLiteral("确定")), this);
    confirm->setObjectName(QStringLiteral("confirm"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, [this] {
        // With an empty name the button does nothing and the dialog stays open, so an accepted
        // dialog has a name.
        if (!m_name->text().isEmpty())
            accept();
    });
    column->addLayout(newDialogButtonRow(cancel, confirm));
}

NewRouteMode AddRouteModeDialog::chosenMode() const
{
    NewRouteMode chosen{m_name->text(), std::nullopt};
    if (m_copyOf->currentIndex() >= 0)
        chosen.copyOf = static_cast<DefaultRouteMode>(m_copyOf->currentData().toInt());
    return chosen;
}

// Blocks in exec until the dialog closes. The choice is returned by value because the dialog is
// destroyed on return.
std::optional<NewRouteMode> AddRouteModeDialog::ask(QWidget* parent)
{
    AddRouteModeDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosenMode();
}

}  // namespace kaliro::routing
