/*
 * Sets up what the geo tests share: an HTTPS server whose answers a test chooses by path, a
 * trusting TLS default, a running core client and the parts a geo data manager is built from. A
 * test registers answers with serve(), builds mirrors and facilities, constructs its own manager
 * and later reads hits() and the support directory. The server's handler runs on other threads
 * than the test, so the answers and hit counts are shared under one mutex. Clock, random number
 * and timer are replaced by values the test controls.
 */
#pragma once

#include "app/base/app_directories.h"
#include "app/base/preference_store.h"
#include "app/core_control/api_client/core_client.h"
#include "app/core_control/downloads/file_downloader.h"
#include "app/routing/geo/geo_data_manager.h"
#include "app/routing/geo/testing/geo_test_doubles.h"
#include "app/store/dao/set_dao.h"
#include "app/store/init_database.h"
#include "platform/core_library/testing/dev_core_handle.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/manual_timer.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace kaliro::routing::geotest {

// What the loopback mirror answers for one path.
struct Answer {
    int status = 200;
    std::string body;
    // Sends the first bytes, then nothing for this long before the rest.
    std::chrono::milliseconds stall{0};
    // Sends the first half of the body and closes the connection.
    bool cut = false;
};

using testing::NoHandlers;

// A loopback HTTPS mirror (its test CA trusted by the process's TLS defaults while the
// fixture lives), the development core behind a started core client, and a geo data
// manager over a temporary support directory.
class GeoServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset here and again in TearDown, so that counts, failures and the deadline set by one
        // test do not reach another.
        core.reset();
        // The core's own fallback does not trust the test CA; it must not wait long either.
        core.setDownloadDeadline(std::chrono::seconds(2));
        setAppSupportDirectory(support.path());
        m_previousTls = QSslConfiguration::defaultConfiguration();
        // Extends a copy of the current default, so the usual certificates stay trusted; the
        // original is kept for TearDown to restore.
        QSslConfiguration trusting = m_previousTls;
        trusting.addCaCertificate(QSslCertificate(QByteArray::fromStdString(server.caCertificatePem())));
        QSslConfiguration::setDefaultConfiguration(trusting);
        client.start();
        // Started before the test ends, so that nothing of it continues after the application.
        ASSERT_TRUE(testenv::waitFor(client.ready()));
    }
    void TearDown() override
    {
        // The default configuration belongs to the whole process, so the test CA would otherwise
        // remain trusted after this test.
        QSslConfiguration::setDefaultConfiguration(m_previousTls);
        core.reset();
    }

    // May be called while requests are running; a path served again gets the new answer from its
    // next request on.
    void serve(const std::string& path, Answer answer)
    {
        std::lock_guard lock(m_mutex);
        m_answers[path] = std::move(answer);
    }
    // Gives 0 for a path never requested, since operator[] creates the missing count.
    int hits(const std::string& path)
    {
        std::lock_guard lock(m_mutex);
        return m_hits[path];
    }
    QString url(const std::string& path) const { return server.url(QString::fromStdString(path)); }

    // Mirrors: /<name>/geosite.dat and /<name>/geoip.dat for each name.
    GeoMirrors mirrorsAt(std::initializer_list<const char*> names) const
    {
        GeoMirrors mirrors;
        for (const char* name : names) {
            // The second field, the digest URL, stays empty, which means no digest check; a test
            // that wants one sets it afterwards.
            mirrors.geosite << GeoMirror{url(std::string("/") + name + "/geosite.dat"), {}};
            mirrors.geoip << GeoMirror{url(std::string("/") + name + "/geoip.dat"), {}};
        }
        return mirrors;
    }

    // The lambdas capture the fixture and read its members when called, so a test may change `now`
    // or `randomHour` after building the manager. The manager must not outlive the fixture.
    GeoDataManager::Facilities facilities(GeoMirrors mirrors)
    {
        GeoDataManager::Facilities f;
        f.mirrors = std::move(mirrors);
        f.now = [this] { return now; };
        // The remainder keeps the result below bound: randomHour 26 with bound 24 gives 2. A bound
        // of 0 is not allowed.
        f.randomBelow = [this](int bound) { return randomHour % bound; };
        // Timers made here share one record, through which the test reaches a timer the manager
        // owns.
        f.makeTimer = [this] { return std::make_unique<testenv::ManualTimer>(timer); };
        return f;
    }

    // Every file of the support directory except the preferences, sorted.
    QStringList supportFiles() const
    {
        QStringList files = QDir(support.path()).entryList(QDir::Files, QDir::Name);
        files.removeAll(QStringLiteral("prefs.json"));
        return files;
    }

    // Declared first and so destroyed last: the preferences file and the downloads live in this
    // directory.
    QTemporaryDir support;
    devcore::testing::DevCoreHandle core;
    QDateTime now = QDateTime(QDate(2026, 12, 16), QTime(10, 0));
    int randomHour = 0;
    std::shared_ptr<testenv::ManualTimer::Record> timer = std::make_shared<testenv::ManualTimer::Record>();

private:
    std::mutex m_mutex;
    std::map<std::string, Answer> m_answers;
    std::map<std::string, int> m_hits;
    QSslConfiguration m_previousTls;

public:
    // Declared after the mutex and the maps because its threads use them: they exist before the
    // server starts and are destroyed after it.
    testenv::LoopbackHttpServer server{[this](httplib::Server& s) {
                                           s.Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
                                               Answer answer;
                                               {
                                                   std::lock_guard lock(m_mutex);
                                                   // Counted before the lookup, so a request for a path
                                                   // that is not served counts as a hit too, although
                                                   // it gets a 404.
                                                   ++m_hits[request.path];
                                                   const auto found = m_answers.find(request.path);
                                                   if (found == m_answers.end()) {
                                                       response.status = 404;
                                                       return;
                                                   }
                                                   // Copied so that the lock is released before
                                                   // anything is sent; a stalled answer would otherwise
                                                   // block serve(), hits() and other requests for its
                                                   // whole pause.
                                                   answer = found->second;
                                               }
                                               response.status = answer.status;
                                               if (answer.stall.count() == 0 && !answer.cut) {
                                                   response.set_content(answer.body, "application/octet-stream");
                                                   return;
                                               }
                                               // The full size is announced first, so a client can
                                               // tell a broken-off body from a complete one. The
                                               // library calls the provider again with the new
                                               // offset until that size is sent: a body of 11 bytes
                                               // goes out as 5 bytes at offset 0 and 6 at offset 5.
                                               response.set_content_provider(answer.body.size(), "application/octet-stream",
                                                                             [answer](size_t offset, size_t, httplib::DataSink& sink) {
                                                                                 const size_t half = answer.body.size() / 2;
                                                                                 if (offset == 0)
                                                                                     return sink.write(answer.body.data(), half);
                                                                                 // Returning false makes the library give up the
                                                                                 // response and close the connection after the first
                                                                                 // half.
                                                                                 if (answer.cut)
                                                                                     return false;
                                                                                 // Sleeps on the server's thread for this request, so
                                                                                 // the client sees an open connection on which
                                                                                 // nothing arrives.
                                                                                 std::this_thread::sleep_for(answer.stall);
                                                                                 return sink.write(answer.body.data() + half,
                                                                                                   answer.body.size() - half);
                                                                             });
                                           });
                                       },
                                       testenv::LoopbackHttpServer::Scheme::https};
    // The downloader below takes the handlers and the client, so these two are declared before it.
    NoHandlers handlers;
    core_control::CoreClient client;
    // Short, but not so short that a loaded machine's TLS handshake counts as a stall.
    core_control::FileDownloader downloader{handlers, client, std::chrono::milliseconds(2000)};
    // The file lies in the support directory, which is why supportFiles() leaves prefs.json out.
    PreferenceStore prefs{std::make_shared<PreferencesFile>(support.filePath(QStringLiteral("prefs.json")), QJsonObject())};
    store::SetDao setDao{store::appDatabase()};
};

}  // namespace kaliro::routing::geotest
