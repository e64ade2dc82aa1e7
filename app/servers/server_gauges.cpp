/*
 * Turns server load samples into what a status card draws, a centre text, a ring fraction and a
 * colour, and formats byte rates; the sample readers share one percentage path.
 */
#include "app/servers/server_gauges.h"

#include <algorithm>
#include <cmath>

namespace kaliro::servers {

qint64 roundHalfAway(double value) { return qint64(std::round(value)); }

QString formatByteRate(qint64 n)
{
    if (n < 1000)
        return QString::number(n) + QStringLiteral(" B");
    // Each range is tested on the raw count before rounding: 1500 becomes 1.5 and prints as "2
    // KB".
    if (n < 1000000)
        return QString::number(roundHalfAway(double(n) / 1000.0)) + QStringLiteral(" KB");
    if (n > 999999999)
        return QString::number(double(n) / 1e9, 'f', 1) + QStringLiteral(" GB");
    const double m = double(n) / 1e6;
    if (m >= 10)
        return QString::number(roundHalfAway(m)) + QStringLiteral(" MB");
    return QString::number(m, 'f', 1) + QStringLiteral(" MB");
}

QColor gaugeColor(qint64 percent)
{
    if (percent < 50)
        return QColor(0x4C, 0xAF, 0x50);
    if (percent < 80)
        return QColor(0xFF, 0x98, 0x00);
    return QColor(0xF4, 0x43, 0x36);
}

GaugeReading percentGauge(double percent)
{
    GaugeReading g;
    // The text and the colour share this rounded value so they cannot disagree: 79.5 shows "80%"
    // in red, while the ring is filled to 0.795.
    const qint64 rounded = roundHalfAway(percent);
    g.centreText = QString::number(rounded) + QLatin1Char('%');
    g.fraction = std::clamp(percent / 100.0, 0.0, 1.0);
    g.color = gaugeColor(rounded);
    return g;
}

GaugeReading cpuGauge(const zuel::api::MonitorServerResponse& sample) { return percentGauge(double(sample.cpu())); }

GaugeReading memoryGauge(const zuel::api::MonitorServerResponse& sample)
{
    // A total of zero reads as 0% instead of dividing by zero.
    const double v = sample.totalmemory() == 0 ? 0.0 : double(sample.usedmemory()) / double(sample.totalmemory()) * 100.0;
    return percentGauge(v);
}

GaugeReading storageGauge(const zuel::api::MonitorServerResponse& sample)
{
    const double v = sample.totaldisk() == 0 ? 0.0 : double(sample.useddisk()) / double(sample.totaldisk()) * 100.0;
    return percentGauge(v);
}

}  // namespace kaliro::servers
