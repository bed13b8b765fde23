/*
 * Exposes a RegexObject's matches as a flat table: one row per match, column 0 the 1-based match
 * number, column 1 the match text and each later column one submatch. show_matches resets the
 * model onto a new object and rebuilds the headers from its group count, and clear_to_two_columns
 * drops the object. The pointer is stored, not owned, and data reads through it on every call, so
 * the object must stay alive until the next reset.
 */
#include "regex/result_panel_model.h"

#include "codec/qt_text.h"

namespace regex {

ResultModel::ResultModel(QObject* parent) : QAbstractTableModel(parent) {
  headers_ = {QStringLiteral("序号"), QStringLiteral("匹配文本"), QStringLiteral("子匹配文本1"),
              QStringLiteral("子匹配文本2")};
}

void ResultModel::clear_to_two_columns() {
  beginResetModel();
  re_ = nullptr;
  rows_ = 0;
  // Keeps only the number and match-text headers, dropping the submatch headers from the
  // constructor or from the last result.
  headers_ = headers_.mid(0, 2);
  endResetModel();
}

void ResultModel::show_matches(const RegexObject* re) {
  beginResetModel();
  re_ = re;
  rows_ = re ? re->match_count() : 0;
  headers_ = headers_.mid(0, 2);
  int groups = re ? re->group_count() : 0;
  // Example: a group count of 3 gives five headers, 序号, 匹配文本 and 子匹配文本1 to 子匹配文本3.
  for (int j = 1; j <= groups; ++j) headers_ << QStringLiteral("子匹配文本") + QString::number(j);
  endResetModel();
}

int ResultModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int ResultModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !re_ || index.row() >= rows_ || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
    return {};
  // Matches are numbered from 1, so row 0 asks the object for match 1.
  int k = index.row() + 1;
  if (index.column() == 0) return QString::number(k);
  if (index.column() == 1) return codec::to_qstring(re_->match_value(k));
  // Column 2 is submatch 1, column 3 submatch 2, and so on.
  return codec::to_qstring(re_->submatch_value(k, index.column() - 1));
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= headers_.size())
    return {};
  return headers_.at(section);
}

}  // namespace regex
