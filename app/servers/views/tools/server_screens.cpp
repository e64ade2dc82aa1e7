// Draws the server tab offscreen in English and Chinese, light and dark, at 599, 600
// and 1000 wide: the empty tab, 500 servers with long names, the shared keys, each form
// empty, with its messages and loading, the server page connecting, with a sample and
// failed, both deploy confirmations (the REALITY one with scan results) and the
// host-key prompt.
// The logins live in the memory store; the core is a stand-in with fixed answers.
// Usage: server_screens <output directory>
#include "app/base/futures.h"
#include "app/base/views/screenshot_tool.h"
#include "app/base/views/toggle_switch.h"
#include "app/nodes/views/tools/screenshot_store.h"
#include "app/secrets/memory_secret_store.h"
#include "app/servers/deployment_tracker.h"
#include "app/servers/server_calls.h"
#include "app/servers/server_monitor_controller.h"
#include "app/servers/server_storage.h"
#include "app/servers/views/form_fields.h"
#include "app/servers/views/host_key_prompt.h"
#include "app/servers/views/quick_deploy_section.h"
#include "app/servers/views/server_detail_page.h"
#include "app/servers/views/server_management_page.h"
#include "app/servers/views/server_view_context.h"
#include "app/servers/views/ssh_key_list_view.h"
#include "app/servers/views/ssh_server_form.h"

#include <QDialog>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace kaliro::servers {
namespace {

// A core that answers at once with fixed replies; the monitor sends one sample, fails
// or stays connecting as the tool says.
class StandInCore final : public ServerCoreApi {
public:
    enum class Monitor { connecting, sample, failure };
    // Read on each call of monitorServer, so it has to be set before a page that starts a monitor
    // is built. It keeps its last value until run() changes it again.
    Monitor monitor = Monitor::connecting;

    QFuture<void> ready() override { return doneFuture(); }
    // The handlers run inside this call, before the caller holds the returned handle. With
    // connecting neither handler is called, which leaves the caller waiting; a handle comes back
    // in all three cases.
    std::unique_ptr<MonitorStreamHandle> monitorServer(const zuel::api::MonitorServerRequest&, QObject*,
                                                       core_control::StreamHandlers<zuel::api::MonitorServerResponse> handlers) override
    {
        // Nothing is left to cancel: whatever this stream sends has been sent before the handle
        // exists.
        struct Handle final : MonitorStreamHandle {
            void cancel() override {}
        };
        if (monitor == Monitor::sample && handlers.onMessage) {
            zuel::api::MonitorServerResponse s;
            // Each used value stays below its total: 6420 of 7900 is about 81 %, and 31000 of
            // 40000 is 77.5 %.
            s.set_cpu(37);
            s.set_usedmemory(6420);
            s.set_totalmemory(7900);
            s.set_useddisk(31000);
            s.set_totaldisk(40000);
            s.set_netinspeed(1260000);
            s.set_netoutspeed(9940);
            handlers.onMessage(s);
        } else if (monitor == Monitor::failure && handlers.onError) {
            handlers.onError(std::make_exception_ptr(Error(QStringLiteral("ssh: handshake failed"))));
        }
        return std::make_unique<Handle>();
    }
    QFuture<zuel::api::GetServerPublicKeyResponse> getServerPublicKey(const zuel::api::GetServerPublicKeyRequest&) override
    {
        zuel::api::GetServerPublicKeyResponse r;
        // The host-key prompt at the end of run() takes its fingerprint from this same text, so
        // change both together.
        r.set_publickey("host key");
        return QtFuture::makeReadyFuture(r);
    }
    QFuture<zuel::api::ServerActionResponse> serverAction(const zuel::api::ServerActionRequest&) override
    {
        return QtFuture::makeReadyFuture(zuel::api::ServerActionResponse());
    }
    QFuture<zuel::api::DeployResponse> deploy(const zuel::api::DeployRequest&) override
    {
        return QtFuture::makeReadyFuture(zuel::api::DeployResponse());
    }
    QFuture<zuel::api::GenerateX25519KeyPairResponse> generateX25519KeyPair() override
    {
        return QtFuture::makeReadyFuture(zuel::api::GenerateX25519KeyPairResponse());
    }
    QFuture<zuel::api::GenerateCertResponse> generateCert(const zuel::api::GenerateCertRequest&) override
    {
        return QtFuture::makeReadyFuture(zuel::api::GenerateCertResponse());
    }
    QFuture<zuel::api::RunRealiScannerResponse> runRealiScanner(const zuel::api::RunRealiScannerRequest&) override
    {
        return QtFuture::makeReadyFuture(zuel::api::RunRealiScannerResponse());
    }
    QFuture<zuel::api::GeoIPResponse> geoIP(const zuel::api::GeoIPRequest&) override
    {
        zuel::api::GeoIPResponse r;
        // The same country comes back for whatever address is asked.
        r.add_countries("JP");
        return QtFuture::makeReadyFuture(r);
    }
};

// A store whose reads never finish: the forms' loading state.
class PendingSecretStore final : public SecretStore {
public:
    QFuture<std::optional<QString>> read(const QString&) override { return m_never.future(); }
    QFuture<void> write(const QString&, const QString&) override { return doneFuture(); }
    QFuture<void> remove(const QString&) override { return doneFuture(); }

private:
    // Shared by all reads and never completed, so each future handed out stays unfinished as long
    // as this store lives.
    Completer<std::optional<QString>> m_never;
};

// Turns an asynchronous store call into a plain one for filling the database. A failed job throws
// here, since both result() and waitForFinished() rethrow the stored exception, and that ends
// run() before the later pictures. The void case needs its own branch because QFuture<void> has no
// result().
template <typename T>
T finished(QFuture<T> future)
{
    waitUntil([&] { return future.isFinished(); });
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

int run(const QString& outDir)
{
    // Declared first so that it is destroyed last: the database finishes its queued jobs and
    // closes its file before the directory is deleted. The objects below likewise refer to ones
    // declared above them, so keep the order.
    QTemporaryDir dir;
    store::AppDatabase db(nodes::screenshotStoreHooks(dir));
    const store::DatabaseManagers managers(db);
    MemorySecretStore secrets;
    StandInCore core;
    ServerCalls calls(core, secrets, nullptr);
    ServerStorage storage(managers, secrets, {});
    DeploymentTracker tracker;
    LayoutModel layout;
    // Holds plain pointers to the locals above and owns none of them. The screens below share it,
    // so what one step saves or changes is there for the next.
    ServerViewContext context{managers};
    context.calls = &calls;
    context.storage = &storage;
    context.tracker = &tracker;
    context.host = FormDialogHost{nullptr, &layout, nullptr};

    // Gathers the result of each save with &=, so one failed picture does not stop the rest but
    // still makes the exit code 1.
    bool ok = true;
    // Takes a function rather than a widget because each look needs a fresh one: two themes at the
    // three default widths call make six times. The widget dies at the end of each round, so
    // nothing typed or clicked in it reaches the next picture.
    const auto shoot = [&](const QString& stem, int height, const std::function<std::unique_ptr<QWidget>()>& make,
                           std::initializer_list<int> widths = {599, 600, 1000}) {
        forEachLook({ThemeMode::light, ThemeMode::dark}, widths, [&](const ScreenLook& look) {
            // Set before make(), so that a widget which reads the layout while it is being built
            // already finds the width of this look.
            layout.width = look.width;
            std::unique_ptr<QWidget> widget = make();
            widget->resize(look.width, height);
            widget->show();
            // Store queries answer from a worker thread after the call has returned, so a grab
            // straight after show() could miss their rows.
            settleBeforeGrab(300);
            // The three values go into one arg() call, which replaces them in a single pass; a
            // percent sign in outDir is therefore not taken for a placeholder.
            ok &= savePicture(widget->grab(), QStringLiteral("%1/%2-%3.png").arg(outDir, stem, look.name()));
        });
    };
    // A form as the dialog or page holds it: a margin around it.
    const auto framed = [](QWidget* content) {
        // Adding the content to the holder's layout makes the holder its parent, so the bare new
        // in the callers is freed with the holder. The stretch takes the spare height and keeps
        // the form at the top.
        auto holder = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(holder.get());
        column->setContentsMargins(24, 24, 24, 24);
        column->addWidget(content);
        column->addStretch();
        return holder;
    };

    // Has to come before the loop below, while the database still has no servers.
    shoot(QStringLiteral("tab-empty"), 400, [&] { return std::make_unique<ServerManagementPage>(context); });

    for (int i = 0; i < 500; ++i) {
        ServerSaveInput in;
        // Every third server, from 0 on, gets the long Latin name and the others a short Chinese
        // one, so both kinds stand side by side in the list.
        in.name =
            i % 3 == 0 ? QStringLiteral("Tokyo relay %1 with a name far too long for its card").arg(i) : QStringLiteral("服务器 %1").arg(i);
        in.address =
            i % 2 ? QStringLiteral("203.0.113.%1").arg(i % 250) : QStringLiteral("vps-%1.a-long-hosting-provider.example.com").arg(i);
        in.secret.user = QStringLiteral("root");
        in.secret.password = QStringLiteral("pw");
        in.secret.pubKey = QStringLiteral("aG9zdCBrZXk=");
        const qint64 id = finished(storage.saveServer(in));
        // Servers 3, 7, 11 and so on keep no country, 125 of the 500, so the list also shows cards
        // without one. The others cycle through the three codes: server 4 gets US, because 4 % 3
        // is 1.
        if (i % 4 != 3) {
            store::SshServersCompanion country;
            country.country = std::optional<QString>(QStringList{"JP", "US", "DE"}.at(i % 3));
            (void)finished(managers.sshServers().byId(id).update(country));
        }
    }
    shoot(QStringLiteral("tab-500-servers"), 600, [&] { return std::make_unique<ServerManagementPage>(context); });

    (void)finished(storage.addCommonKey({QStringLiteral("team"), QStringLiteral("the office's deploy key"), QStringLiteral("K"), {}, {}}));
    (void)finished(storage.addCommonKey({QStringLiteral("个人密钥"), QString(), QStringLiteral("K"), {}, {}}));
    (void)finished(storage.addCommonKey(
        {QStringLiteral("a shared key with a rather long name"), QStringLiteral("备注：用于测试服务器"), QStringLiteral("K"), {}, {}}));
    shoot(QStringLiteral("tab-keys"), 400, [&] {
        auto page = std::make_unique<ServerManagementPage>(context);
        // Switched before the page is returned, so it is already on the keys when it is first
        // shown.
        page->showSegment(ServerScreenSegment::keys);
        return page;
    });

    shoot(QStringLiteral("server-form-new"), 760, [&] { return framed(new SshServerForm(context, std::nullopt)); });
    // buildInput() is called only for the messages it leaves on the form; its result is dropped.
    // The bad port and address have to be entered before it.
    shoot(QStringLiteral("server-form-errors"), 760, [&] {
        auto* form = new SshServerForm(context, std::nullopt);
        form->portField()->setText(QStringLiteral("0"));
        form->addressField()->setText(QStringLiteral("not an address"));
        (void)form->buildInput();
        return framed(form);
    });
    // The key is switched on and left empty, so the messages are those of the key fields. The
    // picture is taller than the password form's to hold them.
    shoot(QStringLiteral("server-form-key"), 900, [&] {
        auto* form = new SshServerForm(context, std::nullopt);
        form->useKeySwitch()->click();
        (void)form->buildInput();
        return framed(form);
    });
    shoot(QStringLiteral("server-form-shared-key"), 760, [&] {
        auto* form = new SshServerForm(context, std::nullopt);
        form->useKeySwitch()->click();
        form->keySource()->choose(HowToGetSshKey::global);
        return framed(form);
    });
    {
        // Only the calls are swapped, in a copy of the context, so the later screens keep the
        // working store. The widgets that use these locals are gone when shoot() returns, before
        // the block ends.
        PendingSecretStore pending;
        ServerCalls pendingCalls(core, pending, nullptr);
        ServerViewContext loading = context;
        loading.calls = &pendingCalls;
        // front() needs a non-empty list, which the 500 saved servers guarantee.
        const store::SshServer first = finished(managers.sshServers().getAll()).front();
        shoot(QStringLiteral("server-form-loading"), 400, [&] { return framed(new SshServerForm(loading, first)); });
    }
    shoot(QStringLiteral("key-form-errors"), 560, [&] {
        auto* form = new CommonSshKeyForm(nullptr);
        (void)form->buildResult();
        return framed(form);
    });

    const store::SshServer server = finished(managers.sshServers().getAll()).front();
    for (const auto& [monitor, stem] :
         {std::pair{StandInCore::Monitor::connecting, "server-page-connecting"},
          std::pair{StandInCore::Monitor::sample, "server-page-sample"}, std::pair{StandInCore::Monitor::failure, "server-page-failed"}}) {
        // Set before the page is built, because the core reads it at the moment the monitor is
        // started. After the loop it stays at failure, also for the deploying page below.
        core.monitor = monitor;
        shoot(QLatin1String(stem), 640, [&] { return std::make_unique<ServerDetailPage>(context, server, true); });
    }
    // Marks the server as deploying for this one screen; the matching remove() keeps the mark out
    // of the confirmations that follow.
    tracker.add(server.id);
    shoot(QStringLiteral("server-page-deploying"), 640, [&] { return std::make_unique<ServerDetailPage>(context, server, true); }, {1000});
    tracker.remove(server.id);

    shoot(QStringLiteral("confirm-dual-core"), 420,
          [&] { return framed(new DeployConfirmContent(context, dualCoreFourProtocolPreset(), server.address)); }, {600, 601});
    shoot(QStringLiteral("confirm-reality-scanned"), 1100,
          [&] {
              auto* content = new DeployConfirmContent(context, realityXhttpPreset(), server.address);
              // The scan results are filled in by hand, as the core's scanner reply is empty. They
              // cover a wildcard name, a plain one and a very long one.
              content->realityForm()->showResults(
                  {{QStringLiteral("198.51.100.7"), QStringLiteral("*.static.example.com")},
                   {QStringLiteral("198.51.100.8"), QStringLiteral("www.example.org")},
                   {QStringLiteral("198.51.100.9"), QStringLiteral("cdn.a-very-long-name-of-a-content-network.example.net")}});
              (void)content->realityForm()->check();
              return framed(content);
          },
          {600, 601});
    // The prompt is created without a parent, so the unique_ptr is its sole owner and deletes it
    // after each picture.
    shoot(QStringLiteral("host-key-prompt"), 300,
          [&] { return std::unique_ptr<QWidget>(newHostKeyPrompt(nullptr, server.address, hostKeyFingerprint("host key"))); }, {599, 1000});
    return ok ? 0 : 1;
}

}  // namespace
}  // namespace kaliro::servers

// run is passed as a function, not called here, because its widgets can only be built once a
// QApplication exists.
int main(int argc, char** argv) { return kaliro::runScreenshotTool(argc, argv, "server_screens", kaliro::servers::run); }
