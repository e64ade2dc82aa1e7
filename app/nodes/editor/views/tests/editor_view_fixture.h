#pragma once

#include "app/nodes/editor/views/add_node_page.h"
#include "app/nodes/editor/views/node_editing.h"
#include "app/nodes/editor/views/node_editor.h"
#include "app/nodes/editor/views/node_form.h"
#include "app/nodes/node_list/tests/node_list_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace kaliro::nodes::editor::testing {

// Keeps the view the editing functions show, as a host would, and what they post.
struct EditorHost {
    std::vector<NodeListEvent> posted;
    QStringList subscriptions;  // "name = link" as the subscriptions controller got them
    std::unique_ptr<QWidget> widget;
    QString title;
    std::function<bool()> save;

    ShowEditorView show()
    {
        return [this](EditorView view) {
            widget.reset(view.widget);
            title = view.title;
            save = std::move(view.save);
        };
    }
    PostNodeEvent post()
    {
        return [this](NodeListEvent event) { posted.push_back(std::move(event)); };
    }
    AddSubscription addSubscription()
    {
        return [this](const QString& name, const QString& link) { subscriptions << name + QStringLiteral(" = ") + link; };
    }
    // The one event posted, when it is the only one and of that type; else none, and the test fails.
    template <typename Event>
    const Event* postedOnly() const
    {
        if (posted.size() != 1) {
            ADD_FAILURE() << posted.size() << " events posted";
            return nullptr;
        }
        const Event* event = std::get_if<Event>(&posted.front());
        if (!event)
            ADD_FAILURE() << "another event was posted";
        return event;
    }
    template <typename View>
    View* view() const
    {
        return qobject_cast<View*>(widget.get());
    }
    // The node editor shown on its own or as the Node tab of AddNodePage, which it shows.
    NodeEditor& nodeEditor() const
    {
        if (auto* page = view<AddNodePage>()) {
            page->showTab(AddNodePage::Tab::node);
            return *page->nodeEditor();
        }
        return *view<NodeEditor>();
    }
};

inline void type(const FormPart& form, const QString& key, const QString& text)
{
    TextField* field = form.field(key);
    ASSERT_NE(field, nullptr) << key.toStdString();
    auto* line = field->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr) << key.toStdString();
    line->clear();
    QTest::keyClicks(line, text);
}

inline void type(NodeEditor& editor, const QString& key, const QString& text)
{
    type(*editor.form(), key, text);
}

inline void choose(QWidget& scope, const QString& name, const QString& item)
{
    // Parts added to a shown form become visible once the queued show has run.
    QCoreApplication::processEvents();
    // The node's and the transport's drop-downs are both "Protocol": take the one offering the item.
    for (QComboBox* box : scope.findChildren<QComboBox*>(name)) {
        const int index = box->findText(item);
        if (index >= 0 && box->isVisibleTo(&scope)) {
            box->setCurrentIndex(index);
            emit box->activated(index);
            return;
        }
    }
    ADD_FAILURE() << name.toStdString() << " offers no " << item.toStdString();
}

inline QString errorOf(const FormPart& form, const QString& key)
{
    TextField* field = form.field(key);
    return field ? field->error() : QStringLiteral("<no field>");
}

inline QString errorOf(NodeEditor& editor, const QString& key)
{
    return errorOf(*editor.form(), key);
}

// A real store with the default rows and the node list over it, whose groups the
// chain editor offers.
class EditorViewTest : public nodes::testing::NodeListTest {
protected:
    HopSource hops() { return {dao(), m_loaded ? state().groups : QList<store::NodeListGroup>()}; }
    // The node list loaded over what the test stored, with `groupCount` groups.
    void loadGroups(int groupCount)
    {
        loaded();
        m_loaded = true;
        ASSERT_TRUE(waitFor([&] { return state().groups.size() == groupCount; }));
    }

private:
    bool m_loaded = false;
};

}  // namespace kaliro::nodes::editor::testing
