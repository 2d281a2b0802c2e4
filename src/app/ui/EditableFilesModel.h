#pragma once
// lvFiles' model with the "Nzb Name" cell open to an administrator's in-place edit: the edited
// text goes to `titleEdited`, which decides what the row shows afterwards.
#include "index/ui/FilesModel.h"

#include <functional>
#include <string>

namespace quillon {

class EditableFilesModel final : public FilesModel {
public:
    using FilesModel::FilesModel;

    // Whether titles can be edited (administrators only).
    std::function<bool()> editable;
    // The end of an edit of row `row`: the new text as UTF-8 bytes.
    std::function<void(std::size_t row, const std::string& text)> titleEdited;

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags base = FilesModel::flags(index);
        if (index.isValid() && index.column() == 0 && editable && editable())
            base |= Qt::ItemIsEditable;
        return base;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        return FilesModel::data(index, role == Qt::EditRole ? Qt::DisplayRole : role);
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || index.column() != 0 || role != Qt::EditRole || !titleEdited)
            return false;
        const QByteArray text = value.toString().toUtf8();
        titleEdited(static_cast<std::size_t>(index.row()),
            std::string(text.constData(), static_cast<std::size_t>(text.size())));
        return true;
    }
};

} // namespace quillon
