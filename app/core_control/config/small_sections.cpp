/*
 * Turns preferences and a few arguments into the smaller sections of the core's configuration. The
 * functions share no state and can be called in any order; each fills a new message and returns
 * it.
 */
#include "app/core_control/config/small_sections.h"

#include "app/core_control/config/config_exception.h"
#include "app/base/localization.h"

#include <QDir>

#include <limits>

namespace kaliro::core_control {

// The debug switch decides the level, the log file and redaction together: on gives DEBUG, a file
// and no redaction. The debug directory is asked for only in that case. The user log follows its
// own preference.
zuel::LoggerConfig buildLogger(const PreferenceStore& prefs, ConfigEnvironment& environment)
{
    zuel::LoggerConfig logger;
    const bool debug = prefs.enableDebugLog();
    logger.set_loglevel(debug ? zuel::DEBUG : zuel::INFO);
    if (debug)
        logger.set_filepath(QDir(environment.debugLogsDirectory()).filePath(environment.coreLogFileName()).toStdString());
    logger.set_consolewriter(true);
    logger.set_showcaller(true);
    logger.set_userlog(prefs.enableLog());
    logger.set_logappid(prefs.showApp());
    logger.set_redact(!debug);
    return logger;
}

zuel::GrpcConfig buildGrpc(const std::optional<QByteArray>& certificate, quint32 port)
{
    zuel::GrpcConfig grpc;
    grpc.set_address("127.0.0.1");
    grpc.set_port(port);
    // Without a certificate the field stays unset.
    if (certificate)
        grpc.set_clientcert(certificate->toStdString());
    return grpc;
}

zuel::DispatcherConfig buildDispatcher(const PreferenceStore& prefs)
{
    zuel::DispatcherConfig dispatcher;
    dispatcher.set_fallbacktoproxy(prefs.fallbackToProxy());
    zuel::SniffingConfig* sniff = dispatcher.mutable_sniff();
    // At most one of these two flags is true; a preference other than always or whenNoDomain
    // leaves both false.
    sniff->set_always(prefs.sniffPreference() == SniffPreference::always);
    sniff->set_onlywhennodomain(prefs.sniffPreference() == SniffPreference::whenNoDomain);
    // Without TUN the core sees proxy requests, whose targets it may replace by the
    // sniffed names; in TUN and WFP modes fake DNS already gives it the names.
    if (prefs.inboundMode() == InboundMode::systemProxy)
        for (const char* protocol : {"http", "tls", "quic"})
            sniff->add_destinationoverride(protocol);
    return dispatcher;
}

zuel::SubscriptionConfig buildSubscription(const PreferenceStore& prefs)
{
    const qint64 interval = prefs.updateInterval();
    // Checked before the narrowing cast, which would turn -1 into 4294967295 and 4294967296 into
    // 0. Zero itself is accepted.
    if (interval < 0 || interval > std::numeric_limits<quint32>::max())
        throw ConfigException(tr2(QStringLiteral("The subscription update interval %1 is not a valid number of minutes"),
                                  QStringLiteral("订阅更新间隔 %1 不是有效的分钟数"))
                                  .arg(interval));
    zuel::SubscriptionConfig subscription;
    subscription.set_interval(static_cast<quint32>(interval));
    subscription.set_periodicupdate(prefs.autoUpdate());
    return subscription;
}

zuel::PolicyConfig buildPolicy()
{
    zuel::PolicyConfig policy;
    policy.set_sessionstats(true);
    return policy;
}

}  // namespace kaliro::core_control
