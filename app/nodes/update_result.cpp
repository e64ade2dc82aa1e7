/*
 * Turns the core's answer to an update request into Qt types and words its counts as one sentence.
 * fromResponse copies the counts, reasons and unparsed lines; updateResultText then takes the
 * failed node count from the length of that list, not from a field of its own.
 */
#include "app/nodes/update_result.h"

#include <algorithm>

namespace kaliro::nodes {
namespace {

QString count(qint64 n, Language language)
{
    return QString::number(n);
}

// English picks the singular for exactly one, the plural for every other count.
QString english(qint64 n, const char* singular, const char* plural)
{
    return count(n, Language::english) + QLatin1Char(' ') + QLatin1String(n == 1 ? singular : plural);
}

}  // namespace

UpdateResult UpdateResult::fromResponse(const zuel::api::UpdateSubscriptionResponse& response)
{
    UpdateResult result{response.success(), response.fail(), response.successnodes(), {}, {}};
    for (const auto& [key, reason] : response.errorreasons())
        result.errorReasons.append({QString::fromStdString(key), QString::fromStdString(reason)});
    // A protobuf map has no defined iteration order; sorting the pairs gives the same order for
    // the same answer.
    std::sort(result.errorReasons.begin(), result.errorReasons.end());
    for (const std::string& line : response.failednodes())
        result.failedNodes << QString::fromStdString(line);
    return result;
}

QString updateResultText(const UpdateResult& r, const AppLocalizations& localizations)
{
    const qint64 failedNodes = r.failedNodes.size();
    if (localizations.isChinese()) {
        const Language zh = Language::chinese;
        return QStringLiteral("成功更新%1个订阅，失败%2个订阅; 成功添加%3个节点，失败%4个节点")
            .arg(count(r.success, zh), count(r.fail, zh), count(r.successNodes, zh), count(failedNodes, zh));
    }
    // With success 1, fail 0, 2 nodes and 1 bad line: "Successfully updated 1 subscription, 0
    // subscriptions failed. 2 nodes added, 1 node failed to parse".
    return QStringLiteral("Successfully updated %1, %2 failed. %3 added, %4 failed to parse")
        .arg(english(r.success, "subscription", "subscriptions"), english(r.fail, "subscription", "subscriptions"),
             english(r.successNodes, "node", "nodes"), english(failedNodes, "node", "nodes"));
}

}  // namespace kaliro::nodes
