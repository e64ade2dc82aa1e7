#pragma once

// Answering a modal dialog from inside its exec(), as a user would, for view tests.

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kaliro::testing {

// Runs `act` on the next modal widget of type `Dialog` whose object name is `name` (any
// when empty); a dialog that never shows is a failure, not a hang.
template <typename Dialog>
void onNextModal(const QString& name, std::function<void(Dialog&)> act)
{
    auto tries = std::make_shared<int>(0);
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, name, act] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (dialog && !name.isEmpty() && dialog->objectName() != name)
            dialog = nullptr;
        if (!dialog && ++*tries < 200)
            return;
        timer->stop();
        timer->deleteLater();
        if (!dialog) {
            ADD_FAILURE() << "no modal dialog " << name.toStdString() << " was shown";
            return;
        }
        act(*dialog);
    });
    timer->start();
}

// Answers the next "Discard changes?" with "discardButton" or "keepEditingButton".
inline void answerDiscardQuestion(const char* buttonName)
{
    onNextModal<QWidget>(QStringLiteral("discardChangesDialog"), [buttonName](QWidget& dialog) {
        QPushButton* button = dialog.findChild<QPushButton*>(QString::fromLatin1(buttonName));
        ASSERT_TRUE(button) << buttonName;
        button->click();
    });
}

}  // namespace kaliro::testing
