#pragma once

#include "app/frame/updates/install_update_prompt.h"

#include <QDialog>
#include <QObject>
#include <QPointer>

class QPushButton;

namespace kaliro::frame {

// The install prompt: the message, "Skip this version" and the emphasised "Install".
// Closing it any other way answers neither.
class InstallUpdateDialog : public QDialog {
    Q_OBJECT
public:
    InstallUpdateDialog(const InstallUpdatePromptTexts& texts, QWidget* parent = nullptr);

    InstallChoice choice() const { return m_choice; }
    QPushButton* skipButton() const { return m_skip; }
    QPushButton* installButton() const { return m_install; }

private:
    InstallChoice m_choice = InstallChoice::dismissed;
    QPushButton* m_skip;
    QPushButton* m_install;
};

// Shows the prompt as a window-modal InstallUpdateDialog over `window`.
class InstallUpdateDialogHost : public QObject, public InstallPromptHost {
    Q_OBJECT
public:
    explicit InstallUpdateDialogHost(QWidget* window);
    void askToInstall(const InstallUpdatePromptTexts& texts, std::function<void(InstallChoice)> answered) override;

private:
    QPointer<QWidget> m_window;
};

}  // namespace kaliro::frame
