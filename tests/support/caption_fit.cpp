/*
 * Works out whether captions fit where their controls draw them and words the reason when they
 * don't. WindowCaptionFaults first lays the window out, then sends each control it counts as seen
 * to the check for its kind; a cut by an enclosing widget replaces that check's result.
 * CaptionFaults repeats this for the top-level windows. An empty text means "fits" throughout,
 * which is how the checks are chained.
 */
#include "support/caption_fit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTextDocument>
#include <algorithm>

namespace limnara::testing {
namespace {

// Rich text is reduced to its plain words, so that tags are not measured as letters. For AutoText,
// Qt's own guess decides which kind it is.
QString Shown(const QString& text, Qt::TextFormat format) {
  if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text))) {
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
  }
  return text;
}

// A caption as drawn: "&&" shows as "&", a single "&" marks the access key and takes no room.
QString WithoutAccessMarks(QString text) {
  // Only an "&" with no other behind it is removed: "&Open" gives "Open", and "R&&D" loses its
  // second mark and gives "R&D".
  return text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
}

// Blanks at a line's end are never seen, so they may fall outside; leading ones push the text.
int WidestLine(const QFontMetrics& metrics, const QString& text) {
  int widest = 0;
  for (QString line : text.split(QLatin1Char('\n'))) {
    while (line.endsWith(QLatin1Char(' '))) line.chop(1);
    widest = std::max(widest, metrics.horizontalAdvance(line));
  }
  return widest;
}

// Text without a line break, even empty text, counts as one line.
int LineCount(const QString& text) { return static_cast<int>(text.count(QLatin1Char('\n'))) + 1; }

QString Needs(int needed, int has, const char* what = "pixels") {
  return QStringLiteral("needs %1 %2, has %3").arg(needed).arg(QLatin1String(what)).arg(has);
}

}  // namespace

QString LabelFault(const QLabel* label) {
  const QString text = Shown(label->text(), label->textFormat());
  if (text.trimmed().isEmpty()) return {};
  const int margin = label->margin();
  // The margin lies inside the contents on all four sides: 100 pixels with a margin of 4 leave 92.
  const QRect room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
  const QFontMetrics metrics(label->font());
  if (label->wordWrap()) {
    // Wrapped text has no fixed line width, so the label is asked what height it needs at its
    // present width. That answer includes its margins and is therefore compared with the full
    // height, not with room.
    const int needed = label->heightForWidth(label->width());
    return needed > label->height() ? Needs(needed, label->height(), "rows of pixels") : QString();
  }
  const int needed = WidestLine(metrics, text);
  if (needed > room.width()) return Needs(needed, room.width());
  // Height: the ink of the letters, the line spacing between lines.
  const int rows = (LineCount(text) - 1) * metrics.lineSpacing() + metrics.tightBoundingRect(text).height();
  // Three lines with a spacing of 16 and ink 11 high need 2 * 16 + 11 = 43 rows.
  return rows > room.height() ? Needs(rows, room.height(), "rows of pixels") : QString();
}

QString ButtonFault(const QAbstractButton* button) {
  const QString text = WithoutAccessMarks(button->text());
  if (text.trimmed().isEmpty()) return {};
  const QFontMetrics metrics(button->font());
  int needed = WidestLine(metrics, text);
  const QStyle* style = button->style();
  QStyleOptionButton option;
  option.initFrom(button);
  const bool check = qobject_cast<const QCheckBox*>(button) != nullptr;
  if (check || qobject_cast<const QRadioButton*>(button)) {
    // The indicator and the gap after it share the width with the caption. Check boxes and radio
    // buttons have separate style metrics for both.
    needed += style->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth, &option, button) +
              style->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing, &option,
                                 button);
  } else {
    // The frame the style draws around a push button's caption.
    needed += style->pixelMetric(QStyle::PM_ButtonMargin, &option, button) +
              2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
    // A picture beside the caption takes its own width and four pixels more.
    if (!button->icon().isNull()) needed += button->iconSize().width() + 4;
  }
  if (needed > button->width()) return Needs(needed, button->width());
  // Buttons are measured by full font height per line, which is stricter than the ink height used
  // for labels.
  const int rows = LineCount(text) * metrics.height();
  return rows > button->height() ? Needs(rows, button->height(), "rows of pixels") : QString();
}

QString GroupBoxFault(const QGroupBox* box) {
  const QString title = WithoutAccessMarks(box->title());
  if (title.trimmed().isEmpty()) return {};
  QStyleOptionGroupBox option;
  option.initFrom(box);
  // The style gets the title with its access marks, since it interprets them itself; only the
  // width measured here uses the stripped title.
  option.text = box->title();
  option.lineWidth = 1;
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  if (box->isCheckable()) option.subControls |= QStyle::SC_GroupBoxCheckBox;
  if (box->isFlat()) option.features |= QStyleOptionFrame::Flat;
  option.textAlignment = box->alignment();
  const QStyle* style = box->style();
  // The style places the title from its left margin; the same margin stays free on the right.
  const QRect label = style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
  const QRect frame = style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, box);
  // Never below zero, or a title placed left of the frame would lower the need. With the frame at
  // 0, the label at 9 and a title 80 wide, 80 + 2 * 9 = 98 pixels are needed.
  const int margin = std::max(0, label.left() - frame.left());
  int needed = WidestLine(QFontMetrics(box->font()), title) + 2 * margin;
  if (box->isCheckable())
    needed += style->pixelMetric(QStyle::PM_IndicatorWidth, &option, box) +
              style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, box);
  return needed > frame.width() ? Needs(needed, frame.width()) : QString();
}

QString NeighbourFault(const QLabel* label) {
  const QString text = Shown(label->text(), label->textFormat());
  // A wrapped label breaks its lines within its own width, and one without a parent has no
  // siblings to run under.
  if (text.trimmed().isEmpty() || label->wordWrap() || !label->parentWidget()) return {};
  const int inkWidth = WidestLine(QFontMetrics(label->font()), text) + 2 * label->margin();
  const QRect box = label->geometry();
  const bool fromRight = (label->alignment() & Qt::AlignRight) != 0;
  // Ink is limited to the label's own box, because a widget's painting is clipped there.
  QRect ink(box.topLeft(), QSize(std::min(inkWidth, box.width()), box.height()));
  if (fromRight) ink.moveRight(box.right());
  for (const QWidget* other : label->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // isHidden rather than isVisible: in a window not yet shown no child is visible, though it may
    // be due to appear with it.
    if (other == label || other->isHidden() || !other->geometry().intersects(ink)) continue;
    // Only a control that begins beside the label, on the side its text runs to: one the label
    // lies on or in is its background.
    const QRect near = other->geometry();
    const bool beside = fromRight ? near.right() < box.right() : near.left() > box.left();
    if (!beside) continue;
    // A label starting at 10 with 75 pixels of ink reaches a control starting at 70, so the report
    // says it needs 75 and runs under after 60.
    const int room = fromRight ? box.right() - near.right() : near.left() - box.left();
    const QString name = other->objectName().isEmpty() ? QString::fromLatin1(other->metaObject()->className())
                                                       : other->objectName();
    return QStringLiteral("needs %1 pixels, runs under %2 after %3").arg(inkWidth).arg(name).arg(room);
  }
  return {};
}

QString ComboFault(const QComboBox* box) {
  QStyleOptionComboBox option;
  option.initFrom(box);
  option.editable = box->isEditable();
  option.frame = box->hasFrame();
  // The style draws the chosen entry inside the edit field, a pixel in from each side.
  const int room =
      box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box).width() - 2;
  const QFontMetrics metrics(box->font());
  // The first entry that is too wide ends the search, so one list gives at most one fault.
  for (int item = 0; item < box->count(); ++item) {
    const int needed = WidestLine(metrics, box->itemText(item));
    if (needed > room) return QStringLiteral("entry \"%1\" ").arg(box->itemText(item)) + Needs(needed, room);
  }
  return {};
}

QString CutFault(const QWidget* control, const QWidget* window) {
  // Goes outward through the parents, since a panel may cut a control that the window itself would
  // hold. The position is mapped anew into each parent's coordinates.
  for (const QWidget* outer = control->parentWidget(); outer; outer = outer->parentWidget()) {
    const QRect inside(control->mapTo(outer, QPoint(0, 0)), control->size());
    if (!outer->rect().contains(inside))
      return QStringLiteral("cut off by ") +
             (outer->objectName().isEmpty() ? QString::fromLatin1(outer->metaObject()->className()) : outer->objectName());
    // Tested after the comparison, so the window's own edge is checked too but nothing beyond it.
    if (outer == window) break;
  }
  return {};
}

void LayOutUnshown(QWidget* window) {
  // Polishing applies the style, which can change fonts and sizes, so it comes before the layouts
  // are worked out.
  window->ensurePolished();
  for (QWidget* part : window->findChildren<QWidget*>())
    if (part->layout()) part->layout()->activate();
  // Layouts normally settle as the window is shown; without activation the controls could still
  // have stale sizes.
  if (window->layout()) window->layout()->activate();
}

std::vector<CaptionFault> WindowCaptionFaults(QWidget* window, Hidden hidden) {
  std::vector<CaptionFault> faults;
  LayOutUnshown(window);
  // What the user can see of this window: its own controls (another window it owns counts on
  // its own), inside its client area (focus holders lie outside), and unless asked otherwise
  // only those not put away. The window itself need not be shown.
  const auto seen = [window, hidden](const QWidget* control) {
    // findChildren also reaches into child dialogs, whose controls belong to another window.
    if (control->window() != window) return false;
    // The walk covers the control and its parents, as a control on a hidden panel is not marked
    // hidden itself. It stops short of the window, which may be unshown.
    if (hidden == Hidden::Skip)
      for (const QWidget* part = control; part != window; part = part->parentWidget())
        if (part->isHidden()) return false;
    // Touching the client area is enough, so a control partly outside stays in and CutFault can
    // report it.
    return window->rect().intersects(QRect(control->mapTo(window, QPoint(0, 0)), control->size()));
  };
  const QString where = window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                                       : window->objectName();
  // A captioned control that its window or a panel cuts off is cut however wide it is.
  const auto note = [&](const QWidget* control, const char* kind, const QString& caption, QString fault) {
    if (caption.trimmed().isEmpty()) return;
    if (const QString cut = CutFault(control, window); !cut.isEmpty()) fault = cut;
    if (fault.isEmpty()) return;
    // All four texts are filled in by one call, so a "%1" inside a caption is not taken for a
    // placeholder.
    faults.push_back({control, QStringLiteral("%1 %2 \"%3\": %4").arg(where, QLatin1String(kind), caption, fault)});
  };
  // Labels showing a picture are passed over. The neighbour check runs only when the label's own
  // box holds its text, so a label yields one fault at most.
  for (const QLabel* label : window->findChildren<QLabel*>())
    if (label->pixmap().isNull() && seen(label)) {
      const QString fault = LabelFault(label);
      note(label, "label", label->text(), fault.isEmpty() ? NeighbourFault(label) : fault);
    }
  // Buttons that show only a picture carry no caption.
  for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    if (button->text().isEmpty() || !seen(button)) continue;
    note(button, "button", button->text(), ButtonFault(button));
  }
  for (const QGroupBox* box : window->findChildren<QGroupBox*>())
    if (seen(box)) note(box, "group box", box->title(), GroupBoxFault(box));
  // The report quotes the entry chosen now, while the reason names the entry that does not fit,
  // which may be another.
  for (const QComboBox* box : window->findChildren<QComboBox*>())
    if (seen(box)) note(box, "list", box->currentText(), ComboFault(box));
  return faults;
}

std::vector<CaptionFault> CaptionFaults(Hidden hidden) {
  std::vector<CaptionFault> faults;
  // Qt lists hidden top-level windows here as well, so they are measured like the shown ones.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMenu*>(window) || window->windowType() == Qt::ToolTip) continue;
    for (CaptionFault& fault : WindowCaptionFaults(window, hidden)) faults.push_back(std::move(fault));
  }
  return faults;
}

}  // namespace limnara::testing
