// The drawing-parameters window's effect list: opening and closing it, hovering, choosing a row,
// stepping with the keys, and drawing its rows beside the sample picture of the hovered effect.
#include <QCursor>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "drawing/drawing_parameters_window.h"
#include "drawing/effect_sample_popup.h"
#include "drawing/main_window_host.h"
#include "drawing/program_windows.h"
#include "drawing/runs/effect_table.h"

namespace limnara {

void TForm4::Edit1Click() {
  if (ListBox1->ItemIndex() == -1) return;
  if (ListBox1->isVisible()) {
    ListBox1->hide();
    if (Form16) Form16->hide();
    return;
  }
  // The merge row may be blocked while it is still the selected one; the selection then falls back
  // to kLastRow, so that the text written next names a row that can be used.
  if (ListBox1->ItemIndex() == MergeRow() && MergeRowBlocked()) ListBox1->SetItemIndex(kLastRow);
  SelectRowText(ListBox1->ItemIndex());
  ListBox1->show();
  ListBox1->raise();
  if (Form16 && Form16->ShowPreview) Form16->show();
}

void TForm4::Image5Click() { Edit1Click(); }

void TForm4::ListBox1MouseMove(int row) {
  if (ListBox1->ItemIndex() == -1 || row < 0) return;
  // Hovering moves the list's own selection, which is why ListBox1Click can read the clicked row
  // from ItemIndex. Over a heading or a blocked merge row the last usable row stays selected, and
  // the text is left alone until a click.
  if (!IsHeading(row) && !(row == MergeRow() && MergeRowBlocked()) && row != ListBox1->ItemIndex()) {
    ListBox1->SetItemIndex(row);
    ListBox1->update();
  }
}

void TForm4::ListBox1Click() {
  int row = ListBox1->ItemIndex();
  if (row == -1 || IsHeading(row)) return;
  if (row == MergeRow() && MergeRowBlocked()) {
    row = kLastRow;
    ListBox1->SetItemIndex(row);
  }
  SelectRowText(row);
  ListBox1->hide();
  if (Form16) Form16->hide();
}

void TForm4::ListBox1MouseLeave() {
  ListBox1->hide();
  if (Form16) Form16->hide();
}

void TForm4::FormMouseMove() {
  // Mouse moves over the form come in great numbers, so nothing is touched when list and sample
  // are both hidden already.
  if (ListBox1->isHidden() && !(Form16 && Form16->isVisible())) return;
  ListBox1->hide();
  if (Form16) Form16->hide();
}

void TForm4::ListBox1DrawItem(QPainter& p, int row, const QRect& r) {
  const int selected = ListBox1->ItemIndex();
  if (selected == -1) return;
  // The popup is placed when row 0 is painted, once in a pass over the rows: 10 pixels right of
  // the list and centred on the mouse.
  if (Form16 && row == 0) {
    const QPoint corner = ListBox1->mapToGlobal(QPoint(ListBox1->width() + 10, 0));
    QPoint at(corner.x(), QCursor::pos().y() - Form16->height() / 2);
    // The sample stays on the screen: beside the list on the side where it has room.
    if (QScreen* screen = ListBox1->screen()) {
      const QRect area = screen->availableGeometry();
      // right() is the last pixel inside the area, hence the + 1. On a screen from 0 to 1919 a
      // popup 201 wide still fits at x = 1719; at 1720 it goes to the left of the list.
      if (at.x() + Form16->width() > area.right() + 1)
        at.setX(ListBox1->mapToGlobal(QPoint(0, 0)).x() - 10 - Form16->width());
      // The inner max keeps the upper bound from falling below the lower one, which std::clamp
      // requires, when the popup is taller than the area.
      at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - Form16->height())));
    }
    Form16->move(at);
  }
  const bool light = MainForm && MainForm->Style() != VisualStyle::Charcoal;
  QColor background, text;
  if (light) {
    background = row == selected ? QColor(0x66, 0xBB, 0xFF) : QColor(Qt::white);
    text = Qt::black;
  } else {
    background = row == selected ? QColor(0x33, 0x99, 0xFF) : QColor(0x23, 0x23, 0x23);
    text = row == selected ? QColor(Qt::white) : QColor(0xC0, 0xC0, 0xC0);
  }
  if (row == MergeRow() && MergeRowBlocked()) text = QColor(0x80, 0x80, 0x80);
  // Painting the selected row is what requests its sample, so hovering and key steps both change
  // the picture through the repaint they ask for.
  if (row == selected && Form16) Form16->ShowSample(SampleNumberOfRow(row));
  p.fillRect(r, background);
  QFont font = ListBox1->font();
  font.setPixelSize(11);
  font.setBold(IsHeading(row));
  p.setFont(font);
  p.setPen(text);
  const QString caption = IsHeading(row) ? ListBox1->Items[row] : QStringLiteral("     >  ") + ListBox1->Items[row];
  p.drawText(r.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, caption);
}

void TForm4::StepList(int direction) {
  if (ListBox1->isHidden()) {
    ListBox1->show();
    ListBox1->raise();
  }
  const int row = ListBox1->ItemIndex();
  if (row == -1) return;
  int next = row;
  // Headings and a blocked merge row are stepped over: with a heading at row 5, a step of +1 from
  // row 4 lands on 6. If the list ends first, next still holds the old row.
  for (int r = row + direction; r >= 0 && r < ListBox1->Count(); r += direction) {
    if (IsHeading(r) || (r == MergeRow() && MergeRowBlocked())) continue;
    next = r;
    break;
  }
  ListBox1->SetItemIndex(next);
  SelectRowText(next);
  ListBox1->update();
}

}  // namespace limnara
