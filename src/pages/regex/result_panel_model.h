#pragma once
// The match list of the regex page as a model: cells are read from the regex object when the view
// shows them, so a run with a hundred thousand matches lists at once.
#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

#include "regex/regex_object.h"

namespace regex {

class ResultModel : public QAbstractTableModel {
 public:
  explicit ResultModel(QObject* parent = nullptr);

  // No rows and only the columns "序号" and "匹配文本"; the regex object is not read any more.
  void clear_to_two_columns();
  // Lists the matches of `re` with one column "子匹配文本" + j per group.
  void show_matches(const RegexObject* re);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  QString cell(int row, int column) const;

  const RegexObject* re_ = nullptr;
  // Cells of long matches as shown (cut short), so a repaint does not convert megabytes again.
  mutable QHash<quint64, QString> long_cells_;
  int rows_ = 0;
  QStringList headers_;
};

}  // namespace regex
