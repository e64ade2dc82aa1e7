#pragma once

#include <QWidget>

#include <google/protobuf/repeated_ptr_field.h>

#include <string>

#include <functional>

class QLineEdit;
class QHBoxLayout;
class QVBoxLayout;

namespace kaliro::routing {

// What the four condition editors share: a column of sections whose chip rows are
// redrawn from the rule after every change, and the change callback the owner gave.
class ConditionEditorBase : public QWidget {
public:
    ConditionEditorBase(std::function<void()> onChanged, QWidget* parent);

    // Empties every chip row and lets fillChips draw them from the rule again (after
    // the owner changed the rule itself).
    void redraw();

protected:
    // A widget of a chip row with this property set (an add button at the row's end)
    // is taken out of the row but not deleted when it is redrawn.
    static const char kKeptOnRedraw[];

    // A wrapping row of chips that redraw() empties and fills again.
    QWidget* addChipRow();
    // A text field with a label and the add button after it, on one row.
    QHBoxLayout* addInputRow(QLineEdit* field, const std::function<void()>& add);
    // A chip per text of `list`, an entry chip or a set chip, whose removal takes the
    // first equal text out of the list and reports the change.
    enum class ChipKind { entry, set };
    void addListChips(QWidget* row, google::protobuf::RepeatedPtrField<std::string>& list, ChipKind kind);
    // After a change of the rule's lists: redraw, then tell the owner.
    void changedNow();
    virtual void fillChips() = 0;

    QVBoxLayout* m_column;

private:
    std::function<void()> m_onChanged;
    QList<QWidget*> m_chipRows;
};

}  // namespace kaliro::routing
