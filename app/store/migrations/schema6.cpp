// The tables at schema version 6, frozen: what the version steps create and add
// up to that version. A later version gets a snapshot of its own; this one stays.

#include "app/store/migrations/schema_shape.h"

namespace kaliro::store::migrations {
namespace {
// Holds the place of the default when a constraint has to follow it, as for the UNIQUE of `link`.
// A default of empty text is something else and is written as the SQL literal '', as for
// `website`.
const QString kNoDefault;
// For tables identified by their name instead of a numeric id; other tables refer to that name.
const QString kPrimaryKeyName = QStringLiteral("PRIMARY KEY(name)");

// Deleting the parent row deletes its children. With cascadeUpdates a changed parent key is
// carried into them as well; without it SQLite refuses to change a key that still has children.
// Both hold only while foreign keys are enforced. For example, ("app_sets", "name", true) gives
// REFERENCES app_sets (name) ON UPDATE CASCADE ON DELETE CASCADE.
QString references(const QString& parent, const QString& key, bool cascadeUpdates = false)
{
    // The optional part brings its own leading space, so leaving it out does not leave a double
    // one.
    return QStringLiteral("REFERENCES %1 (%2)%3 ON DELETE CASCADE")
        .arg(parent, key, cascadeUpdates ? QStringLiteral(" ON UPDATE CASCADE") : QString());
}

// Lists each referenced table before the tables that refer to it. The older snapshots are derived
// from this one, so a change here also changes what the earlier steps create, except where an
// older shape is given in full.
SchemaSnapshot build()
{
    std::vector<TableShape> tables;
    // `link` is unique, so one link cannot be stored as two subscriptions. Defaults are SQL text,
    // not values: '' and 0 go into the definition as written. SQLite adds a NOT NULL column to an
    // existing table only with a non-NULL default, which place_on_top has.
    tables.push_back({QStringLiteral("subscriptions"),
                      {idColumn(), textColumn(QStringLiteral("name")),
                       textColumn(QStringLiteral("link"), false, kNoDefault, QStringLiteral("UNIQUE")),
                       realColumn(QStringLiteral("remaining_data"), true), integerColumn(QStringLiteral("end_time"), true),
                       textColumn(QStringLiteral("website"), false, QStringLiteral("''")),
                       textColumn(QStringLiteral("description"), false, QStringLiteral("''")),
                       integerColumn(QStringLiteral("last_update")), integerColumn(QStringLiteral("last_success_update")),
                       booleanColumn(QStringLiteral("place_on_top"), QStringLiteral("0"))},
                      {}});
    // sub_id may be NULL: the 2 to 3 step leaves it so for a node without a subscription. For the
    // others, deleting the subscription deletes its nodes. The columns without a default, such as
    // `selected` and `server_ip`, must be given in every insert, as that step does.
    tables.push_back(
        {QStringLiteral("outbound_handlers"),
         {idColumn(), booleanColumn(QStringLiteral("selected")), textColumn(QStringLiteral("country_code")),
          textColumn(QStringLiteral("sni")), realColumn(QStringLiteral("speed"), false, QStringLiteral("0.0")),
          integerColumn(QStringLiteral("speed_test_time"), false, QStringLiteral("0")),
          integerColumn(QStringLiteral("ping"), false, QStringLiteral("0")),
          integerColumn(QStringLiteral("ping_test_time"), false, QStringLiteral("0")),
          integerColumn(QStringLiteral("ok"), false, QStringLiteral("0")), textColumn(QStringLiteral("server_ip")),
          blobColumn(QStringLiteral("config")), integerColumn(QStringLiteral("support6"), false, QStringLiteral("0")),
          integerColumn(QStringLiteral("support6_test_time"), false, QStringLiteral("0")),
          integerColumn(QStringLiteral("sub_id"), true, kNoDefault,
                        references(QStringLiteral("subscriptions"), QStringLiteral("id")))},
         {}});
    tables.push_back({QStringLiteral("outbound_handler_groups"),
                      {textColumn(QStringLiteral("name")), booleanColumn(QStringLiteral("place_on_top"), QStringLiteral("0"))},
                      {kPrimaryKeyName}});
    // The pair is the key, so a node can be in many groups but only once in each. Deleting either
    // side removes the membership row and leaves the other side alone.
    tables.push_back({QStringLiteral("outbound_handler_group_relations"),
                      {textColumn(QStringLiteral("group_name"), false, kNoDefault,
                                  references(QStringLiteral("outbound_handler_groups"), QStringLiteral("name"))),
                       integerColumn(QStringLiteral("handler_id"), false, kNoDefault,
                                     references(QStringLiteral("outbound_handlers"), QStringLiteral("id")))},
                      {QStringLiteral("PRIMARY KEY(group_name, handler_id)")}});
    tables.push_back({QStringLiteral("dns_records"), {idColumn(), blobColumn(QStringLiteral("dns_record"))}, {}});
    // clash_rule_urls is NULL in rows written before version 6, so readers must expect that.
    tables.push_back({QStringLiteral("atomic_domain_sets"),
                      {textColumn(QStringLiteral("name")), blobColumn(QStringLiteral("geosite_config"), true),
                       booleanColumn(QStringLiteral("use_bloom_filter"), QStringLiteral("0")),
                       textColumn(QStringLiteral("clash_rule_urls"), true)},
                      {kPrimaryKeyName}});
    // Unique per set: the same matcher may stand in two sets but not twice in one. Renaming a set
    // takes its entries along, because the reference cascades updates.
    tables.push_back({QStringLiteral("geo_domains"),
                      {idColumn(), blobColumn(QStringLiteral("geo_domain")),
                       textColumn(QStringLiteral("domain_set_name"), false, kNoDefault,
                                  references(QStringLiteral("atomic_domain_sets"), QStringLiteral("name"), true))},
                      {QStringLiteral("UNIQUE(geo_domain, domain_set_name)")}});
    // opposite_name repeats a field of the message in `set`, from which the 4 to 5 step fills it.
    // It is nullable, so it can be added while the rows have no value yet.
    tables.push_back({QStringLiteral("great_domain_sets"),
                      {textColumn(QStringLiteral("name")), textColumn(QStringLiteral("opposite_name"), true),
                       blobColumn(QStringLiteral("set"))},
                      {kPrimaryKeyName}});
    // `inverse` is 0 unless an insert says otherwise, and both geo_ip_config and clash_rule_urls
    // may be missing.
    tables.push_back({QStringLiteral("atomic_ip_sets"),
                      {textColumn(QStringLiteral("name")), booleanColumn(QStringLiteral("inverse"), QStringLiteral("0")),
                       blobColumn(QStringLiteral("geo_ip_config"), true), textColumn(QStringLiteral("clash_rule_urls"), true)},
                      {kPrimaryKeyName}});
    tables.push_back({QStringLiteral("great_ip_sets"),
                      {textColumn(QStringLiteral("name")), blobColumn(QStringLiteral("great_ip_set_config"))},
                      {kPrimaryKeyName}});
    tables.push_back({QStringLiteral("app_sets"),
                      {textColumn(QStringLiteral("name")), textColumn(QStringLiteral("clash_rule_urls"), true)},
                      {kPrimaryKeyName}});
    // `icon` may be NULL; the 2 to 3 step inserts its rows without one. Uniqueness is per set, and
    // renaming or deleting the set carries over to its applications.
    tables.push_back({QStringLiteral("apps"),
                      {idColumn(),
                       textColumn(QStringLiteral("app_set_name"), false, kNoDefault,
                                  references(QStringLiteral("app_sets"), QStringLiteral("name"), true)),
                       blobColumn(QStringLiteral("app_id")), blobColumn(QStringLiteral("icon"), true)},
                      {QStringLiteral("UNIQUE(app_id, app_set_name)")}});
    // Same scheme as geo_domains: a network is unique within its set and follows that set when it
    // is renamed or deleted.
    tables.push_back({QStringLiteral("cidrs"),
                      {idColumn(),
                       textColumn(QStringLiteral("ip_set_name"), false, kNoDefault,
                                  references(QStringLiteral("atomic_ip_sets"), QStringLiteral("name"), true)),
                       blobColumn(QStringLiteral("cidr"))},
                      {QStringLiteral("UNIQUE(cidr, ip_set_name)")}});
    // None of the columns that the 1 to 2 step drops, such as `port` and `password`, may come back
    // here, as this shape is also the one used for versions 2 to 5.
    tables.push_back({QStringLiteral("ssh_servers"),
                      {idColumn(), textColumn(QStringLiteral("name")), textColumn(QStringLiteral("address")),
                       textColumn(QStringLiteral("storage_key")), textColumn(QStringLiteral("country"), true),
                       integerColumn(QStringLiteral("auth_method"))},
                      {}});
    tables.push_back({QStringLiteral("common_ssh_keys"),
                      {idColumn(), textColumn(QStringLiteral("name"), false, kNoDefault, QStringLiteral("UNIQUE")),
                       textColumn(QStringLiteral("remark"), true)},
                      {}});
    // The dns_rules default lets the 4 to 5 step add the column to filled tables, and modes whose
    // old list was empty keep it.
    tables.push_back({QStringLiteral("custom_route_modes"),
                      {idColumn(), textColumn(QStringLiteral("name"), false, kNoDefault, QStringLiteral("UNIQUE")),
                       blobColumn(QStringLiteral("router_config")),
                       // The serialized empty DnsRules: zero bytes.
                       blobColumn(QStringLiteral("dns_rules"), false, QStringLiteral("X''"))},
                      {}});
    tables.push_back({QStringLiteral("handler_selectors"),
                      {textColumn(QStringLiteral("name")), blobColumn(QStringLiteral("config"))},
                      {kPrimaryKeyName}});
    // Shared by the three relation tables below, so deleting a selector clears its rows in each of
    // them. Updates do not cascade, so a selector still in use there cannot simply be renamed
    // while foreign keys are enforced.
    const ColumnShape selectorName = textColumn(QStringLiteral("selector_name"), false, kNoDefault,
                                                references(QStringLiteral("handler_selectors"), QStringLiteral("name")));
    // Each of the three tables ties selectors to one kind of target, with the pair as key, so a
    // target is listed at most once per selector.
    tables.push_back({QStringLiteral("selector_handler_relations"),
                      {selectorName,
                       integerColumn(QStringLiteral("handler_id"), false, kNoDefault,
                                     references(QStringLiteral("outbound_handlers"), QStringLiteral("id")))},
                      {QStringLiteral("PRIMARY KEY(selector_name, handler_id)")}});
    tables.push_back({QStringLiteral("selector_handler_group_relations"),
                      {selectorName,
                       textColumn(QStringLiteral("group_name"), false, kNoDefault,
                                  references(QStringLiteral("outbound_handler_groups"), QStringLiteral("name")))},
                      {QStringLiteral("PRIMARY KEY(selector_name, group_name)")}});
    // Subscriptions are referred to by id, so renaming one does not touch these rows.
    tables.push_back({QStringLiteral("selector_subscription_relations"),
                      {selectorName,
                       integerColumn(QStringLiteral("subscription_id"), false, kNoDefault,
                                     references(QStringLiteral("subscriptions"), QStringLiteral("id")))},
                      {QStringLiteral("PRIMARY KEY(selector_name, subscription_id)")}});
    // First present in version 5; buildSchema4 filters it out by this exact name.
    tables.push_back({QStringLiteral("dns_servers"),
                      {idColumn(), textColumn(QStringLiteral("name"), false, kNoDefault, QStringLiteral("UNIQUE")),
                       blobColumn(QStringLiteral("dns_server"))},
                      {}});
    // The number must agree with the tables above. The list is moved, not copied, and is not used
    // afterwards.
    return SchemaSnapshot(6, std::move(tables));
}
}  // namespace

// Built once, at the first call. kNoDefault and kPrimaryKeyName must be constructed by then, so
// this is not for use in another file's static initializer.
const SchemaSnapshot& schema6()
{
    static const SchemaSnapshot snapshot = build();
    return snapshot;
}

}  // namespace kaliro::store::migrations
