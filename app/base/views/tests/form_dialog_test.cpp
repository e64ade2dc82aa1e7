#include "app/base/localization.h"
#include "app/base/views/form_dialog.h"
#include "app/base/views/tests/page_stack.h"
#include "app/base/views/tests/modal_dialog_answer.h"
#include "tests/support/test_wait.h"

#include <QDialog>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace kaliro;

namespace {

QPushButton* buttonNamed(QWidget* root, const QString& text)
{
    for (QPushButton* button : root->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

class FormDialogTest : public ::testing::Test {
protected:
    ~FormDialogTest() override
    {
        for (QWidget* page : navigator.pages)
            delete page;
    }

    QFuture<std::optional<QVariant>> show(std::optional<double> width, bool offerSave = true)
    {
        layout.width = width;
        FormDialogRequest request;
        request.form = new QLabel(QStringLiteral("the form"));
        request.title = QStringLiteral("A title");
        request.offerSave = offerSave;
        request.save = [this](QWidget* context, const FormCloser& close) {
            saveContexts.push_back(context);
            close(QVariant(42));
        };
        return showFormDialog({&window, &layout, &navigator}, std::move(request));
    }
    // The open dialog or pushed page the form went to.
    QWidget* shown() const
    {
        if (!navigator.pages.empty())
            return navigator.pages.back();
        return window.findChild<QDialog*>();
    }

    QWidget window;
    LayoutModel layout;
    kaliro::testing::PageStack navigator;
    std::vector<QWidget*> saveContexts;
};

// Narrow windows (or one not laid out yet) get a page, wider ones a dialog; Save runs
// the save action with the page or dialog, whose value the caller receives, and the
// ways out without saving give none.
TEST_F(FormDialogTest, ClosesWithTheValueTheFormWasClosedWith)
{
    struct Case {
        const char* name;
        std::optional<double> width;
        bool page;
        const char* press;  // Save, Cancel or the page's close button
        std::optional<int> value;
    };
    const Case cases[] = {
        {"unknown width, save", std::nullopt, true, "Save", 42}, {"narrow, save", 599, true, "Save", 42},
        {"narrow, close", 599, true, "close", std::nullopt},     {"wide, save", 600, false, "Save", 42},
        {"wide, cancel", 900, false, "Cancel", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        saveContexts.clear();
        auto future = show(c.width);
        QWidget* target = shown();
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(navigator.pages.size(), c.page ? 1u : 0u);
        EXPECT_NE(target->findChild<QLabel*>(), nullptr);
        if (QString::fromUtf8(c.press) == QStringLiteral("close"))
            target->findChild<QToolButton*>()->click();
        else
            buttonNamed(target, QString::fromUtf8(c.press))->click();
        ASSERT_TRUE(testenv::waitFor(future));
        const std::optional<QVariant> result = future.result();
        EXPECT_EQ(result.has_value(), c.value.has_value());
        if (c.value) {
            EXPECT_EQ(result->toInt(), *c.value);
            EXPECT_EQ(saveContexts, std::vector<QWidget*>{target});
        }
        EXPECT_TRUE(navigator.pages.empty());
        ASSERT_TRUE(testenv::waitUntil([&] { return window.findChild<QDialog*>() == nullptr; }));
    }
}

// Enter in a field saves, never cancels. Escape, in the dialog and on the page of a
// narrow window alike, drops an untouched form at once and asks before it drops an
// edited one, as the page's close button does; the page starts in its first text field,
// where the keys come from.
TEST_F(FormDialogTest, EnterSavesAndEscapeAsksBeforeDroppingAnEdit)
{
    const auto showField = [this](double width) {
        layout.width = width;
        FormDialogRequest request;
        auto* form = new QWidget;
        auto* column = new QVBoxLayout(form);
        column->addWidget(new QPushButton(QStringLiteral("a button first"), form));
        auto* field = new QLineEdit(form);
        field->setObjectName(QStringLiteral("field"));
        column->addWidget(field);
        request.form = form;
        request.save = [](QWidget*, const FormCloser& close) { close(QVariant(42)); };
        auto future = showFormDialog({&window, &layout, &navigator}, std::move(request));
        return std::pair{future, shown()->findChild<QLineEdit*>(QStringLiteral("field"))};
    };
    const auto closed = [this] {
        return testenv::waitUntil([&] { return navigator.pages.empty() && window.findChild<QDialog*>() == nullptr; });
    };

    for (const double width : {900.0, 400.0}) {
        SCOPED_TRACE(width < 600 ? "Enter on the page" : "Enter in the dialog");
        auto [saved, field] = showField(width);
        ASSERT_TRUE(field);
        QTest::keyClicks(field, QStringLiteral("typed"));
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(testenv::waitFor(saved));
        EXPECT_EQ(saved.result()->toInt(), 42);
        ASSERT_TRUE(closed());
    }

    for (const double width : {900.0, 400.0}) {
        SCOPED_TRACE(width < 600 ? "page" : "dialog");
        auto [untouched, untouchedField] = showField(width);
        ASSERT_TRUE(untouchedField);
        EXPECT_EQ(shown()->focusWidget(), untouchedField) << "it starts in the field, not on the button before it";
        QTest::keyClick(untouchedField, Qt::Key_Escape);  // no question: it would hold the key
        ASSERT_TRUE(testenv::waitFor(untouched));
        EXPECT_FALSE(untouched.result().has_value());
        ASSERT_TRUE(closed());

        auto [edited, editedField] = showField(width);
        QTest::keyClicks(editedField, QStringLiteral("typed"));
        kaliro::testing::answerDiscardQuestion("keepEditingButton");
        QTest::keyClick(editedField, Qt::Key_Escape);
        EXPECT_FALSE(edited.isFinished()) << "kept editing";
        EXPECT_EQ(editedField->text(), QStringLiteral("typed"));
        kaliro::testing::answerDiscardQuestion("discardButton");
        QTest::keyClick(editedField, Qt::Key_Escape);
        ASSERT_TRUE(testenv::waitFor(edited));
        EXPECT_FALSE(edited.result().has_value());
        ASSERT_TRUE(closed());
    }

    // The page's close button asks as Escape does.
    auto [closedByButton, pageField] = showField(400);
    QTest::keyClicks(pageField, QStringLiteral("typed"));
    auto* closeButton = shown()->findChild<QToolButton*>(QStringLiteral("titleBarButton"));
    ASSERT_NE(closeButton, nullptr);
    kaliro::testing::answerDiscardQuestion("keepEditingButton");
    closeButton->click();
    EXPECT_FALSE(closedByButton.isFinished()) << "kept editing";
    kaliro::testing::answerDiscardQuestion("discardButton");
    closeButton->click();
    ASSERT_TRUE(testenv::waitFor(closedByButton));
    EXPECT_FALSE(closedByButton.result().has_value());
    ASSERT_TRUE(closed());
}

TEST_F(FormDialogTest, DialogIsLabelledAndOffersSaveOnlyWhenAsked)
{
    setCurrentLocalizations(AppLocalizations{Language::chinese});
    auto future = show(800, false);
    auto* dialog = window.findChild<QDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("编辑"));
    EXPECT_NE(buttonNamed(dialog, QStringLiteral("取消")), nullptr);
    EXPECT_EQ(buttonNamed(dialog, QStringLiteral("保存")), nullptr);
    // Escape closes it without a value.
    dialog->reject();
    ASSERT_TRUE(testenv::waitFor(future));
    EXPECT_FALSE(future.result().has_value());
    setCurrentLocalizations(std::nullopt);
}

// A page taken off the navigation from outside (the back gesture) still ends the wait.
TEST_F(FormDialogTest, PageRemovedFromOutsideGivesNoValue)
{
    auto future = show(400);
    ASSERT_EQ(navigator.pages.size(), 1u);
    navigator.removePage(navigator.pages.front());
    ASSERT_TRUE(testenv::waitFor(future));
    EXPECT_FALSE(future.result().has_value());
}

}  // namespace
