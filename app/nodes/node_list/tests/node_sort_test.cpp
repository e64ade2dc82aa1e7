/*
 * Checks how node rows are ordered and how header taps change that order. A small in-memory set of
 * four rows goes through sortNodes for each column and direction, and the resulting names are
 * compared with hand-worked lists. One test writes the same rows to the store and reads them back,
 * so that sorting from stored bytes can be compared with sorting from memory. The remaining tests
 * cover the order without a sort, the node id taken from a tag, and the sort that follows each
 * tap.
 */
#include "app/nodes/node_list/node_columns.h"
#include "app/nodes/node_list/node_sort.h"
#include "app/nodes/node_list/tests/node_list_fixture.h"

#include "zuel/transport.pb.h"

namespace kaliro::nodes::testing {
namespace {

store::OutboundHandler withProtocol(store::OutboundHandler n, bool websocket)
{
    // Calling mutable_websocket() is enough to select that transport: protobuf creates the empty
    // message on access, and its presence is what the label shows.
    if (websocket)
        n.config.edit().mutable_outbound()->mutable_transport()->mutable_websocket();
    return n;
}

// Four rows whose values order differently in every column.
NodeRows fixture()
{
    // The arguments after the name are ok, ping, speed and active. The list order b, d, a, c
    // matters too, because ties and unsortable columns must keep it.
    store::OutboundHandler b = withProtocol(node("b", 1, 0, 5.0, true), true);
    b.id = 1;
    b.countryCode = QStringLiteral("JP");
    store::OutboundHandler d = node("d", -1, 80, 1.0, false);
    d.id = 2;
    d.countryCode = QStringLiteral("US");
    store::OutboundHandler a = withProtocol(node("a", 2, 30, 9.0, false), true);
    a.id = 3;
    a.countryCode = QStringLiteral("DE");
    store::OutboundHandler c = node("c", 0, -1, 3.0, true);
    c.id = 4;
    c.countryCode = QStringLiteral("FR");
    return {makeRow(b), makeRow(d), makeRow(a), makeRow(c)};
}

TEST(NodeSort, EveryColumnInBothDirections)
{
    struct Case {
        Col column;
        QStringList ascending;
        QStringList descending;
    };
    // usable and active are stable: a (ok 2 counts as 1) keeps its place after b.
    const Case cases[] = {
        {Col::countryIcon, {"a", "c", "b", "d"}, {"d", "b", "c", "a"}},
        {Col::remark, {"a", "b", "c", "d"}, {"d", "c", "b", "a"}},
        {Col::remarkProtocol, {"a", "b", "c", "d"}, {"d", "c", "b", "a"}},
        {Col::usable, {"d", "c", "b", "a"}, {"b", "a", "c", "d"}},
        {Col::speed, {"d", "c", "b", "a"}, {"a", "b", "c", "d"}},
        {Col::ping, {"a", "d", "b", "c"}, {"b", "c", "d", "a"}},
        {Col::active, {"d", "a", "b", "c"}, {"b", "c", "d", "a"}},
        {Col::select, {"b", "d", "a", "c"}, {"b", "d", "a", "c"}},
        {Col::address, {"b", "d", "a", "c"}, {"b", "d", "a", "c"}},
        {Col::sni, {"b", "d", "a", "c"}, {"b", "d", "a", "c"}},
    };
    for (const Case& c : cases) {
        const auto column = static_cast<int>(c.column);
        EXPECT_EQ(names(sortNodes(fixture(), NodeSort{c.column, 1}, 0)), c.ascending) << "column " << column;
        EXPECT_EQ(names(sortNodes(fixture(), NodeSort{c.column, -1}, 0)), c.descending) << "column " << column;
    }
    // ping 0 and -1 are both untested: they go last ascending, first descending.
}

TEST(NodeSort, ProtocolSortsByLabel)
{
    const NodeRows rows = fixture();
    EXPECT_EQ(protocolLabel(*rows[0]), QStringLiteral("/WS")) << "no protocol settings: only the transport";
    // d and c have neither protocol nor transport, so their empty labels sort first and mid(2)
    // skips them. b and a share the label "/WS" and therefore keep their list order.
    EXPECT_EQ(names(sortNodes(rows, NodeSort{Col::protocol, 1}, 0)).mid(2), (QStringList{"b", "a"}));
}

// Rows read from the store keep their configurations as the bytes read; a first sort
// by name or protocol works its keys out from those bytes, in the order of the same
// rows built in memory, and leaves each row the label it would have had.
TEST_F(NodeListTest, RowsReadFromTheStoreSortAsTheRowsTheyStore)
{
    QList<store::OutboundHandler> nodes;
    for (const NodeRow& row : fixture())
        nodes << *row;
    get(dao().insertNodesIntoGroup(nodes, QStringLiteral("sorted")));
    // Queries again and builds new rows on each call, so that every sort below is a first sort and
    // cannot profit from keys worked out by an earlier one.
    const auto read = [this] {
        NodeRows rows;
        for (const store::OutboundHandler& n : get(dao().queryNodes()))
            rows << makeRow(n);
        return rows;
    };
    // Stops here if rows were lost, since the comparisons below assume the same four nodes on both
    // sides.
    ASSERT_EQ(read().size(), nodes.size());
    for (const Col column : {Col::remark, Col::remarkProtocol, Col::protocol}) {
        for (const int order : {1, -1}) {
            const NodeSort sort{column, order};
            EXPECT_EQ(names(sortNodes(read(), sort, 0)), names(sortNodes(fixture(), sort, 0)))
                << "column " << static_cast<int>(column) << " order " << order;
        }
    }
    // The expected label comes from a handler built anew from the row's configuration, independent
    // of what the sort left in the row.
    for (const NodeRow& row : sortNodes(read(), NodeSort{Col::protocol, 1}, 0))
        EXPECT_EQ(row->protocolLabel, protocolLabel(store::OutboundHandler(*row->config))) << nodeName(*row).toStdString();
}

TEST(NodeSort, WithoutSortTheRowInUseLeads)
{
    // Id 3 is a, which moves to the front while the others keep their order. Id 0 matches no row,
    // so nothing moves. With 4 and 2 the last argument leads: d (id 2), then c (id 4), then b and
    // a.
    EXPECT_EQ(names(sortNodes(fixture(), std::nullopt, 3)), (QStringList{"a", "b", "d", "c"}));
    EXPECT_EQ(names(sortNodes(fixture(), std::nullopt, 0)), (QStringList{"b", "d", "a", "c"}));
    EXPECT_EQ(names(moveInUseToFront(fixture(), 4, 2)), (QStringList{"d", "c", "b", "a"}));
}

TEST(NodeSort, TagsNameNodeIds)
{
    // The id is the number before the first dash, so "12-ipv6" gives 12. A tag that does not begin
    // with a positive number gives 0, which stands for no node.
    const std::pair<const char*, qint64> cases[] = {{"7", 7}, {"12-ipv6", 12}, {"x-1", 0}, {"", 0}, {"-3", 0}, {"abc", 0}};
    for (const auto& [tag, id] : cases)
        EXPECT_EQ(nodeIdInUse(tag), id) << tag;
}

TEST(NodeColumns, HeaderTaps)
{
    struct Case {
        Col column;
        std::optional<NodeSort> first;
        std::optional<NodeSort> second;
    };
    // Speed starts with the highest value first, the other two-way columns start ascending. Usable
    // and active have one direction only, so their second tap removes the sort.
    const Case cases[] = {
        {Col::countryIcon, NodeSort{Col::countryIcon, 1}, NodeSort{Col::countryIcon, -1}},
        {Col::remark, NodeSort{Col::remark, 1}, NodeSort{Col::remark, -1}},
        {Col::protocol, NodeSort{Col::protocol, 1}, NodeSort{Col::protocol, -1}},
        {Col::ping, NodeSort{Col::ping, 1}, NodeSort{Col::ping, -1}},
        {Col::speed, NodeSort{Col::speed, -1}, NodeSort{Col::speed, 1}},
        {Col::usable, NodeSort{Col::usable, -1}, std::nullopt},
        {Col::active, NodeSort{Col::active, -1}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Starting from a sort on another column shows that the first tap ignores the direction
        // that was in force there.
        const std::optional<NodeSort> first = sortAfterTap(NodeSort{Col::sni, 1}, c.column);
        EXPECT_EQ(first, c.first) << static_cast<int>(c.column);
        EXPECT_EQ(sortAfterTap(first, c.column), c.second) << static_cast<int>(c.column);
    }
    EXPECT_EQ(sortAfterTap(NodeSort{Col::speed, 1}, Col::speed), (NodeSort{Col::speed, -1})) << "a third tap starts again";
    // Tapping a column that cannot be sorted leaves the current sort as it is.
    EXPECT_EQ(sortAfterTap(NodeSort{Col::ping, 1}, Col::address), (NodeSort{Col::ping, 1}));
    // An order other than 1 or -1 makes the whole sort invalid rather than being clamped.
    EXPECT_EQ(validSort(NodeSort{Col::ping, 2}), std::nullopt);
    EXPECT_EQ(validSort(NodeSort{Col::ping, -1}), (NodeSort{Col::ping, -1}));
}

}  // namespace
}  // namespace kaliro::nodes::testing
