#pragma once

#include "zuel/api.pb.h"

#include <QColor>
#include <QString>

namespace kaliro::servers {

// "0 B", "999 B", "2 KB", "9.9 MB", "10 MB", "1.3 GB": decimal units, whole numbers
// rounded half away from zero, one decimal below 10 MB and from 1 GB.
QString formatByteRate(qint64 bytes);

// Nearest whole number, halves away from zero.
qint64 roundHalfAway(double value);

// One gauge of the status card.
struct GaugeReading {
    QString centreText;  // "42%"
    double fraction = 0;  // of the ring filled, 0..1
    QColor color;
};

// Green below 50, orange to 79, red from 80.
QColor gaugeColor(qint64 percent);
// A percentage as a gauge: its rounded text, the colour of the rounded value.
GaugeReading percentGauge(double percent);
GaugeReading cpuGauge(const zuel::api::MonitorServerResponse& sample);
GaugeReading memoryGauge(const zuel::api::MonitorServerResponse& sample);
GaugeReading storageGauge(const zuel::api::MonitorServerResponse& sample);

}  // namespace kaliro::servers
