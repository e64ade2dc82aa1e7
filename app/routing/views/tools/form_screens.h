#pragma once

// Pictures of the routing page's tools: a widget in English and Chinese at 599 and
// 1000 wide; a form at 599 alone, as a narrow window's page shows it, at 1000 in its
// dialog over a window.

#include "app/base/views/form_dialog.h"
#include "app/base/views/screenshot_tool.h"

#include <QDialog>
#include <QFuture>
#include <QWidget>

#include <functional>
#include <memory>

namespace kaliro::routing {

template <typename T>
T finished(QFuture<T> future)
{
    waitUntil([&] { return future.isFinished(); });
    return future.result();
}

// Writes "<stem>-<look>.png" in `outDir` for every look: `make` gives a new widget for
// each, shown `height` high at the look's width (also set on `layout`), `prepare` acts
// on it once shown.
class LookShots {
public:
    LookShots(QString outDir, LayoutModel& layout) : m_outDir(std::move(outDir)), m_layout(layout) {}

    void shoot(const QString& stem, int height, const std::function<std::unique_ptr<QWidget>()>& make,
               const std::function<void(QWidget&)>& prepare = {}, std::initializer_list<ThemeMode> themes = {ThemeMode::light})
    {
        forEachLook(themes, {599, 1000}, [&](const ScreenLook& look) {
            m_layout.width = look.width;
            std::unique_ptr<QWidget> widget = make();
            widget->resize(look.width, height);
            widget->show();
            settleBeforeGrab(300);
            if (prepare)
                prepare(*widget);
            settleBeforeGrab(300);
            m_ok &= savePicture(widget->grab(), QStringLiteral("%1/%2-%3.png").arg(m_outDir, stem, look.name()));
        });
    }
    // Whether every picture was written.
    bool ok() const { return m_ok; }

private:
    QString m_outDir;
    LayoutModel& m_layout;
    bool m_ok = true;
};

// `make` gives a new form for each look and `title` its dialog's title (in the look's
// language), `prepare` fills it once shown; the picture is
// `height` high and written as "<stem>-<look>.png" in `outDir`. Whether every picture
// was written.
inline bool shootFormLooks(const QString& outDir, const QString& stem, const std::function<QString()>& title, int height,
                           const std::function<QWidget*()>& make, const std::function<void(QWidget&)>& prepare)
{
    bool ok = true;
    forEachLook({ThemeMode::light, ThemeMode::dark}, {599, 1000}, [&](const ScreenLook& look) {
        QWidget* form = make();
        QWidget window;
        window.resize(look.width, height + 160);
        LayoutModel layout{double(look.width)};
        std::unique_ptr<QWidget> page;
        if (look.width < 600) {
            page.reset(form);
            form->resize(look.width, height);
            form->show();
        } else {
            window.show();
            FormDialogRequest request;
            request.form = form;
            request.title = title();
            request.save = [](QWidget*, const FormCloser&) {};
            (void)showFormDialog({&window, &layout, nullptr}, std::move(request));
        }
        settleBeforeGrab(300);
        prepare(*form);
        settleBeforeGrab(400);
        QWidget* shown = page ? page.get() : static_cast<QWidget*>(window.findChild<QDialog*>());
        if (!page)
            shown->resize(shown->width(), height);
        settleBeforeGrab(200);
        ok &= savePicture(shown->grab(), QStringLiteral("%1/%2-%3.png").arg(outDir, stem, look.name()));
        if (!page)
            delete shown;
    });
    return ok;
}

}  // namespace kaliro::routing
