#pragma once

#include <QString>

#include <functional>

namespace kaliro::frame {

// The texts of the install prompt, in the current language.
struct InstallUpdatePromptTexts {
    QString message;
    QString skip;
    QString install;  // the emphasised one
};
InstallUpdatePromptTexts installUpdatePromptTexts(const QString& version);

// The error text of a failed installation, in the current language.
QString installFailedText(const QString& reason);

enum class InstallChoice { skip, install, dismissed };

// Where the root shows its install prompt: the views install one over the window once
// it exists, so the widget-free root never makes a dialog itself.
class InstallPromptHost {
public:
    virtual ~InstallPromptHost() = default;
    // Shows the prompt and returns at once; `answered` runs once, with the user's choice.
    virtual void askToInstall(const InstallUpdatePromptTexts& texts, std::function<void(InstallChoice)> answered) = 0;
};

}  // namespace kaliro::frame
