#include "app/base/views/result_form.h"

#include "app/base/error.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace kaliro {

FormSaveAction resultFormSave(std::function<std::optional<QVariant>()> build, std::function<QFuture<void>(const QVariant&)> write)
{
    auto writing = std::make_shared<bool>(false);
    return [build = std::move(build), write = std::move(write), writing](QWidget* context, const FormCloser& close) {
        if (*writing)
            return;
        std::optional<QVariant> result = build();
        if (!result)
            return;
        close.showError({});
        if (!write) {
            close(std::move(result));
            return;
        }
        QFuture<void> stored;
        try {
            stored = write(*result);
        } catch (...) {
            close.showError(errorText(std::current_exception()));
            return;
        }
        *writing = true;
        // Watched from the dialog or page itself: gone with it, it reports to nobody.
        auto* watcher = new QFutureWatcher<void>(context);
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, writing, close, value = *result] {
            *writing = false;
            watcher->deleteLater();
            QFuture<void> done = watcher->future();
            try {
                done.waitForFinished();
            } catch (...) {
                close.showError(errorText(std::current_exception()));
                return;
            }
            // A write abandoned without an outcome (a cancelled future) stored nothing
            // that is known: the form stays open for another Save.
            if (!done.isCanceled())
                close(value);
        });
        watcher->setFuture(stored);
    };
}

}  // namespace kaliro
