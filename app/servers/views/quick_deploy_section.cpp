/*
 * Shows deployment presets as cards and carries a tapped one through confirmation, deployment and
 * the report of its result. The section lays out the cards by window width and passes the chosen
 * preset to the confirmation, whose content holds the REALITY form for presets other than dual
 * core. That form's checks decide whether the confirmation may finish, and the checked values
 * travel back inside a copy of the preset. The deployment then runs through the tracker, which
 * also drives the section's spinner. The steps after confirmation hang on the application object,
 * not on the widgets, so they don't depend on the section staying open.
 */
#include "app/servers/views/quick_deploy_section.h"

#include "app/base/error.h"
#include "app/base/flow.h"
#include "app/base/futures.h"
#include "app/base/task.h"
#include "app/base/localization.h"
#include "app/base/notifier.h"
#include "app/base/views/busy_spinner.h"
#include "app/base/views/dialog_buttons.h"
#include "app/nodes/views/node_flag.h"
#include "app/servers/deployment.h"
#include "app/servers/deployment_tracker.h"
#include "app/servers/server_calls.h"
#include "app/servers/views/form_fields.h"
#include "app/servers/views/server_view_context.h"

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>

namespace kaliro::servers {

namespace {

QString pleaseEnter() { return QStringLiteral("请输入"); }

// Plain text keeps preset texts and server data from being read as markup. The style is set only
// when given, so a plain label has no textStyle property.
QLabel* wrapped(const QString& text, QWidget* parent, const char* style = nullptr)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    if (style)
        label->setProperty("textStyle", QLatin1String(style));
    return label;
}

// A preset's card: name and short description (three lines at most).
class PresetCard : public QFrame {
public:
    PresetCard(const DeployPreset& preset, std::function<void()> onTap, QWidget* parent) : QFrame(parent), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("presetCard"));
        setProperty("outlined", true);
        setCursor(Qt::PointingHandCursor);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(8);
        auto* name = wrapped(preset.name, this, "cardTitle");
        column->addWidget(name);
        m_description = wrapped(preset.shortDescription, this, "secondary");
        m_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        column->addWidget(m_description, 1);
        m_text = preset.shortDescription;
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The tap counts on release and only inside the card, so dragging off the card before
        // letting go cancels it.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QFrame::resizeEvent(event);
        // Three lines at most, the last cut with an ellipsis.
        const int width = std::max(10, m_description->width());
        // The layout starts from the full text, not from the label's, which may already be cut
        // from an earlier, narrower size.
        QTextLayout layout(m_text, m_description->font());
        layout.beginLayout();
        QStringList lines;
        int rest = 0;
        // createLine() places the next line after the text taken so far, so setLineWidth() must
        // come first in the body: it decides where the line breaks and thus what textStart() and
        // textLength() return. The loop ends when the text runs out or three lines are taken.
        for (QTextLine line = layout.createLine(); line.isValid() && lines.size() < 3; line = layout.createLine()) {
            line.setLineWidth(width);
            rest = line.textStart() + line.textLength();
            lines.append(m_text.mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
        // Text is left over, so the last line is joined with all of it and then elided to the
        // width. If the third line covers characters 40 to 54 of 70, rest is 55, and characters 40
        // to 69 are elided as one line.
        if (rest < m_text.size() && !lines.isEmpty())
            lines.back() = QFontMetrics(m_description->font()).elidedText(lines.back() + m_text.mid(rest), Qt::ElideRight, width);
        // The breaks are written into the text, so the label shows the lines measured here.
        m_description->setText(lines.join(QLatin1Char('\n')));
    }

private:
    std::function<void()> m_onTap;
    QLabel* m_description;
    // The full description; the label itself holds only what fits.
    QString m_text;
};

}  // namespace

// Both ranges include their lower bound and exclude the upper one, so fractional widths leave no
// gap: 839.5 is still medium and 840 is expanded.
bool isMediumWidth(double w) { return w >= 600 && w < 840; }
bool isExpandedWidth(double w) { return w >= 840 && w < 1200; }

int presetGridColumns(double w)
{
    if (w < 600)
        return 2;
    if (isMediumWidth(w))
        return 3;
    if (isExpandedWidth(w))
        return 4;
    return 5;
}

// The form keeps a reference to the context, which must therefore outlive it. The results area
// starts hidden and is first shown by a scan or by results handed to showResults().
RealityDeployForm::RealityDeployForm(const ServerViewContext& context, QString serverAddress, QWidget* parent)
    : QWidget(parent), m_context(context), m_address(std::move(serverAddress))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(wrapped(
        QStringLiteral("将生成以下节点：\n• Reality/XHTTP packet-up\n• Reality/XHTTP stream-one\n• Reality/XHTTP stream-up"), this));
    column->addWidget(
        wrapped(QStringLiteral("如果你提供了CDN域名，还会生成以下节点：\n• TLS/XHTTP(CDN) packet-up\n• TLS/XHTTP(CDN) stream-one\n"
                               "• TLS/XHTTP(CDN) stream-up\n• TLS/XHTTP(CDN)上行 Reality下行"),
                this));
    m_target = new FormField(QStringLiteral("目标网站"), newLineEdit(QStringLiteral("targetSite")), this);
    column->addWidget(m_target);
    auto* scan = new QPushButton(QStringLiteral("运行RealiTLScanner"), this);
    scan->setObjectName(QStringLiteral("runScanner"));
    connect(scan, &QPushButton::clicked, this, &RealityDeployForm::runScanner);
    m_scanButton = scan;
    column->addWidget(scan, 0, Qt::AlignLeft);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(300);
    auto* holder = new QWidget(scroll);
    m_results = new QVBoxLayout(holder);
    m_results->setContentsMargins(0, 0, 0, 0);
    m_results->setSpacing(4);
    scroll->setWidget(holder);
    m_resultsArea = scroll;
    scroll->hide();
    column->addWidget(scroll);
    auto* port = newLineEdit(QStringLiteral("xhttpPort"));
    // This only hints at a digit keyboard and does not restrict what can be typed, so check()
    // still has to parse the text.
    port->setInputMethodHints(Qt::ImhDigitsOnly);
    port->setText(QStringLiteral("80"));
    m_port = new FormField(QStringLiteral("XHTTP Port"), port, this);
    column->addWidget(m_port);
    auto* path = newLineEdit(QStringLiteral("xhttpPath"));
    path->setText(QStringLiteral("/"));
    m_path = new FormField(QStringLiteral("XHTTP Path"), path, this);
    column->addWidget(m_path);
    m_cdn = new FormField(QStringLiteral("CDN 域名"), newLineEdit(QStringLiteral("cdnDomain")), this);
    m_cdn->setNote(QStringLiteral("如果为空，XHTTP入站将只监听localhost（以接受从443REALITY端口回退来的流量）。不为空的话，XHTTP入站将监听0"
                                  ".0.0.0（以接受CDN转发来的请求。）\n"
                                  "CDN的SSL/TLS加密需设置为灵活（即CDN与代理服务器间不加密）。"));
    column->addWidget(m_cdn);
}

std::optional<RealityParams> RealityDeployForm::check()
{
    bool ok = true;
    // Each call sets or clears its own field's error and can only turn ok from true to false. All
    // three fields are checked before the result is used, so the user sees every empty one at
    // once, and errors from an earlier attempt disappear once filled in.
    auto required = [&](FormField* field, const QString& message) {
        const bool empty = field->text().isEmpty();
        field->setError(empty ? message : QString());
        ok = ok && !empty;
    };
    required(m_target, QStringLiteral("请输入目标网站"));
    required(m_port, pleaseEnter());
    required(m_path, pleaseEnter());
    if (!ok)
        return std::nullopt;
    RealityParams params;
    params.targetSite = m_target->text();
    bool number = false;
    const int port = m_port->text().toInt(&number, 10);
    // Text that does not parse as a decimal int gives port 0; the emptiness check above does not
    // catch it.
    params.xhttpPort = number ? port : 0;
    params.xhttpPath = m_path->text();
    // An empty domain leaves cdnDomain as it was constructed, which tells it apart from a domain
    // that was entered.
    if (!m_cdn->text().isEmpty())
        params.cdnDomain = m_cdn->text();
    return params;
}

void RealityDeployForm::runScanner()
{
    // One scan at a time: the flag stops calls made directly to this method, while hiding the
    // button stops clicks.
    if (m_scanning)
        return;
    m_scanning = true;
    m_scanButton->hide();
    // takeAt() hands over the layout item, and deleting the item does not delete its widget, so
    // both are deleted, the widget first because it is reached through the item.
    while (QLayoutItem* item = m_results->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Created without a parent; adding it to the results layout gives it to the widget that holds
    // the results.
    auto* waiting = new QWidget;
    auto* row = new QHBoxLayout(waiting);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new BusySpinner(16, waiting));
    row->addWidget(wrapped(QStringLiteral("扫描中... （最多用时1分钟）"), waiting), 1);
    m_results->addWidget(waiting);
    m_resultsArea->show();
    QPointer<RealityDeployForm> self(this);
    whenFinished(m_context.calls->runRealiScanner(m_address), this, [self, waiting](Outcome<QList<zuel::api::RealiScannerResult>> scanned) {
        // The waiting row goes and the button returns before the outcome is looked at, so a failed
        // scan can be started again.
        delete waiting;
        self->m_scanning = false;
        self->m_scanButton->show();
        if (!scanned.ok()) {
            showSnackbar(errorText(scanned.error));
            return;
        }
        QList<QPair<QString, QString>> results;
        for (const auto& r : *scanned.value)
            results.append({QString::fromStdString(r.ip()), QString::fromStdString(r.domain())});
        self->showResults(results);
    });
}

void RealityDeployForm::showResults(const QList<QPair<QString, QString>>& ipAndDomain)
{
    while (QLayoutItem* item = m_results->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // No results hide the whole area instead of leaving an empty box.
    m_resultsArea->setVisible(!ipAndDomain.isEmpty());
    for (const auto& [ip, domain] : ipAndDomain) {
        auto* line = new QPushButton(ip + QStringLiteral(" - ") + domain);
        line->setObjectName(QStringLiteral("scanResult"));
        line->setFlat(true);
        line->setStyleSheet(QStringLiteral("text-align: left;"));
        line->setIconSize(QSize(24, 24));
        // A click copies the domain into the target field without a leading wildcard:
        // "*.example.com" becomes "example.com". The domain is captured by copy because the click
        // comes long after the loop's reference has ended.
        connect(line, &QPushButton::clicked, this,
                [this, domain = domain] { m_target->setText(domain.startsWith(QLatin1String("*.")) ? domain.mid(2) : domain); });
        m_results->addWidget(line);
        zuel::api::GeoIPRequest request;
        request.add_ips(ip.toStdString());
        // A new scan or new results delete these lines, possibly while the lookup is still
        // running, so the reply checks that its line still exists.
        QPointer<QPushButton> guard(line);
        whenFinished(m_context.calls->api().geoIP(request), line, [guard](Outcome<zuel::api::GeoIPResponse> reply) {
            // The flag is only decoration: a failed or empty reply, or a country without a flag
            // code, leaves the line without an icon but still usable.
            if (!guard || !reply.ok() || reply.value->countries_size() == 0)
                return;
            const QString country = QString::fromStdString(reply.value->countries(0));
            if (!nodes::flagCode(country))
                return;
            // One cache, made on first use, serves the lines of all scans.
            static nodes::NodeFlagCache flags{QColor(Qt::lightGray)};
            guard->setIcon(QIcon(flags.flag(country, QSize(24, 24), guard->devicePixelRatioF())));
        });
    }
}

DeployConfirmContent::DeployConfirmContent(const ServerViewContext& context, const DeployPreset& preset, const QString& serverAddress,
                                           QWidget* parent)
    : QWidget(parent), m_preset(preset)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(wrapped(preset.name, this, "title"));
    column->addSpacing(16);
    column->addWidget(wrapped(preset.longDescription, this));
    column->addSpacing(10);
    // m_reality stays null for dual core, and confirmed() relies on that to tell the two cases
    // apart.
    if (preset.kind == PresetKind::dualCore) {
        for (const QString& label : dualCoreInboundLabels())
            column->addWidget(wrapped(QStringLiteral("• ") + label, this));
    } else {
        m_reality = new RealityDeployForm(context, serverAddress, this);
        column->addWidget(m_reality);
    }
    column->addStretch();
}

// Though const, this runs the form's checks and so updates the error messages shown. The
// parameters go into a copy, leaving the stored preset unchanged for another attempt.
std::optional<DeployPreset> DeployConfirmContent::confirmed() const
{
    if (!m_reality)
        return m_preset;
    const std::optional<RealityParams> params = m_reality->check();
    if (!params)
        return std::nullopt;
    DeployPreset preset = m_preset;
    preset.reality = *params;
    return preset;
}

QFuture<std::optional<DeployPreset>> confirmDeployment(const ServerViewContext& context, const DeployPreset& preset,
                                                       const QString& serverAddress)
{
    Completer<std::optional<DeployPreset>> done;
    // The flag is shared because finish is copied into several handlers, and all copies must see
    // that an answer was given. The first answer wins and later ones are dropped.
    auto settled = std::make_shared<bool>(false);
    auto finish = [done, settled](std::optional<DeployPreset> result) {
        if (*settled)
            return;
        *settled = true;
        done.succeed(std::move(result));
    };
    // Exactly 600 still gives a page, and so does a context without a known width.
    const bool dialog = context.host.layout && context.host.layout->width && *context.host.layout->width > 600;
    auto* content = new DeployConfirmContent(context, preset, serverAddress);
    if (dialog) {
        auto* box = new QDialog(context.host.window);
        box->setObjectName(QStringLiteral("deployConfirmDialog"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(24, 24, 24, 24);
        auto* scroll = new QScrollArea(box);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        content->setFixedWidth(500);
        scroll->setWidget(content);
        // Room for the vertical scroll bar is added to the content's fixed 500, so that the bar
        // does not cover the content or force sideways scrolling.
        scroll->setMinimumWidth(500 + scroll->verticalScrollBar()->sizeHint().width());
        column->addWidget(scroll, 1);
        auto* close = new QPushButton(tr2(QStringLiteral("Close"), QStringLiteral("关闭")), box);
        auto* deploy = new QPushButton(tr2(QStringLiteral("Deploy"), QStringLiteral("部署")), box);
        deploy->setObjectName(QStringLiteral("deploy"));
        deploy->setDefault(true);
        column->addLayout(newDialogButtonRow(close, deploy));
        QObject::connect(close, &QPushButton::clicked, box, &QDialog::reject);
        QObject::connect(deploy, &QPushButton::clicked, box, [box, content, finish] {
            // When the checks fail nothing is settled and the dialog stays open with the field
            // errors showing.
            if (std::optional<DeployPreset> chosen = content->confirmed()) {
                // The choice must be settled before accept(): that emits finished, whose handler
                // answers with no preset. In the other order that empty answer would win and the
                // deployment would be lost.
                finish(std::move(chosen));
                box->accept();
            }
        });
        QObject::connect(box, &QDialog::finished, box, [finish] { finish(std::nullopt); });
        // Starts 200 taller than the hint, up to 640: a hint of 300 gives 500, and one of 500
        // gives 640.
        box->resize(box->sizeHint().width(), std::min(640, box->sizeHint().height() + 200));
        box->open();
        return done.future();
    }
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("deployConfirmPage"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    auto* close = new QPushButton(tr2(QStringLiteral("Close"), QStringLiteral("关闭")), page);
    auto* deploy = new QPushButton(tr2(QStringLiteral("Deploy"), QStringLiteral("部署")), page);
    deploy->setObjectName(QStringLiteral("deploy"));
    bar->addStretch();
    bar->addWidget(deploy);
    bar->addWidget(close);
    column->addLayout(bar);
    auto* scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* holder = new QWidget(scroll);
    auto* margin = new QVBoxLayout(holder);
    margin->setContentsMargins(24, 24, 24, 24);
    margin->addWidget(content);
    scroll->setWidget(holder);
    column->addWidget(scroll, 1);
    PageNavigator* navigator = context.host.navigator;
    // The handlers outlive this call and settling the answer may run other code, so the page is
    // checked again before it is removed.
    QPointer<QWidget> guard(page);
    QObject::connect(close, &QPushButton::clicked, page, [navigator, guard, finish] {
        finish(std::nullopt);
        if (guard && navigator)
            navigator->removePage(guard);
    });
    QObject::connect(deploy, &QPushButton::clicked, page, [navigator, guard, content, finish] {
        if (std::optional<DeployPreset> chosen = content->confirmed()) {
            // As in the dialog, the choice is settled before the page is removed, since destroying
            // the page answers with no preset.
            finish(std::move(chosen));
            if (guard && navigator)
                navigator->removePage(guard);
        }
    });
    // A page destroyed without either button being used still settles the future; after a button
    // this does nothing.
    QObject::connect(page, &QObject::destroyed, [finish] { finish(std::nullopt); });
    if (navigator)
        navigator->pushPage(page);
    else
        page->show();
    return done.future();
}

QuickDeploySection::QuickDeploySection(const ServerViewContext& context, store::SshServer server, QWidget* parent)
    : QWidget(parent), m_context(context), m_server(std::move(server)), m_presets{dualCoreFourProtocolPreset(), realityXhttpPreset()}
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(16);
    auto* title = new QHBoxLayout;
    title->setSpacing(10);
    title->addWidget(wrapped(tr2(QStringLiteral("Quick Deploy"), QStringLiteral("快捷部署")), this, "cardTitle"));
    m_busy = new BusySpinner(12, this);
    title->addWidget(m_busy);
    title->addStretch();
    column->addLayout(title);
    m_grid = new QGridLayout;
    m_grid->setSpacing(10);
    column->addLayout(m_grid);
    column->addStretch();
    // The cards are children of the section from the start but enter the grid only in
    // layOutCards(), at the first resize. Each handler holds its own copy of the preset.
    for (const DeployPreset& preset : m_presets)
        m_cards.append(new PresetCard(
            preset, [this, preset] { deploy(preset); }, this));
    if (m_context.tracker)
        connect(m_context.tracker, &DeploymentTracker::changed, this, &QuickDeploySection::followTracker);
    // Sets the spinner's first state, since a deployment of this server may already be running
    // when the section is made.
    followTracker();
}

// Compares by this server's id, so deployments to other servers leave the spinner hidden. Without
// a tracker it stays hidden.
void QuickDeploySection::followTracker() { m_busy->setVisible(m_context.tracker && m_context.tracker->isDeploying(m_server.id)); }

void QuickDeploySection::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOutCards();
}

void QuickDeploySection::layOutCards()
{
    // Equal columns filling the width inside the margins; a placeholder holds each
    // column without a card, so that two presets still take two of five columns.
    const double windowWidth = m_context.host.layout && m_context.host.layout->width ? *m_context.host.layout->width : double(width());
    // The window's width decides the columns, not the section's own, which is used only when the
    // window's is not known.
    const int columns = presetGridColumns(windowWidth);
    // Most resizes keep the column count and need no rebuilding, as the stretches adapt the
    // widths. m_columns starts at 0, which no width gives, so the first call does build the grid.
    if (columns == m_columns)
        return;
    m_columns = columns;
    const int tileHeight = columns == 5 ? 150 : 120;
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        // Cards are kept and placed again, while placeholders are deleted here and made anew below
        // for the new count.
        if (!m_cards.contains(item->widget()))
            delete item->widget();
        delete item;
    }
    // Runs over the largest possible count, because the grid remembers stretches: going from 5
    // columns to 3 must set columns 3 and 4 back to 0, or they would keep their share of the
    // width.
    for (int c = 0; c < 5; ++c)
        m_grid->setColumnStretch(c, c < columns ? 1 : 0);
    // Two cards in five columns give cells 0 to 4, all in row 0, with placeholders in cells 2 to
    // 4. With more cards than columns, the row i / columns grows and no placeholders are made.
    for (int i = 0; i < std::max<int>(columns, int(m_cards.size())); ++i) {
        QWidget* cell = i < m_cards.size() ? m_cards[i] : new QWidget(this);
        cell->setMinimumWidth(0);
        // Ignored makes the grid disregard the cells' width hints, so a long preset name cannot
        // widen its column.
        cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        cell->setFixedHeight(tileHeight);
        m_grid->addWidget(cell, i / columns, i % columns);
    }
}

void QuickDeploySection::deploy(const DeployPreset& preset)
{
    // This is the address of the context the section refers to, not of a member, so it does not
    // dangle when the section goes, provided the context itself lives on. The server is copied for
    // the same reason.
    const ServerViewContext* ctx = &m_context;
    const store::SshServer server = m_server;
    flow(QCoreApplication::instance(), confirmDeployment(m_context, preset, server.address))
        .then([ctx, server](std::optional<DeployPreset> chosen) -> QFuture<QList<store::OutboundHandler>> {
            // Closing the confirmation ends the chain here as a failure without text, and no
            // deployer is made.
            if (!chosen)
                return failedFuture<QList<store::OutboundHandler>>(TaskFailure(QString(), true));
            // Owned by the application, so that closing the page does not delete it in the middle
            // of a deployment.
            auto* deployer = new Deployer(*ctx->calls, systemRandom(), QCoreApplication::instance());
            const DeployPreset picked = *chosen;
            QFuture<QList<store::OutboundHandler>> nodes =
                ctx->tracker->deploy(server, [deployer, server, picked] { return deployer->deploy(server, picked); });
            Completer<QList<store::OutboundHandler>> added;
            onceFinished(nodes, QCoreApplication::instance(), [ctx, server, picked, deployer, added](QFuture<QList<store::OutboundHandler>> finished) {
                // Released before the outcome is examined, so success, failure and cancellation
                // all pass through it.
                deployer->deleteLater();
                std::optional<Outcome<QList<store::OutboundHandler>>> outcome = finishedOutcome(std::move(finished));
                if (!outcome)
                    return;  // cancelled: so is what waits on it
                // The error is passed on to the chain, whose failure handler shows the message;
                // nothing is shown here, so it appears once.
                if (!outcome->ok())
                    return added.fail(outcome->error);
                const QList<store::OutboundHandler>& made = *outcome->value;
                // The new nodes are handed over before success is announced.
                if (ctx->addNodes)
                    ctx->addNodes(made, QStringLiteral("default"));
                showSnackbar(tr2(picked.name + QStringLiteral(" on Server-") + server.name + QStringLiteral(" succeeded"),
                                 QStringLiteral("服务器") + server.name + QLatin1Char(' ') + picked.name + QStringLiteral(" 部署成功")));
                added.succeed(made);
            });
            return added.future();
        })
        .onFailure([](const std::exception_ptr& error) {
            // A cancelled run ends quietly; other failures reach the user as a message.
            if (TaskFailure::isCancellation(error))
                return;
            showSnackbar(tr2(QStringLiteral("Failed to deploy: "), QStringLiteral("部署失败: ")) + errorText(error));
        });
}

}  // namespace kaliro::servers
