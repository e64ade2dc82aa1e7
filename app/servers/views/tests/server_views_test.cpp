#include "app/base/recording_notifier.h"
#include "app/base/views/toggle_switch.h"
#include "app/servers/deployment_tracker.h"
#include "app/servers/server_storage.h"
#include "app/servers/tests/servers_fixture.h"
#include "app/servers/views/elided_lines.h"
#include "app/servers/views/form_fields.h"
#include "app/servers/views/host_key_prompt.h"
#include "app/servers/views/quick_deploy_section.h"
#include "app/servers/views/server_card.h"
#include "app/servers/views/server_detail_page.h"
#include "app/servers/views/server_list_view.h"
#include "app/servers/views/server_management_page.h"
#include "app/servers/views/server_view_context.h"
#include "app/servers/views/ssh_key_list_view.h"
#include "app/servers/views/ssh_server_form.h"
#include "tests/support/recording_navigator.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStaticText>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>

namespace kaliro::servers::testing {
namespace {

class PickedFile final : public KeyFilePicker {
public:
    std::optional<QString> path;
    std::optional<QString> pickFile(QWidget*) override { return path; }
};

// The views over a database of their own, the memory secrets and the scripted core.
class ServerViewsTest : public ServersStoreTest {
public:
    FlakySecretStore secrets;
    ScriptedCore core;
    RecordingApproval approval;
    ServerCalls calls{core, secrets, &approval};
    DeploymentTracker tracker;
    LayoutModel layout;
    testenv::RecordingNavigator navigator;
    QWidget window;
    PickedFile picker;
    std::unique_ptr<ServerStorage> storage;
    std::optional<ServerViewContext> holder;
    ServerViewContext& ctx() { return *holder; }
    RecordingNotifier notifier;

    void SetUp() override
    {
        window.resize(800, 600);
        storage = std::make_unique<ServerStorage>(
            managers(), secrets, [](const QString&) { return QtFuture::makeReadyFuture(std::optional<QString>(QStringLiteral("US"))); });
        holder.emplace(ServerViewContext{managers()});
        ServerViewContext& context = ctx();
        context.calls = &calls;
        context.storage = storage.get();
        context.tracker = &tracker;
        context.host = FormDialogHost{&window, &layout, &navigator};
        context.filePicker = &picker;
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w))
                delete w;
        // Pages taken off go later: before the context they point at.
        while (!navigator.pages.empty())
            navigator.removePage(navigator.pages.back());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void settle()
    {
        testenv::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    }
    // Saves a password server through the storage steps.
    void saveServer(const QString& name, const QString& address)
    {
        ServerSaveInput in;
        in.name = name;
        in.address = address;
        in.secret.user = QStringLiteral("root");
        in.secret.password = QStringLiteral("pw");
        get(storage->saveServer(in));
    }
    QDialog* openDialog()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                return d;
        return nullptr;
    }
};

TEST(ServerGrid, HasOneColumnPer240AndAtLeastOne)
{
    const std::pair<int, int> cases[] = {{0, 1}, {239, 1}, {240, 1}, {480, 2}, {719, 2}, {720, 3}, {1700, 7}};
    for (const auto& [width, columns] : cases)
        EXPECT_EQ(serverGridColumns(width), columns) << width;
}

// The painter keeps fonts, frames and laid-out lines between cards: a card painted after
// another must look as if painted by a painter that kept nothing.
TEST(ServerCardPainter, PaintsAChangedCardAsAFreshPainterWould)
{
    const auto picture = [](ServerCardPainter& painter, const store::SshServer& server, const QFont& font, bool hovered) {
        QImage image(230, 64, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setFont(font);
        painter.paint(&p, image.rect(), server, QApplication::palette(), hovered);
        return image;
    };
    const QFont font = QApplication::font();
    QFont larger = font;
    larger.setPointSizeF(font.pointSizeF() + 4);
    store::SshServer first = serverRow(store::AuthMethod::password);
    first.name = QStringLiteral("first name");
    store::SshServer renamed = first;
    renamed.name = QStringLiteral("a second name, too long to fit on the card");
    store::SshServer placed = first;
    placed.address = QStringLiteral("vps.a-long-hosting-provider.example.com");
    placed.country = QStringLiteral("US");
    struct Case {
        const char* name;
        store::SshServer server;
        QFont font;
        bool hovered;
    };
    const Case cases[] = {
        {"renamed", renamed, font, false},
        {"another address and a country", placed, font, false},
        {"a larger font", first, larger, false},
        {"hovered", first, font, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerCardPainter kept;
        const QImage before = picture(kept, first, font, false);
        ServerCardPainter fresh;
        const QImage expected = picture(fresh, c.server, c.font, c.hovered);
        EXPECT_NE(expected, before);
        EXPECT_EQ(picture(kept, c.server, c.font, c.hovered), expected);
    }
}

// A flag is 4:3: it sits centred in the card's 24-pixel square, which keeps the card's
// own fill above and below it.
TEST(ServerCardPainter, DrawsTheFlagUnstretched)
{
    QImage image(230, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    store::SshServer server = serverRow(store::AuthMethod::password);
    server.country = QStringLiteral("US");
    {
        QPainter p(&image);
        ServerCardPainter painter;
        painter.paint(&p, image.rect(), server, QApplication::palette(), false);
    }
    const QRect square(16, 20, 24, 24);
    const QRgb fill = image.pixel(square.left() - 4, square.center().y());
    for (int x = square.left(); x <= square.right(); ++x) {
        EXPECT_EQ(image.pixel(x, square.top() + 1), fill) << x;
        EXPECT_EQ(image.pixel(x, square.bottom() - 1), fill) << x;
    }
    int flagPixels = 0;
    for (int x = square.left(); x <= square.right(); ++x)
        flagPixels += image.pixel(x, square.center().y()) != fill;
    EXPECT_GT(flagPixels, 20);
}

// A long line is cut from its own shaping: it must look as the text right elision gives,
// laid out as a static text: the same characters kept, the ellipsis where that text has it.
TEST(ElidedLines, LookAsTheElidedTextLaidOut)
{
    const auto picture = [](const QFont& font, const auto& draw) {
        QImage image(240, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setFont(font);
        p.setPen(Qt::black);
        draw(p);
        return image;
    };
    // Kerned pairs and ligatures at every cut, kerning enough to move the cut by
    // characters, fallback fonts (whose script picks the ellipsis' font), right-to-left
    // text, tabs, clusters and blanks.
    const QString kerned = QStringLiteral("WAVE To. Ty, r. yay AVA Tokyo relay (LT) Wo Yo \"quotes\" V.A.");
    const QString ligatures = QStringLiteral("office affluent efficient official affirm fjord ffi ffl");
    QStringList texts = {
        QStringLiteral("Tokyo relay 1 with a name far too long for its card"),
        QStringLiteral("vps-17.a-long-hosting-provider.example.com"),
        QStringLiteral("服务器 7 东京中继节点的名字很长很长很长"),
        QStringLiteral("Tokyo relay with a long name 服务器"),
        QStringLiteral("서버 도쿄 릴레이 이름이 너무 깁니다 카드에 비해"),
        QStringLiteral("خادم طوكيو الرئيسي مع اسم طويل جدا جدا"),
        QStringLiteral("Relay שרת ארוך מאוד מאוד with a tail"),
        QStringLiteral("tab\there and\tthere, a long way on"),
        QStringLiteral("Family 👨‍👩‍👧‍👦👨‍👩‍👧‍👦👨‍👩‍👧‍👦 and flags 🇯🇵🇺🇸🇩🇪"),
        QStringLiteral("Cafe\u0301 nai\u0308ve re\u0301sume\u0301 e\u0301e\u0301e\u0301e\u0301 long"),
        QStringLiteral("trailing blanks") + QString(40, QLatin1Char(' ')),
        QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"),
        QStringLiteral("AV").repeated(30),
        QStringLiteral("To.Ty.").repeated(12),
        QStringLiteral("short"),
        QString(),
    };
    for (int i = 0; i < 24; ++i)
        texts << kerned.mid(i) << ligatures.mid(i % 16);
    QFont medium = QApplication::font();
    medium.setWeight(QFont::Medium);
    QFont larger = QApplication::font();
    larger.setPointSizeF(larger.pointSizeF() + 4);
    for (const QFont& font : {medium, larger})
        for (const int width : {158, 60, 4}) {
            ElidedLines lines(font, width);
            for (const QString& text : texts) {
                SCOPED_TRACE(QStringLiteral("%1 at %2 in %3 pt").arg(text).arg(width).arg(font.pointSizeF()).toStdString());
                QStaticText elided(lines.metrics().elidedText(text, Qt::ElideRight, width));
                elided.setTextFormat(Qt::PlainText);
                const QImage expected = picture(font, [&](QPainter& p) { p.drawStaticText(10, 10, elided); });
                const QImage drawn = picture(font, [&](QPainter& p) {
                    for (const QGlyphRun& run : lines.glyphs(text))
                        p.drawGlyphRun(QPointF(10, 10), run);
                });
                EXPECT_EQ(drawn, expected);
            }
        }
}

TEST(PresetGrid, ColumnsFollowTheWindowWidth)
{
    const std::pair<double, int> cases[] = {{599, 2}, {600, 3}, {839, 3}, {840, 4}, {1199, 4}, {1200, 5}};
    for (const auto& [width, columns] : cases)
        EXPECT_EQ(presetGridColumns(width), columns) << width;
}

TEST_F(ServerViewsTest, FormsAndTheServerPageOpenAsPagesBelow600AndAsDialogsFrom600)
{
    const store::SshServer server = serverRow(store::AuthMethod::password);
    struct Case {
        std::optional<double> width;
        bool page;
    };
    const Case cases[] = {{std::nullopt, true}, {599, true}, {600, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width.value_or(-1));
        layout.width = c.width;
        openServerForm(ctx(), std::nullopt);
        openServerDetail(ctx(), server);
        if (c.page) {
            ASSERT_EQ(navigator.pages.size(), 2u);
            EXPECT_NE(qobject_cast<ServerDetailPage*>(navigator.pages.back()), nullptr);
            EXPECT_FALSE(openDialog());
            while (!navigator.pages.empty())
                navigator.removePage(navigator.pages.back());
        } else {
            EXPECT_TRUE(navigator.pages.empty());
            EXPECT_TRUE(openDialog());
            TearDown();
        }
    }
}

TEST_F(ServerViewsTest, TheDeployConfirmationIsADialogOnlyAbove600)
{
    const std::pair<double, bool> cases[] = {{600, false}, {601, true}};
    for (const auto& [width, dialog] : cases) {
        SCOPED_TRACE(width);
        layout.width = width;
        const auto answer = confirmDeployment(ctx(), dualCoreFourProtocolPreset(), QStringLiteral("203.0.113.5"));
        if (dialog) {
            ASSERT_TRUE(openDialog());
            openDialog()->reject();
        } else {
            ASSERT_EQ(navigator.pages.size(), 1u);
            navigator.pages.front()->findChild<QPushButton*>(QStringLiteral("deploy"))->click();
        }
        ASSERT_TRUE(testenv::waitFor(answer));
        EXPECT_EQ(answer.result().has_value(), !dialog) << "Deploy confirms, Close does not";
        while (!navigator.pages.empty())
            navigator.removePage(navigator.pages.back());
    }
}

TEST_F(ServerViewsTest, ADeploymentAddsItsNodesToDefaultAndSaysHowItWent)
{
    QList<QString> groups;
    int added = 0;
    ctx().addNodes = [&](const QList<store::OutboundHandler>& nodes, const QString& group) {
        groups.append(group);
        added += int(nodes.size());
    };
    store::SshServer server = serverRow(store::AuthMethod::password);
    server.name = QStringLiteral("东京");
    ServerAuthSecret login;
    login.user = QStringLiteral("root");
    login.pubKey = QStringLiteral("AAAA");
    secrets.put(server.storageKey, QString::fromUtf8(serverAuthSecretJson(login)));
    layout.width = 601;
    QuickDeploySection section(ctx(), server);
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString message;
        int nodes;
    };
    const Case cases[] = {
        {"success", [] {}, QStringLiteral("双核四协议 on Server-东京 succeeded"), 4},
        {"installation fails",
         [this] {
             core.deployReplies.push_back({std::nullopt, QStringLiteral("apt failed")});
         },
         QStringLiteral("Failed to deploy: apt failed"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        added = 0;
        const auto before = notifier.barTexts().size();
        section.deploy(dualCoreFourProtocolPreset());
        ASSERT_TRUE(openDialog());
        openDialog()->findChild<QPushButton*>(QStringLiteral("deploy"))->click();
        ASSERT_TRUE(testenv::waitUntil([&] { return notifier.barTexts().size() > before; }));
        EXPECT_EQ(notifier.barTexts().back(), c.message);
        EXPECT_EQ(added, c.nodes);
        EXPECT_FALSE(tracker.isDeploying(server.id)) << "the busy mark is cleared";
    }
    EXPECT_EQ(groups, QList<QString>{QStringLiteral("default")});
}

TEST_F(ServerViewsTest, TheRealityFormChecksItsFieldsAndTakesAScannedDomain)
{
    RealityDeployForm form(ctx(), QStringLiteral("203.0.113.5"));
    EXPECT_FALSE(form.check());
    EXPECT_EQ(form.targetField()->error(), QStringLiteral("请输入目标网站"));
    form.pathField()->setText(QString());
    EXPECT_FALSE(form.check());
    EXPECT_EQ(form.pathField()->error(), QStringLiteral("请输入"));

    zuel::api::RunRealiScannerResponse scan;
    auto* r = scan.add_results();
    r->set_ip("198.51.100.9");
    r->set_domain("*.cdn.example");
    core.scanReplies.push_back({scan, {}});
    form.runScanner();
    ASSERT_TRUE(testenv::waitUntil([&] { return form.findChild<QPushButton*>(QStringLiteral("scanResult")) != nullptr; }));
    EXPECT_EQ(core.scanAddresses, QStringList{QStringLiteral("203.0.113.5")});
    form.findChild<QPushButton*>(QStringLiteral("scanResult"))->click();
    form.pathField()->setText(QStringLiteral("/x"));
    form.cdnField()->setText(QStringLiteral("c.example"));
    form.cdnField()->setText(QString());
    const std::optional<RealityParams> params = form.check();
    ASSERT_TRUE(params);
    EXPECT_EQ(params->targetSite, QStringLiteral("cdn.example"));
    EXPECT_EQ(params->xhttpPort, 80);
    EXPECT_FALSE(params->cdnDomain) << "a CDN domain typed and erased counts as none";
}

TEST_F(ServerViewsTest, TheServerFormChecksItsFieldsAndSwitchesKeySources)
{
    struct Case {
        const char* name;
        QString address, port, user, password;
        bool useKey;
        QString addressError, portError, userError, passwordError;
    };
    const Case cases[] = {
        {"all empty", {}, {}, {}, {}, false, "Field Required", "Field Required", "Field Required", "若无SSH密钥，此项为必填项"},
        {"bad address and port 0", "a..b", "0", "u", "p", false, "Invalid Address", "Invalid Port", {}, {}},
        {"port too large", "example.com", "65536", "u", "p", false, {}, "Invalid Port", {}, {}},
        {"key login needs no password", "10.0.0.1", "22", "u", {}, true, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SshServerForm form(ctx(), std::nullopt);
        form.addressField()->setText(c.address);
        form.portField()->setText(c.port);
        form.userField()->setText(c.user);
        form.passwordField()->setText(c.password);
        if (c.useKey)
            form.useKeySwitch()->click();
        EXPECT_FALSE(form.buildInput());
        EXPECT_EQ(form.addressField()->error(), c.addressError);
        EXPECT_EQ(form.portField()->error(), c.portError);
        EXPECT_EQ(form.userField()->error(), c.userError);
        EXPECT_EQ(form.passwordField()->error(), c.passwordError);
    }

    SshServerForm form(ctx(), std::nullopt);
    form.addressField()->setText(QStringLiteral("10.0.0.1"));
    form.portField()->setText(QStringLiteral("22"));
    form.userField()->setText(QStringLiteral("root"));
    form.useKeySwitch()->click();
    form.keySource()->keyField()->setText(QStringLiteral("PASTED"));
    form.keySource()->choose(HowToGetSshKey::global);
    EXPECT_FALSE(form.buildInput()) << "no shared key picked: nothing happens";
    EXPECT_EQ(form.keySource()->keyField()->error(), QString());
    form.keySource()->choose(HowToGetSshKey::content);
    EXPECT_EQ(form.keySource()->keyField()->text(), QString()) << "switching back leaves the key field empty";

    picker.path = QStringLiteral("/nonexistent/id");
    form.keySource()->pickKeyFile();
    EXPECT_EQ(form.keySource()->keyField()->text(), QString());
    QTemporaryDir dir;
    const auto fileWith = [&dir](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    };
    picker.path = fileWith("bad", "\xff\xfe not utf-8");
    form.keySource()->pickKeyFile();
    EXPECT_EQ(form.keySource()->keyField()->text(), QString()) << "a file that is not UTF-8 changes nothing";
    picker.path = fileWith("good", "-----BEGIN OPENSSH PRIVATE KEY-----\n");
    form.keySource()->pickKeyFile();
    EXPECT_EQ(form.keySource()->keyField()->text(), QStringLiteral("-----BEGIN OPENSSH PRIVATE KEY-----\n"));
    const std::optional<ServerSaveInput> input = form.buildInput();
    ASSERT_TRUE(input);
    EXPECT_EQ(input->secret.sshKey, QStringLiteral("-----BEGIN OPENSSH PRIVATE KEY-----\n"));
    EXPECT_EQ(input->secret.port, 22);
    EXPECT_EQ(input->authMethod, store::AuthMethod::sshKey);
}

TEST_F(ServerViewsTest, EditingAServerWhoseLoginIsGoneShowsEmptyFields)
{
    store::SshServersCompanion row;
    row.name = QStringLiteral("lost");
    row.address = QStringLiteral("10.0.0.2");
    row.storageKey = QStringLiteral("server_lost_1");
    row.country = std::optional<QString>();
    row.authMethod = store::AuthMethod::password;
    const qint64 id = get(managers().sshServers().insert(row));
    const store::SshServer server = get(managers().sshServers().byId(id).getOne());
    SshServerForm form(ctx(), server);
    ASSERT_TRUE(testenv::waitUntil([&] { return !form.loading(); }));
    EXPECT_EQ(form.nameField()->text(), QStringLiteral("lost"));
    EXPECT_EQ(form.portField()->text(), QString());
    EXPECT_EQ(form.userField()->text(), QString());
    EXPECT_FALSE(form.buildInput());
    EXPECT_EQ(form.portField()->error(), QStringLiteral("Field Required"));
}

TEST_F(ServerViewsTest, TheHostKeyPromptShowsTheFingerprintAndAnswers)
{
    DialogHostKeyApproval prompt([this] { return &window; });
    const QString fingerprint = hostKeyFingerprint("key");
    const auto accepted = prompt.approve(QStringLiteral("203.0.113.5"), fingerprint);
    QDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("fingerprint"))->text(), fingerprint);
    dialog->findChild<QPushButton*>(QStringLiteral("acceptHostKey"))->click();
    ASSERT_TRUE(testenv::waitFor(accepted));
    EXPECT_TRUE(accepted.result());

    const auto declined = prompt.approve(QStringLiteral("203.0.113.5"), fingerprint);
    ASSERT_TRUE(openDialog());
    openDialog()->reject();
    ASSERT_TRUE(testenv::waitFor(declined));
    EXPECT_FALSE(declined.result());
    DialogHostKeyApproval windowless([] { return nullptr; });
    EXPECT_FALSE(get(windowless.approve(QStringLiteral("a"), fingerprint)));
}

TEST_F(ServerViewsTest, TheGridFollowsTheTableAndKeepsWholeColumns)
{
    ServerManagementPage page(ctx());
    page.resize(512, 600);
    page.show();
    for (int i = 0; i < 3; ++i)
        saveServer(QStringLiteral("server %1").arg(i), QStringLiteral("10.0.0.%1").arg(i));
    auto* list = qobject_cast<ServerListView*>(page.currentView());
    ASSERT_TRUE(list);
    ASSERT_TRUE(testenv::waitUntil([&] { return list->model()->rowCount() == 3; }));
    EXPECT_TRUE(testenv::waitUntil([&] { return list->model()->server(0).country == QStringLiteral("US"); }));
    settle();
    const auto rect = [&](int row) { return list->grid()->visualRect(list->model()->index(row)); };
    EXPECT_EQ(rect(0).top(), rect(1).top()) << "480 available: two columns";
    EXPECT_GT(rect(2).top(), rect(0).top());
    EXPECT_GE(rect(1).left() - rect(0).left(), 230);
    page.resize(271, 600);  // 239 available: still one column
    settle();
    EXPECT_GT(rect(1).top(), rect(0).top());
    page.resize(752, 600);  // 720: three
    settle();
    EXPECT_EQ(rect(0).top(), rect(2).top());

    page.showSegment(ServerScreenSegment::keys);
    EXPECT_NE(qobject_cast<SshKeyListView*>(page.currentView()), nullptr);
    get(storage->addCommonKey({QStringLiteral("team"), QString(), QStringLiteral("K"), QString(), QString()}));
    ASSERT_TRUE(testenv::waitUntil([&] { return page.findChild<QFrame*>(QStringLiteral("sshKeyCard")) != nullptr; }));
    EXPECT_EQ(page.findChild<QFrame*>(QStringLiteral("sshKeyCard"))->findChildren<QLabel*>().size(), 1) << "an empty remark shows no line";
}

TEST_F(ServerViewsTest, AHeldPressOnACardOpensItsMenuAndNotTheServerPage)
{
    ServerListView list(ctx());
    list.resize(512, 400);
    list.show();
    saveServer(QStringLiteral("held"), QStringLiteral("10.0.0.1"));
    ASSERT_TRUE(testenv::waitUntil([&] { return list.model()->rowCount() == 1; }));
    ServerCard card(ctx(), list.model()->server(0), nullptr);
    card.resize(290, 174);
    card.show();
    settle();
    const QPoint onGridCard = list.grid()->visualRect(list.model()->index(0)).center();
    struct Case {
        const char* name;
        QWidget* target;
        QPoint at;
    };
    const Case cases[] = {{"a card of the grid", list.grid()->viewport(), onGridCard}, {"the server page's card", &card, QPoint(40, 30)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTest::mousePress(c.target, Qt::LeftButton, {}, c.at);
        QTest::qWait(QGuiApplication::styleHints()->mousePressAndHoldInterval() + 150);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QStringList items;
        for (const QAction* action : menu->actions())
            items << (action->isSeparator() ? QStringLiteral("-") : action->text());
        EXPECT_EQ(items, (QStringList{"Edit", "-", "Delete"}));
        QTest::mouseRelease(c.target, Qt::LeftButton, {}, c.at);
        menu->close();
        settle();
        EXPECT_TRUE(navigator.pages.empty()) << "the held press is no tap";
    }
    QTest::mouseClick(list.grid()->viewport(), Qt::LeftButton, {}, onGridCard);
    settle();
    ASSERT_EQ(navigator.pages.size(), 1u) << "a short press opens the server page";
    EXPECT_NE(qobject_cast<ServerDetailPage*>(navigator.pages.back()), nullptr);
}

}  // namespace
}  // namespace kaliro::servers::testing
