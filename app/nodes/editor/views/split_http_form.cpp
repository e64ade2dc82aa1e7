/*
 * Builds the SplitHTTP form and redoes two parts of it on demand. Picking a mode makes
 * showModeParts() replace the parts that depend on it, and the Xmux button makes showXmux() add or
 * delete that group. Each has its own slot layout, so new widgets land in the same place and not
 * at the form's end. The inputs work on the caller's SplitHttpFields, which must outlive the form.
 */
#include "app/nodes/editor/views/split_http_form.h"

#include "app/nodes/editor/download_settings_fields.h"
#include "app/nodes/editor/views/download_settings_form.h"
#include "app/nodes/editor/views/header_list_editor.h"
#include "app/nodes/editor/views/range_editor.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace kaliro::nodes::editor {

namespace {

// The drop-down's texts are made from this list, so an index means the same mode in both: 1 is
// packetUp.
const QList<SplitHttpMode> kModes{SplitHttpMode::autoMode, SplitHttpMode::packetUp, SplitHttpMode::streamOne,
                                  SplitHttpMode::streamUp};

}  // namespace

SplitHttpForm::SplitHttpForm(SplitHttpFields& fields, QWidget* parent)
    : FormPart(parent), m_fields(fields), m_xmuxSlot(nullptr), m_xmuxButton(new QPushButton(this))
{
    addText(body(), QStringLiteral("Host"), fields.host);
    addText(body(), QStringLiteral("Path"), fields.path);
    HeaderMap& headers = fields.headers;
    // The callbacks and both pointers refer into `fields` and copy nothing, so the next entries()
    // call sees each change.
    body()->addWidget(new HeaderListEditor(
        {.entries = [&headers] { return headers.entries(); },
         .rename = [&headers](qsizetype i, const QString& name) { headers.rename(i, name); },
         .setValue = [&headers](qsizetype i, const QString& value) { headers.setValue(i, value); },
         .remove = [&headers](qsizetype i) { headers.remove(i); },
         .addPending = [&fields] { fields.addPendingHeader(); },
         .pendingKey = &fields.pendingKey,
         .pendingValue = &fields.pendingValue},
        this));
    addPart(body(), QStringLiteral("xPaddingBytes"), new RangeEditor(fields.xPaddingBytes(), QStringLiteral("xPaddingBytes"), this));

    // A nested form leaves out Mode and the parts that hang on it.
    if (!fields.nested()) {
        QStringList texts;
        for (SplitHttpMode mode : kModes)
            texts.append(splitHttpModeText(mode));
        addChoice(body(), QStringLiteral("Mode"), texts, int(kModes.indexOf(fields.mode())), [this](int index) {
            // -1 is Qt's index for no selection; the mode and its parts then stay as they are.
            if (index < 0)
                return;
            m_fields.setMode(kModes.value(index));
            showModeParts();
        });
        m_modeSlot = new QVBoxLayout;
        body()->addLayout(m_modeSlot);
        showModeParts();
    }

    auto* xmuxRow = new QHBoxLayout;
    xmuxRow->addWidget(new QLabel(QStringLiteral("Xmux"), this));
    xmuxRow->addStretch(1);
    m_xmuxButton->setObjectName(QStringLiteral("xmuxButton"));
    m_xmuxButton->setProperty("variant", "text");
    connect(m_xmuxButton, &QPushButton::clicked, this, [this] {
        // The flag is kept in the fields, so a form built again over them opens in the same state.
        m_fields.xmuxShown = !m_fields.xmuxShown;
        showXmux();
    });
    xmuxRow->addWidget(m_xmuxButton);
    body()->addLayout(xmuxRow);
    // showXmux() adds its group to this slot, so the slot must exist before the call below.
    m_xmuxSlot = new QVBoxLayout;
    body()->addLayout(m_xmuxSlot);
    showXmux();
}

// The mode must be set before this runs, since the shows...() answers decide what the new group
// holds.
void SplitHttpForm::showModeParts()
{
    delete m_modeParts;
    auto* group = new FormGroup(this);
    m_modeParts = group;
    if (m_fields.showsPostRanges()) {
        group->addPart(group->body(), QStringLiteral("scMaxEachPostBytes"),
                       new RangeEditor(m_fields.scMaxEachPostBytes(), QStringLiteral("scMaxEachPostBytes"), group));
        group->addPart(group->body(), QStringLiteral("scMinPostsIntervalMs"),
                       new RangeEditor(m_fields.scMinPostsIntervalMs(), QStringLiteral("scMinPostsIntervalMs"), group));
    }
    if (m_fields.showsNoGRPCHeader())
        group->addSwitch(group->body(), QStringLiteral("noGRPCHeader"), m_fields.noGRPCHeader,
                         [this](bool on) { m_fields.noGRPCHeader = on; });
    if (m_fields.showsDownloadSettings())
        group->addPart(group->body(), QStringLiteral("download"), new DownloadSettingsForm(*m_fields.downloadSettings(), group));
    addPart(m_modeSlot, QString(), group);
}

// The button names what the next click does: it offers to hide while the group is shown and to
// show while it is not.
void SplitHttpForm::showXmux()
{
    // These two texts are the same in both languages.
    m_xmuxButton->setText(m_fields.xmuxShown ? QStringLiteral("隐藏") : QStringLiteral("显示"));
    delete m_xmux;
    // Needed for the early return below: a pointer left behind would be deleted again on the next
    // click.
    m_xmux = nullptr;
    if (!m_fields.xmuxShown)
        return;
    auto* group = new FormGroup(this);
    m_xmux = group;
    for (std::size_t i = 0; i < 5; ++i) {
        const QString title = SplitHttpFields::xmuxRangeTitles()[qsizetype(i)];
        // The title is both the heading and the error prefix, which tells the five "From" and "To"
        // pairs apart.
        group->addPart(group->body(), title, new RangeEditor(m_fields.xmuxRange(i), title, group));
    }
    group->addText(group->body(), QStringLiteral("hKeepAlivePeriod"), m_fields.hKeepAlivePeriod, {.numeric = true});
    addPart(m_xmuxSlot, QString(), group);
}

}  // namespace kaliro::nodes::editor
