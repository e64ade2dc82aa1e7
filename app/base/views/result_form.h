#pragma once

#include "app/base/views/form_dialog.h"

#include <QFuture>
#include <QVariant>

#include <functional>
#include <optional>

namespace kaliro {

// The state of a form shown through showFormDialog: at Save it runs the form's checks,
// showing their messages under the fields, and gives the finished result, or none when
// a check failed.
template <typename T>
class ResultForm {
public:
    virtual ~ResultForm() = default;
    virtual std::optional<T> buildResult() = 0;
};

// Stores a finished result; the future fails with the error to show when it could not.
template <typename T>
using ResultWrite = std::function<QFuture<void>(const T&)>;

// The one Save of every form: build the result; none leaves the dialog or page open
// with the field messages. Without a write it closes with the result at once. With
// one it closes only once the write succeeded; a failed write keeps the form open with
// its input and shows the error above the actions. While the write runs, Save does
// nothing, so a double click stores once. A write still running when the user leaves
// the form finishes on its own; the dialog just is no longer there to close.
FormSaveAction resultFormSave(std::function<std::optional<QVariant>()> build, std::function<QFuture<void>(const QVariant&)> write = {});

// `form` must outlive the dialog's Save button, as a form inside the dialog does.
template <typename T>
FormSaveAction resultFormSave(ResultForm<T>& form, ResultWrite<T> write = {})
{
    auto build = [&form]() -> std::optional<QVariant> {
        std::optional<T> result = form.buildResult();
        if (!result)
            return std::nullopt;
        return QVariant::fromValue(std::move(*result));
    };
    if (!write)
        return resultFormSave(std::move(build));
    return resultFormSave(std::move(build), [write = std::move(write)](const QVariant& value) { return write(value.value<T>()); });
}

}  // namespace kaliro
