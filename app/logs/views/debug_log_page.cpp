/*
 * Builds the debug log settings page and runs its three jobs: storing the switch, copying the logs
 * to the download folder and uploading them. The constructor lays out the widgets, fills their
 * texts through relabel() and only then connects the clicks. Setting changes and uploads return
 * futures whose outcomes come back to the page as a snackbar, with failures also logged, while
 * saving runs straight through and reports exceptions. A counter of running uploads decides
 * whether the upload button or the spinner shows. The preference store is held by reference in the
 * switch's slot, so it must outlive the page.
 */
#include "app/logs/views/debug_log_page.h"

#include "app/base/app_logger.h"
#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/base/notifier.h"
#include "app/base/preference_store.h"
#include "app/base/views/busy_spinner.h"
#include "app/base/views/slot_guard.h"
#include "app/base/views/toggle_switch.h"
#include "app/logs/debug_log_export.h"
#include "app/logs/log_sharing.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kaliro::logs {
namespace {

using namespace std::chrono_literals;

// Creates the upload service on first use and registers it, so later calls get the same one. A
// service registered earlier through setLogUploadService() is used as it is.
LogUploadService& globalUploadService()
{
    if (!logUploadService())
        setLogUploadService(makeLogUploadService());
    return *logUploadService();
}

// Each outcome here is a finished upload call, not a failure; failures are worded in uploadLogs().
// The switch has no default, so a compiler can warn when a new result lacks a text.
QString uploadResultText(DebugUploadResult result)
{
    switch (result) {
    case DebugUploadResult::sent: return QStringLiteral("日志上传成功。谢谢您的反馈！");
    case DebugUploadResult::nothingToSend: return tr2(QStringLiteral("No debug logs to upload"), QStringLiteral("没有可上传的开发者日志"));
    case DebugUploadResult::tooLarge:
        return tr2(QStringLiteral("Debug logs are too large to upload"), QStringLiteral("开发者日志过大，无法上传"));
    }
    // Reached just for a value outside the enumerators, and gives an empty text.
    return {};
}

}  // namespace

DebugLogPage::DebugLogPage(PreferenceStore& prefs, DebugLogCore core, QWidget* appBar, QWidget* parent)
    : DebugLogPage(prefs, std::move(core), DebugLogActions{}, appBar, parent)
{}

DebugLogPage::DebugLogPage(PreferenceStore& prefs, DebugLogCore core, DebugLogActions actions, QWidget* appBar, QWidget* parent)
    : QWidget(parent), m_core(std::move(core)), m_actions(std::move(actions)), m_label(new QLabel(this)), m_switch(new ToggleSwitch(this)),
      m_explanation(new QLabel(this)), m_upload(new QPushButton(this)), m_spinner(new BusySpinner(12, this)), m_save(new QPushButton(this))
{
    // Fills the gap when the caller gave no service, as the shorter constructor does. The function
    // itself is stored, not its result, so no service is created until the first upload.
    if (!m_actions.uploadService)
        m_actions.uploadService = globalUploadService;
    setObjectName(QStringLiteral("debugLogPage"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    // A null app bar leaves the page starting with the body, since the page layout has no margins
    // of its own.
    if (appBar) {
        appBar->setParent(this);
        page->addWidget(appBar);
    }
    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(12);
    auto* row = new QHBoxLayout;
    m_label->setTextFormat(Qt::PlainText);
    row->addWidget(m_label, 1);
    m_switch->setObjectName(QStringLiteral("debugLogSwitch"));
    // Set before the click is connected below, so showing the stored value cannot start a settings
    // change.
    m_switch->setChecked(prefs.enableDebugLog());
    row->addWidget(m_switch);
    body->addLayout(row);
    m_explanation->setTextFormat(Qt::PlainText);
    m_explanation->setWordWrap(true);
    m_explanation->setProperty("textStyle", QStringLiteral("small"));
    body->addWidget(m_explanation);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_upload->setObjectName(QStringLiteral("uploadDebugLogs"));
    m_save->setObjectName(QStringLiteral("saveDebugLogs"));
    m_spinner->setFixedSize(12, 12);
    // Matches the starting count of zero uploads; showUploading() keeps the two in step
    // afterwards.
    m_spinner->hide();
    buttons->addWidget(m_upload);
    buttons->addWidget(m_spinner, 0, Qt::AlignVCenter);
    buttons->addWidget(m_save);
    buttons->addStretch(1);
    body->addLayout(buttons);
    page->addLayout(body);
    page->addStretch(1);
    relabel();
    // The new value is stored asynchronously. Success needs no message, and a failure is both
    // logged and shown.
    connect(m_switch, &ToggleSwitch::clicked, this, guardedSlot<bool>(this, [this, &prefs](bool value) {
                whenFinished(setEnableDebugLog(prefs, m_core, value), this, [](const Outcome<void>& outcome) {
                    if (outcome.ok())
                        return;
                    appLogger().error(QStringLiteral("setEnableDebugLog"), errorText(outcome.error));
                    showSnackbar(errorText(outcome.error));
                });
            }));
    connect(m_upload, &QPushButton::clicked, this, guardedSlot(this, [this] { uploadLogs(); }));
    connect(m_save, &QPushButton::clicked, this, guardedSlot(this, [this] { saveDebugLogsToDownloads(); }));
}

void DebugLogPage::saveDebugLogsToDownloads()
{
    try {
        // The namespace is spelled out because the member of the same name would otherwise hide
        // the free function that does the copying.
        const QString folder =
            logs::saveDebugLogsToDownloads(m_actions.downloadsDirectory(), m_core.debugLogsDirectory(), m_actions.runningCoreFiles());
        showSnackbar(QStringLiteral("开发者日志已保存至: ") + folder, 10s);
    } catch (const std::exception& error) {
        appLogger().error(QStringLiteral("saveDebugLogsToDownloads"), error);
        showSnackbar(tr2(QStringLiteral("Could not save the debug logs: "), QStringLiteral("无法保存开发者日志：")) +
                     QString::fromUtf8(error.what()));
    }
}

void DebugLogPage::uploadLogs()
{
    // The dialog comes before the counter is raised, so the spinner does not appear while the user
    // is still typing.
    const std::optional<QString> description =
        m_actions.askDescription(this, QStringLiteral("请描述您遇到的问题，如果您已于客服沟通，可以不填"));
    // A count instead of a flag, because uploads can overlap: with two running, the first to
    // finish brings it from 2 to 1 and the spinner stays, and the second brings it to 0 and the
    // button returns.
    ++m_uploads;
    showUploading();
    const QString reason = description && !description->isEmpty() ? *description : QStringLiteral("no reason provided");
    whenFinished(m_actions.uploadService().uploadDebugLogs(m_core.debugLogsDirectory(), reason), this,
                 [this](const Outcome<DebugUploadResult>& outcome) {
                     // Lowered before the outcome is looked at, so success and failure both
                     // release the spinner.
                     --m_uploads;
                     showUploading();
                     if (outcome.ok())
                         return void(showSnackbar(uploadResultText(*outcome.value)));
                     appLogger().error(QStringLiteral("uploadDebugLogs"), errorText(outcome.error));
                     showSnackbar(QStringLiteral("无法上传日志：") + errorText(outcome.error));
                 });
}

void DebugLogPage::showUploading()
{
    // The button stays pressable while an upload runs; the circle takes its place.
    m_upload->setVisible(m_uploads == 0);
    m_spinner->setVisible(m_uploads > 0);
}

void DebugLogPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Texts are set from code, so a language switch at run time reaches them just through this
    // call.
    if (event->type() == QEvent::LanguageChange)
        relabel();
}

void DebugLogPage::relabel()
{
    m_label->setText(tr2(QStringLiteral("Debug Log"), QStringLiteral("开发者日志")));
    m_explanation->setText(
        tr2(QStringLiteral(
                "If enabled, debug logs will be saved to device. Even enabled, we do not collect them automatically since these logs "
                "contain your network activities, including the websites and apps you use. You need to upload the logs by clicking "
                "the upload button or send the logs to us by Telegram or Email. We delete the logs immediately once we process them."),
            QStringLiteral("即使启用, 我们也不会主动收集它们，因为这些日志包含了您的网络活动, "
                           "比如使用了哪些应用和网站。你需要点击上传按钮或者将这些日志通过电报/"
                           "邮箱给我们。我们在处理完日志后会立刻删除日志。")));
    m_upload->setText(tr2(QStringLiteral("Upload"), QStringLiteral("上传")));
    m_save->setText(tr2(QStringLiteral("Save to Download"), QStringLiteral("保存至下载")));
}

}  // namespace kaliro::logs
