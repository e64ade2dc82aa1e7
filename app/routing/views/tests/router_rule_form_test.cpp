/*
 * Exercises the router rule form, first by itself and then inside the form dialog, with nodes and
 * selectors read from a real store. The form fills its pickers when those reads arrive, so the
 * tests wait for a row count before choosing or comparing entries. Save goes through
 * resultFormSave, which checks the form, runs the write if one is given, and lets the dialog close
 * with the rule; a failed check or write leaves it open.
 */
#include "app/base/error.h"
#include "app/base/futures.h"
#include "app/base/views/toggle_switch.h"
#include "app/routing/views/rule_form/router_rule_form.h"
#include "app/routing/views/tests/routing_store_fixture.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace kaliro;
using namespace kaliro::routing;

namespace {

class RouterRuleFormTest : public routing::testing::RoutingStoreTest {
protected:
    static QComboBox* nodePicker(QWidget* form) { return form->findChild<QComboBox*>(QStringLiteral("nodePicker")); }
    static QComboBox* selectorPicker(QWidget* form) { return form->findChild<QComboBox*>(QStringLiteral("selectorPicker")); }
    // Matches hidden buttons too, and returns the first one with this text.
    static QPushButton* button(QWidget* root, const QString& text)
    {
        for (QPushButton* b : root->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
};

// An edited rule shows its node once the rows arrived; a rule of the default selector
// shows the placeholder at once.
TEST_F(RouterRuleFormTest, OpensWithTheRulesChoice)
{
    const QList<qint64> ids = storeNodes(3);
    zuel::RuleConfig rule;
    rule.set_rulename("mine");
    // A node is referred to by its id written as decimal text. ids[1] is the second stored node,
    // hence "node 2" below.
    rule.set_outboundtag(std::to_string(ids[1]));
    RouterRuleForm form(rule, managers());
    EXPECT_EQ(form.findChild<QLineEdit*>(QStringLiteral("ruleNameField"))->text(), QStringLiteral("mine"));
    // Three stored nodes plus the fixed direct entry at index 0 make 4.
    ASSERT_TRUE(testenv::waitUntil([&] { return nodePicker(&form)->count() == 4; }));
    EXPECT_EQ(nodePicker(&form)->currentText(), QStringLiteral("node 2"));
    EXPECT_EQ(nodePicker(&form)->itemText(0), QStringLiteral("直连"));

    zuel::RuleConfig proxied;
    proxied.set_selectortag("代理");
    RouterRuleForm selectorForm(proxied, managers());
    // Read without any wait: the picker must show the rule's selector before the rows have come
    // in.
    EXPECT_EQ(selectorPicker(&selectorForm)->currentText(), QStringLiteral("代理"));
    EXPECT_FALSE(nodePicker(&selectorForm)->isVisibleTo(&selectorForm));
    // The stored "代理" is not listed beside its placeholder.
    ASSERT_TRUE(testenv::waitUntil([&] { return selectorForm.model().selectorEntryCount() >= 1; }));
    // The condition is never true, so this just runs the event loop for 100 ms and gives a
    // duplicate entry time to appear before the count.
    testenv::waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(selectorPicker(&selectorForm)->count(), 1);
}

// Through the dialog: the name error first, then the node error; a chosen node and a
// typed inbound tag are in the rule the dialog closes with.
TEST_F(RouterRuleFormTest, SavesThroughTheDialogOnceComplete)
{
    storeNodes(2);
    QWidget window;
    LayoutModel layout{900};
    // On the heap because it is handed over to the dialog with the request; the test does not
    // delete it.
    auto* form = new RouterRuleForm(std::nullopt, managers());
    FormDialogRequest request;
    request.form = form;
    request.title = QStringLiteral("Add Router Rule");
    // No write step is passed, so a complete form closes the dialog directly with its rule.
    request.save = resultFormSave<zuel::RuleConfig>(*form);
    auto closed = showFormDialog({&window, &layout, nullptr}, std::move(request));
    auto* dialog = window.findChild<QDialog*>();
    ASSERT_NE(dialog, nullptr);
    // Collects the error lines now showing. isHidden() reads the label's own state, so the result
    // does not depend on window, which is never shown here.
    const auto errors = [&] {
        QStringList shown;
        for (QLabel* label : form->findChildren<QLabel*>())
            if (label->property("textStyle") == QStringLiteral("error") && !label->isHidden())
                shown << label->text();
        return shown;
    };
    button(dialog, QStringLiteral("Save"))->click();
    // Name and node are both missing, yet one message is expected: the form reports the first
    // problem and stops there.
    EXPECT_EQ(errors(), QStringList{QStringLiteral("请输入规则名称")});
    form->findChild<QLineEdit*>(QStringLiteral("ruleNameField"))->setText(QStringLiteral("r"));
    button(dialog, QStringLiteral("Save"))->click();
    EXPECT_EQ(errors(), QStringList{QStringLiteral("请选择一个节点")});
    EXPECT_FALSE(closed.isFinished());

    // Two stored nodes plus the direct entry.
    ASSERT_TRUE(testenv::waitUntil([&] { return nodePicker(form)->count() == 3; }));
    nodePicker(form)->setCurrentIndex(2);
    // setCurrentIndex() does not emit activated, which Qt keeps for choices made by the user, so
    // the signal is sent by hand after the index is set.
    emit nodePicker(form)->activated(2);
    // The choice itself clears the error, with no further Save.
    EXPECT_TRUE(errors().isEmpty());
    // The inbound panel's field: a tag typed and not added.
    for (QLineEdit* field : form->findChildren<QLineEdit*>())
        if (field->placeholderText() == QStringLiteral("入站"))
            field->setText(QStringLiteral("tun"));
    // The tag is still just text in the field, so Save has to pick it up as well.
    button(dialog, QStringLiteral("Save"))->click();
    ASSERT_TRUE(testenv::waitFor(closed));
    // An empty result would mean the dialog closed without a rule, so this is checked before
    // unpacking.
    ASSERT_TRUE(closed.result().has_value());
    const zuel::RuleConfig saved = closed.result()->value<zuel::RuleConfig>();
    EXPECT_EQ(saved.rulename(), "r");
    // The model's entries use the same index as the picker's rows, with 2 being the last stored
    // node.
    EXPECT_EQ(saved.outboundtag(), std::to_string(form->model().nodeEntry(2).id));
    ASSERT_EQ(saved.inboundtags_size(), 1);
    EXPECT_EQ(saved.inboundtags(0), "tun");
}

// A write that fails keeps the dialog open with the rule as entered.
TEST_F(RouterRuleFormTest, AFailedWriteKeepsTheForm)
{
    QWidget window;
    LayoutModel layout{900};
    zuel::RuleConfig rule;
    rule.set_rulename("kept");
    auto* form = new RouterRuleForm(rule, managers());
    FormDialogRequest request;
    request.form = form;
    int writes = 0;
    // The counter shows that the error came from this write, tried once, and not from a check
    // before it.
    request.save = resultFormSave<zuel::RuleConfig>(*form, [&](const zuel::RuleConfig&) {
        ++writes;
        return failedFuture(Error(QStringLiteral("the mode could not be stored")));
    });
    auto closed = showFormDialog({&window, &layout, nullptr}, std::move(request));
    auto* dialog = window.findChild<QDialog*>();
    button(dialog, QStringLiteral("Save"))->click();
    auto* line = dialog->findChild<QLabel*>(QStringLiteral("formError"));
    ASSERT_TRUE(testenv::waitUntil([&] { return !line->isHidden(); }));
    EXPECT_EQ(line->text(), QStringLiteral("the mode could not be stored"));
    EXPECT_EQ(writes, 1);
    EXPECT_FALSE(closed.isFinished());
    EXPECT_EQ(form->findChild<QLineEdit*>(QStringLiteral("ruleNameField"))->text(), QStringLiteral("kept"));
    // Closes the dialog while the layout and the counter it was given by reference still exist.
    dialog->reject();
}

// Match All hides the conditions and clears them; off again they show empty.
TEST_F(RouterRuleFormTest, MatchAllHidesAndClearsTheConditions)
{
    zuel::RuleConfig rule;
    rule.add_inboundtags("tun");
    RouterRuleForm form(rule, managers());
    // Needed because isVisible(), unlike isVisibleTo(), is false while the form itself is not on
    // screen.
    form.show();
    auto* matchAll = form.findChild<ToggleSwitch*>(QStringLiteral("matchAllSwitch"));
    auto* panel = form.findChild<QWidget*>(QStringLiteral("conditionPanel0"));
    ASSERT_TRUE(panel->isVisible());
    matchAll->click();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(form.model().rule().matchall());
    matchAll->click();
    EXPECT_TRUE(panel->isVisible());
    // The "tun" tag does not come back: switching Match All on discards the conditions for good,
    // and switching it off just shows the panels again, empty.
    EXPECT_EQ(form.model().rule().inboundtags_size(), 0);
    EXPECT_FALSE(form.model().hasCondition(ConditionKind::inbound));
}

}  // namespace
