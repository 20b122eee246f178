#include "tools/script_grid.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableWidget>

namespace limnara {

namespace {

constexpr int kValueColumns = 5;

// The header shows the cells of the grid's row 0.
class FixedRowHeader : public QHeaderView {
 public:
  FixedRowHeader(QWidget* parent, int height) : QHeaderView(Qt::Horizontal, parent), height_(height) {
    setSectionsClickable(false);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Fixed);
  }

  QSize sizeHint() const override { return {QHeaderView::sizeHint().width(), height_}; }

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
    if (!rect.isValid()) return;
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = logicalIndex;
    option.text = model() ? model()->index(0, logicalIndex).data().toString() : QString();
    option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
  }

 private:
  int height_;
};

}  // namespace

void FixScriptHeaderRow(QTableWidget* grid, int rowHeight) {
  auto* header = new FixedRowHeader(grid, rowHeight);
  grid->setHorizontalHeader(header);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  header->show();
  grid->setRowHidden(0, true);
  QAbstractItemModel* model = grid->model();
  QObject::connect(model, &QAbstractItemModel::dataChanged, header,
                   [header](const QModelIndex& topLeft) {
                     if (topLeft.row() == 0) header->viewport()->update();
                   });
  // A grid whose rows were all replaced gets its header row back in the header.
  QObject::connect(model, &QAbstractItemModel::rowsInserted, grid, [grid, header](const QModelIndex&, int first) {
    if (first == 0) grid->setRowHidden(0, true);
    header->viewport()->update();
  });
}

void FitScriptColumns(QTableWidget* grid) {
  const QFontMetrics metrics = grid->fontMetrics();
  // Room for a four-digit value and a blank on each side; the name column takes the rest of
  // the grid's width, whatever the visual style's frame and scroll bar take.
  const int value = metrics.horizontalAdvance(QStringLiteral("0000")) + 2 * metrics.horizontalAdvance(QLatin1Char(' '));
  for (int c = 1; c <= kValueColumns; ++c) grid->setColumnWidth(c, value);
}

}  // namespace limnara
