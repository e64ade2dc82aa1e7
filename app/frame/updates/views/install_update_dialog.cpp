/*
 * Asks whether to install an update and hands a single answer to the caller's function. The dialog
 * only notes which button was pressed; the host opens it without blocking and reads the choice
 * when it finishes. The dialog's end is watched through two signals, finished and destroyed, and
 * whichever comes first uses up the function.
 */
#include "app/frame/updates/views/install_update_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace kaliro::frame {

InstallUpdateDialog::InstallUpdateDialog(const InstallUpdatePromptTexts& texts, QWidget* parent)
    : QDialog(parent), m_skip(new QPushButton(texts.skip, this)), m_install(new QPushButton(texts.install, this))
{
    setWindowTitle(QStringLiteral("Kaliro"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(20);
    auto* message = new QLabel(texts.message, this);
    message->setObjectName(QStringLiteral("installUpdateMessage"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setMinimumWidth(340);
    column->addWidget(message);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_skip->setProperty("variant", QStringLiteral("text"));
    // A dialog's buttons are auto-default unless told otherwise, and this one would become the
    // default on getting the focus; now Enter stays with the install button.
    m_skip->setAutoDefault(false);
    m_install->setProperty("variant", QStringLiteral("filled"));
    m_install->setDefault(true);
    buttons->addWidget(m_skip);
    buttons->addWidget(m_install);
    column->addLayout(buttons);
    connect(m_skip, &QPushButton::clicked, this, [this] {
        // Set before accept(), which emits finished, where the host reads the choice. Both buttons
        // accept, so the dialog's result code does not tell them apart.
        m_choice = InstallChoice::skip;
        accept();
    });
    connect(m_install, &QPushButton::clicked, this, [this] {
        m_choice = InstallChoice::install;
        accept();
    });
}

InstallUpdateDialogHost::InstallUpdateDialogHost(QWidget* window) : QObject(window), m_window(window) {}

void InstallUpdateDialogHost::askToInstall(const InstallUpdatePromptTexts& texts, std::function<void(InstallChoice)> answered)
{
    auto* dialog = new InstallUpdateDialog(texts, m_window);
    // The dialog deletes itself once closed, so destroyed follows finished even after a normal
    // answer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Answered once: by a button, or as dismissed when the dialog goes without one
    // (the window closed under it), so the root does not wait for it forever.
    auto pending = std::make_shared<std::function<void(InstallChoice)>>(std::move(answered));
    const auto answer = [pending](InstallChoice choice) {
        // Takes the function out before calling it, so a second signal, even one arriving during
        // the call, finds it empty. Both handlers share it through `pending`.
        if (const std::function<void(InstallChoice)> once = std::exchange(*pending, nullptr))
            once(choice);
    };
    connect(dialog, &QDialog::finished, this, [dialog, answer] { answer(dialog->choice()); });
    // Must not ask the dialog for its choice: when destroyed is emitted, its InstallUpdateDialog
    // part is already gone.
    connect(dialog, &QObject::destroyed, this, [answer] { answer(InstallChoice::dismissed); });
    // Returns at once; the answer comes later, from the event loop.
    dialog->open();
}

}  // namespace kaliro::frame
