/*
 * Lays out the download connection's fields inside a frame, with the transport and security forms
 * nested below address and port.
 */
#include "app/nodes/editor/views/download_settings_form.h"

#include "app/nodes/editor/download_settings_fields.h"
#include "app/nodes/editor/views/security_choice_form.h"
#include "app/nodes/editor/views/split_http_form.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace kaliro::nodes::editor {

DownloadSettingsForm::DownloadSettingsForm(DownloadSettingsFields& fields, QWidget* parent) : FormPart(parent)
{
    auto* frame = new QFrame(this);
    frame->setProperty("outlined", true);
    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(10, 10, 10, 10);
    auto* content = new FormGroup(frame);
    body()->addWidget(frame);
    // The empty prefix passes error keys through unchanged, so "Address" reaches the field inside
    // the frame.
    addPart(inner, QString(), content);

    auto* title = new QLabel(QStringLiteral("Download Settings"), content);
    title->setProperty("textStyle", "title");
    content->body()->addWidget(title);
    content->addText(content->body(), QStringLiteral("Address"), fields.address);
    content->addText(content->body(), QStringLiteral("Port"), fields.port, {.numeric = true});
    // Errors for this part carry the prefix: "xhttp.Host" is looked up in the nested form as
    // "Host". The security form below has no prefix and shares its keys with Address and Port.
    content->addPart(content->body(), QStringLiteral("xhttp"), new SplitHttpForm(fields.xhttp(), content));
    content->addPart(content->body(), QString(),
                     new SecurityChoiceForm(fields.security(), QStringLiteral("Download Security"), content));
}

}  // namespace kaliro::nodes::editor
