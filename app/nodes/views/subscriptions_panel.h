#pragma once

#include "app/base/layout_model.h"
#include "app/base/replay_stream.h"
#include "app/base/views/form_dialog.h"
#include "app/nodes/node_list/node_list_events.h"
#include "app/store/dao/outbound_handler_dao.h"
#include "app/store/watch.h"

#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QSlider;
class QVBoxLayout;

namespace kaliro {
class BusySpinner;
class PreferenceStore;
class ToggleSwitch;
}

namespace kaliro::nodes {

class SubscriptionsController;
class SubscriptionRow;

// What the subscription panel is made from.
struct SubscriptionsPanelContext {
    SubscriptionsController* subscriptions = nullptr;
    // The list follows its subscriptions watch.
    std::optional<store::OutboundHandlerDao> dao;
    // Read once when the panel is made: `autoUpdate` and `updateInterval`.
    const PreferenceStore* prefs = nullptr;
    const LayoutModel* layout = nullptr;
    // Where the edit dialog opens.
    FormDialogHost formHost;
    // Pin and delete go to the node list.
    std::function<void(NodeListEvent)> postToNodeList;
    // The add-nodes card in its filled form; none: no card.
    std::function<QWidget*(QWidget* parent)> addNodesButton;
};

// Up to this window width the interval controls sit below the switch.
bool isNarrowSubscriptionsPanel(const LayoutModel& layout);

// The Subscription segment of the Nodes page: the automatic refresh switch and its
// interval, the update-all button, the add-nodes card and the subscriptions, pinned
// first. Before the store's first answer the list is blank.
class SubscriptionsPanel final : public QWidget {
    Q_OBJECT
public:
    explicit SubscriptionsPanel(SubscriptionsPanelContext context, QWidget* parent = nullptr);

    ToggleSwitch& autoUpdateSwitch() { return *m_switch; }
    QSlider& intervalSlider() { return *m_slider; }
    QString intervalText() const;
    QWidget& updateAllButton();
    bool intervalShown() const;
    bool narrowLayout() const { return m_narrow; }
    QList<SubscriptionRow*> rows() const;
    // Whether the store has answered once.
    bool listLoaded() const { return m_loaded; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();
    void showRows(QList<store::SubscriptionGroup> subscriptions);
    void showUpdatingAll(bool updating);
    void commitInterval();

    SubscriptionsPanelContext m_context;
    bool m_autoUpdate;
    int m_intervalIndex;
    bool m_narrow = false;
    bool m_loaded = false;
    QLabel* m_autoLabel;
    ToggleSwitch* m_switch;
    QLabel* m_intervalLabel;
    QSlider* m_slider;
    QLabel* m_intervalValue;
    QHBoxLayout* m_switchRow;
    QWidget* m_narrowBlock;
    QHBoxLayout* m_narrowLine;
    QVBoxLayout* m_narrowColumn;
    QWidget* m_updateAll;
    QLabel* m_updateAllIcon;
    BusySpinner* m_updateAllSpinner;
    QVBoxLayout* m_list;
    QWidget* m_listArea;
    QLabel* m_emptyText;
    std::optional<store::Watch<store::SubscriptionGroup>> m_watch;
    StreamSubscription m_watchSubscription;
    StreamSubscription m_stateSubscription;
};

}  // namespace kaliro::nodes
