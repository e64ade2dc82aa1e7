/*
 * Checks how a form's Save button runs its check, its write and its closing, both as a dialog and
 * as a pushed page. Each ResultFormSaveTest case runs once per layout: show() sets the width,
 * builds a NameForm and hands it to showFormDialog(), and the test then clicks Save and watches
 * the returned future. That future finishes with the form's result when the form closes, and stays
 * unfinished while a check fails or a write is pending.
 */
#include "app/base/error.h"
#include "app/base/futures.h"
#include "app/base/views/result_form.h"
#include "app/base/views/tests/page_stack.h"
#include "tests/support/test_wait.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace kaliro;

namespace {

// A form whose one field must not be empty; its result is the field's text.
class NameForm : public QWidget, public ResultForm<QString> {
public:
    NameForm() : field(new QLineEdit(this)), error(new QLabel(this))
    {
        auto* column = new QVBoxLayout(this);
        column->addWidget(field);
        column->addWidget(error);
    }
    // An empty result means that the check failed. The message is set on every call, so a valid
    // text also clears an earlier error. `builds` counts the calls, which shows whether a Save got
    // as far as the check.
    std::optional<QString> buildResult() override
    {
        ++builds;
        error->setText(field->text().isEmpty() ? QStringLiteral("empty") : QString());
        return field->text().isEmpty() ? std::nullopt : std::optional(field->text());
    }
    QLineEdit* field;
    QLabel* error;
    int builds = 0;
};

// Null when no button reads "Save"; the tests use the result unchecked, so they call this only
// while the form is shown.
QPushButton* saveButton(QWidget* shown)
{
    for (QPushButton* button : shown->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Save"))
            return button;
    return nullptr;
}

// The parameter is true for a page in a narrow window and false for a dialog in a wide one.
class ResultFormSaveTest : public ::testing::TestWithParam<bool> {
protected:
    // PageStack deletes a page only in removePage(), so pages still on it are deleted here. A page
    // that the test itself owns must be taken off the list first.
    ~ResultFormSaveTest() override
    {
        for (QWidget* page : navigator.pages)
            delete page;
    }
    bool narrow() const { return GetParam(); }
    QFuture<std::optional<QVariant>> show(ResultWrite<QString> write)
    {
        // 599 lies just below the limit of 600 that the CompactWidth test pins down.
        layout.width = narrow() ? 599 : 900;
        form = new NameForm;
        FormDialogRequest request;
        request.form = form;
        request.title = QStringLiteral("Name");
        request.save = resultFormSave<QString>(*form, std::move(write));
        return showFormDialog({&window, &layout, &navigator}, std::move(request));
    }
    QWidget* shown() const
    {
        if (!navigator.pages.empty())
            return navigator.pages.back();
        return window.findChild<QDialog*>();
    }
    // With another page beneath, this stays true after the form has closed; such a test has to
    // compare navigator.pages instead.
    bool stillShown() const { return narrow() ? !navigator.pages.empty() : window.findChild<QDialog*>() != nullptr; }
    // Looked up by object name, because NameForm has an error label of its own, which has no name.
    QString errorLine() const { return shown()->findChild<QLabel*>(QStringLiteral("formError"))->text(); }

    QWidget window;
    LayoutModel layout;
    kaliro::testing::PageStack navigator;
    // The tests read this only while the form is open.
    NameForm* form = nullptr;
};

// A failing check keeps the form open with its message; a second Save after the fix
// closes it with the result.
TEST_P(ResultFormSaveTest, FailingChecksKeepTheFormOpen)
{
    // With no write given, a passing check is enough to close the form.
    auto closed = show({});
    saveButton(shown())->click();
    EXPECT_EQ(form->error->text(), QStringLiteral("empty"));
    EXPECT_FALSE(closed.isFinished());
    EXPECT_TRUE(stillShown());
    form->field->setText(QStringLiteral("mine"));
    saveButton(shown())->click();
    ASSERT_TRUE(testenv::waitFor(closed));
    EXPECT_EQ(closed.result()->toString(), QStringLiteral("mine"));
}

// While the write is held, further Saves do nothing: one write, one close, and the page
// beneath (another form already open) stays.
TEST_P(ResultFormSaveTest, ADoubleSaveDuringAHeldWriteStoresAndClosesOnce)
{
    QWidget beneath;
    if (narrow())
        navigator.pushPage(&beneath);
    // The write's future stays pending until succeed(), which keeps the form in its saving state
    // for the second click.
    Completer<void> held;
    QStringList written;
    auto closed = show([&](const QString& name) {
        written << name;
        return held.future();
    });
    form->field->setText(QStringLiteral("mine"));
    QPushButton* save = saveButton(shown());
    save->click();
    save->click();
    EXPECT_EQ(written, QStringList{QStringLiteral("mine")});
    // The second click was dropped before the check, not just before the write.
    EXPECT_EQ(form->builds, 1);
    EXPECT_FALSE(closed.isFinished());
    held.succeed();
    ASSERT_TRUE(testenv::waitFor(closed));
    EXPECT_EQ(closed.result()->toString(), QStringLiteral("mine"));
    EXPECT_EQ(written.size(), 1);
    if (narrow()) {
        EXPECT_EQ(navigator.pages, std::vector<QWidget*>{&beneath});
        // `beneath` lives on the stack, so the fixture's destructor must not find it in the list
        // and delete it.
        navigator.pages.clear();
    }
}

// A failed write keeps the form open with its input and the write's error; the next
// Save writes again and, once it is stored, closes.
TEST_P(ResultFormSaveTest, AFailedWriteKeepsTheInputAndShowsTheError)
{
    int attempts = 0;
    auto closed = show([&](const QString&) { return ++attempts == 1 ? failedFuture(Error(QStringLiteral("disk full"))) : doneFuture(); });
    form->field->setText(QStringLiteral("mine"));
    saveButton(shown())->click();
    // A failed write does not finish `closed`, so the error line is what to wait for.
    ASSERT_TRUE(testenv::waitUntil([&] { return errorLine() == QStringLiteral("disk full"); }));
    EXPECT_TRUE(stillShown());
    EXPECT_EQ(form->field->text(), QStringLiteral("mine"));
    saveButton(shown())->click();
    ASSERT_TRUE(testenv::waitFor(closed));
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(closed.result()->toString(), QStringLiteral("mine"));
}

// The last argument names the runs, as in FailingChecksKeepTheFormOpen/Page.
INSTANTIATE_TEST_SUITE_P(DialogAndPage, ResultFormSaveTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Page" : "Dialog"; });

// The limit itself is not compact: 599.9 is, 600 is not. A NaN width compares false with
// everything and so counts as not compact, while an empty size does count as compact.
TEST(CompactWidth, BelowSixHundredOnly)
{
    EXPECT_TRUE(isCompactWidth(QSizeF(599.9, 800)));
    EXPECT_FALSE(isCompactWidth(QSizeF(600, 800)));
    EXPECT_FALSE(isCompactWidth(QSizeF(std::numeric_limits<double>::quiet_NaN(), 800)));
    EXPECT_TRUE(isCompactWidth(QSizeF(0, 0)));
}

}  // namespace
