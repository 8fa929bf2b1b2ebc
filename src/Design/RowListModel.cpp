#include "RowListModel.h"

int RowListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(size()); }
