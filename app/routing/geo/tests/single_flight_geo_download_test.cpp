/*
 * Checks that overlapping geo downloads share one run. The injected work function counts its runs
 * and parks each one on a promise held by the test, so the test decides when and how a run ends.
 */
#include "app/routing/geo/single_flight_geo_download.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPromise>

#include <stdexcept>

using namespace kaliro;
using namespace kaliro::routing;

namespace {

TEST(SingleFlightGeoDownload, CallersShareOneRunAndAllSeeItsFailure)
{
    int runs = 0;
    // Each run replaces this promise, so it belongs to the latest run.
    std::shared_ptr<QPromise<void>> pending;
    SingleFlightGeoDownload geo([&](const TaskControl&) {
        ++runs;
        pending = std::make_shared<QPromise<void>>();
        pending->start();
        return pending->future();
    });

    auto starter = geo.downloadAndProcessGeo().result();
    // The first run is still unfinished here, so this call has to join it.
    auto waiter = geo.downloadAndProcessGeo().result();
    EXPECT_EQ(runs, 1);
    // Each caller continues: a future shared between them would run only one continuation.
    int continued = 0;
    for (QFuture<void>* caller : {&starter, &waiter})
        caller->then(QCoreApplication::instance(), [&continued](QFuture<void>) { ++continued; });
    pending->setException(std::make_exception_ptr(std::runtime_error("mirror unreachable")));
    pending->finish();
    ASSERT_TRUE(testenv::waitFor(starter));
    ASSERT_TRUE(testenv::waitFor(waiter));
    EXPECT_TRUE(testenv::waitUntil([&] { return continued == 2; }));
    for (QFuture<void>* caller : {&starter, &waiter}) {
        try {
            // waitForFinished rethrows the exception stored in the future, so reaching the next
            // line means that this caller missed the failure.
            caller->waitForFinished();
            ADD_FAILURE() << "the failure reaches every caller";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "mirror unreachable");
        }
    }

    auto retry = geo.downloadAndProcessGeo().result();
    EXPECT_EQ(runs, 2) << "a failed run is not reused";
    // The retry installed a fresh promise, so this finishes the second run without an error.
    pending->finish();
    ASSERT_TRUE(testenv::waitFor(retry));
    EXPECT_NO_THROW(retry.waitForFinished());
}

}  // namespace
