#include "pages/regex/result_panel_model.h"

#include "codec/gbk_walk.h"
#include "codec/qt_text.h"

namespace regex {
namespace {

// A cell shows at most this many bytes of a match: a view cannot lay out megabytes in a row, and
// the user reads a match this long by copying it from the source text.
constexpr std::size_t kCellBytes = 4096;
// Long cells kept as shown, enough for a screenful of them.
constexpr qsizetype kLongCellsKept = 256;

}  // namespace

ResultModel::ResultModel(QObject* parent) : QAbstractTableModel(parent) {
  headers_ = {QStringLiteral("序号"), QStringLiteral("匹配文本"), QStringLiteral("子匹配文本1"),
              QStringLiteral("子匹配文本2")};
}

void ResultModel::clear_to_two_columns() {
  beginResetModel();
  long_cells_.clear();
  re_ = nullptr;
  rows_ = 0;
  headers_ = headers_.mid(0, 2);
  endResetModel();
}

void ResultModel::show_matches(const RegexObject* re) {
  beginResetModel();
  long_cells_.clear();
  re_ = re;
  rows_ = re ? re->match_count() : 0;
  headers_ = headers_.mid(0, 2);
  int groups = re ? re->group_count() : 0;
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
  if (index.column() == 0) return QString::number(index.row() + 1);
  return cell(index.row(), index.column());
}

QString ResultModel::cell(int row, int column) const {
  const quint64 key = (static_cast<quint64>(row) << 32) | static_cast<quint32>(column);
  if (auto at = long_cells_.constFind(key); at != long_cells_.constEnd()) return *at;
  const int k = row + 1;
  const Text value = column == 1 ? re_->match_value(k) : re_->submatch_value(k, column - 1);
  if (value.size() <= kCellBytes) return codec::to_qstring(value);
  std::size_t end = 0;
  codec::walk_to(value, end, kCellBytes);
  const QString shown = codec::to_qstring(value.substr(0, end)) + QStringLiteral("…");
  if (long_cells_.size() >= kLongCellsKept) long_cells_.clear();
  long_cells_.insert(key, shown);
  return shown;
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= headers_.size())
    return {};
  return headers_.at(section);
}

}  // namespace regex
